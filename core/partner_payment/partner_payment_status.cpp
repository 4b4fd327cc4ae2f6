/*
 * Asks the back-end for the state of one payment and turns the reply into a PartnerPaymentStatus.
 * The reply passes a chain of checks: HTTP status and body, then the result object, then the
 * reference it speaks of, then the status word. Falling out at any of them gives the default
 * answer, unreachable, so a doubtful reply is never read as paid. Exceptions end the same way and
 * do not reach the caller.
 */
#include "core/partner_payment/partner_payment_status.h"

#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "core/model/json_read.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes.
const RestCalls kPartnerPaymentStatusCalls{
    {QStringLiteral("GET"), QStringLiteral("/App/Sale/GetPartnerPaymentStatus")},
};
}  // namespace

QString toString(PartnerPaymentStatus::Kind kind) {
  switch (kind) {
    case PartnerPaymentStatus::Kind::paid: return QStringLiteral("paid");
    case PartnerPaymentStatus::Kind::failed: return QStringLiteral("failed");
    case PartnerPaymentStatus::Kind::cancelled: return QStringLiteral("cancelled");
    case PartnerPaymentStatus::Kind::pending: return QStringLiteral("pending");
    case PartnerPaymentStatus::Kind::unknown: return QStringLiteral("unknown");
    case PartnerPaymentStatus::Kind::unreachable: return QStringLiteral("unreachable");
  }
  // Reached only by a value outside the enum, as the switch handles each named kind.
  return QStringLiteral("unreachable");
}

QCoro::Task<PartnerPaymentStatus> PartnerPaymentStatusService::lookup(QString referenceCode) {
  const auto client = client_;
  // Starts as unreachable, so the early returns below need not set a kind.
  PartnerPaymentStatus answer;
  // A blank reference is answered without sending a request.
  if (referenceCode.trimmed().isEmpty()) co_return answer;
  try {
    http::HttpClient::Query query;
    query.emplace_back(QStringLiteral("referenceCode"), referenceCode);
    const http::Response response = co_await client->get(kPath, query);
    const std::optional<Json> body = response.json();
    // A response without a status code counts as 0 and fails the comparison with 200. The body
    // tests come first, so a reply that is not a JSON object stops here whatever its code.
    if (!body || !body->is_object() || response.statusCode.value_or(0) != 200 || refusalOf(response)) {
      ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Tesvo ödeme durumu okunamadı. Ref: %1, Status: %2")
                                                   .arg(referenceCode)
                                                   .arg(response.statusCode.value_or(0)));
      co_return answer;
    }
    // Field names are accepted in both spellings, here and for the fields inside the result.
    const Json* result = jsonread::firstPresent(*body, {"result", "Result"});
    if (!result || !result->is_object()) co_return answer;
    const Json* code = jsonread::firstPresent(*result, {"referenceCode", "ReferenceCode"});
    // The reference must match exactly, with no trimming or prefix removal: asking for "12" and
    // getting "s-12" is a mismatch. Without this test, the status of another sale could settle
    // this one.
    if (!code || !code->is_string() || QString::fromStdString(code->get<std::string>()) != referenceCode) {
      ProjectLogger::error(lcPartnerPayment(), QStringLiteral("⚠️ Tesvo ödeme durumu başka bir referansa ait. Ref: ") + referenceCode);
      co_return answer;
    }
    const Json* status = jsonread::firstPresent(*result, {"status", "Status"});
    const QString text = status && status->is_string() ? QString::fromStdString(status->get<std::string>()) : QString();
    using Kind = PartnerPaymentStatus::Kind;
    // The comparison is case-sensitive, so "Paid" is not recognised. The word "unknown" is a real
    // answer from the back-end and differs from unreachable, which has no entry here.
    static const std::pair<const char*, Kind> kinds[] = {{"paid", Kind::paid},       {"failed", Kind::failed},
                                                        {"cancelled", Kind::cancelled}, {"pending", Kind::pending},
                                                        {"unknown", Kind::unknown}};
    bool known = false;
    for (const auto& [name, kind] : kinds) {
      if (text == QLatin1String(name)) {
        answer.kind = kind;
        known = true;
      }
    }
    // A missing status, one that is not a string, or an unlisted word counts as an answer of
    // another shape.
    if (!known) co_return PartnerPaymentStatus{};
    const Json* reason = jsonread::firstPresent(*result, {"reason", "Reason"});
    // The reason is optional and cut to its first 500 characters.
    if (reason && reason->is_string()) answer.reason = QString::fromStdString(reason->get<std::string>()).left(500);
    co_return answer;
  } catch (...) {
    ProjectLogger::error(lcPartnerPayment(),
                         QStringLiteral("⚠️ Tesvo ödeme durumu sorgulanamadı. Ref: %1: %2").arg(referenceCode, currentExceptionText()));
    co_return PartnerPaymentStatus{};
  }
}

}  // namespace oklavo
