/*
 * Sends the REST calls of a sale and turns each answer into a typed result. Failures come out in
 * three ways: commits throw `CommitSaleError`, the detail reads and the invoice check log the
 * problem and return an empty, unresolved or unavailable value, and cancellations try again before
 * they throw `CommitCancelError`. Both commits go through `postCommitSale`, both cancellations
 * through `tryThreeTimes`, and both detail reads share the id and result helpers. Each call takes
 * its own copy of the client pointer before it first waits and uses no member of the service
 * afterwards, so a call under way keeps the HTTP client alive.
 */
#include "core/service/payment_service.h"

#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/http/http_client.h"
#include "core/interceptor/auth_interceptor.h"
#include "core/model/json_read.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/model/reply_body.h"

namespace oklavo {

namespace {
// The calls this source makes. A refused invoice check is read: its error
// code says whether the invoice is invalid or the check unavailable.
const RestCalls kSalePaymentCalls{
    {QStringLiteral("POST"), QStringLiteral("/App/Sale/CommitSale")},
    {QStringLiteral("GET"), QStringLiteral("/App/Sale/GetSaleDetail")},
    {QStringLiteral("POST"), QStringLiteral("/App/Sale/ValidateSaleInvoice"), {400, 403, 404, 409, 422}},
    {QStringLiteral("POST"), QStringLiteral("/App/Sale/CommitCancelSale")},
    {QStringLiteral("POST"), QStringLiteral("/App/Sale/CommitCancelSuspendedSale")},
};
}  // namespace

namespace {

const QString kPrefix = QString::fromUtf8("s-");

// Takes off one prefix at most: "s-123" gives "123", "123" stays as it is, and "s-" gives an empty
// id, for which the detail reads send no request.
QString bareId(const QString& saleId) { return saleId.startsWith(kPrefix) ? saleId.mid(kPrefix.size()) : saleId; }

Json saleIdBody(const QString& saleId) {
  Json body = Json::object();
  body["saleId"] = saleId.toStdString();
  return body;
}

// "result", else "Result", when it is an object.
const Json* resultObject(const Json& body) {
  // The pointer returned points into `body` and is valid only as long as `body` is. "Result" is
  // tried only when "result" is missing or null: a "result" that holds, say, a string ends the
  // search with no object.
  if (!body.is_object()) return nullptr;
  auto it = body.find("result");
  if (it == body.end() || it->is_null()) it = body.find("Result");
  if (it == body.end() || !it->is_object()) return nullptr;
  return &*it;
}

// Keeps "no list" apart from "an empty list": an absent vector stays absent, while an empty one
// becomes a list that is present with no items.
template <typename T>
std::optional<ReadOnlyList<T>> listOf(std::optional<std::vector<T>> items) {
  if (!items) return std::nullopt;
  return ReadOnlyList<T>(std::move(*items));
}

// The second try reads "2/3".
QString tryText(int i) { return QString::fromUtf8("%1/%2").arg(i).arg(PaymentService::kCancelTries); }

http::HttpClient::Query idQuery(const QString& id) {
  http::HttpClient::Query query;
  query.emplace_back(QStringLiteral("id"), id);
  return query;
}

// A 401 to a commit is not renewed and repeated.
http::HttpClient::Extra noAuthRetry() {
  http::HttpClient::Extra extra;
  extra[AuthInterceptor::kDisableAuthRetryKey] = true;
  return extra;
}

// A reply without a status is no success: 201 passes, 302 and an absent status do not.
bool isSuccessStatus(const std::optional<int>& status) { return status && *status >= 200 && *status <= 299; }

}  // namespace

// The statuses left out are `payment`, `suspended` and `unresolved`. As a failed status read gives
// `unresolved`, it is never taken for the end of a sale.
bool isTerminal(SaleBackendStatus status) {
  return status == SaleBackendStatus::failed || status == SaleBackendStatus::completed ||
         status == SaleBackendStatus::cancelled || status == SaleBackendStatus::suspendedCancelled;
}

QString toString(SaleBackendStatus status) {
  // Indexed by the enumerator's value, so the names must stand in the order of
  // `SaleBackendStatus`, and a new status needs its name at the same position.
  static const char* const names[] = {"payment",   "failed",             "completed", "cancelled",
                                      "suspended", "suspendedCancelled", "unresolved"};
  return QString::fromUtf8("SaleBackendStatus.") + QLatin1String(names[int(status)]);
}

SaleBackendStatus saleBackendStatusFromJson(const Json& value) {
  // This also refuses 2.0, the text "2" and null; `getSaleStatus` passes null when the answer has
  // no status.
  if (!value.is_number_integer()) throw JsonReadError("Sale status must be an integer.");
  const long long code = value.get<long long>();
  // The codes are the positions in `SaleBackendStatus`: 2 is `completed`, 5 is
  // `suspendedCancelled`. Position 6, `unresolved`, is the till's own value for "not known" and is
  // refused as a code. Reordering the enum would change what the back-end's numbers mean here.
  if (code < 0 || code > 5) throw JsonReadError("Unknown sale status: " + std::to_string(code));
  return SaleBackendStatus(int(code));
}

// `timers` is not owned and may be null; `timersOr` settles which source is used when a
// cancellation starts. A source given here must outlive every cancellation that waits on it.
PaymentService::PaymentService(std::shared_ptr<http::HttpClient> client, TimerSource* timers)
    : client_(std::move(client)), timers_(timers) {}

QString PaymentService::normalizePersistedSaleId(const QString& saleId) {
  return saleId.startsWith(kPrefix) ? saleId : kPrefix + saleId;
}

// Sends the commit once, with no repeat of its own. It ends in one of two ways: a
// `CommitSaleError`, for an exception from the client as well as for a refused reply, or the
// decoded body, whatever its JSON type, which the two callers then narrow down.
QCoro::Task<std::optional<Json>> PaymentService::postCommitSale(std::shared_ptr<http::HttpClient> client,
                                                                CommitSaleRequest request) {
  const Json body = request.toRestJson();
  QStringList transactionNos;
  if (request.addedPayments) {
    // These numbers serve only the log line. A payment without one is written as "null", so the
    // list keeps one entry per payment, as in [T1, null].
    for (const CommitSaleAddedPayment& p : *request.addedPayments) {
      transactionNos << (p.onlinePayment && p.onlinePayment->transactionNo ? *p.onlinePayment->transactionNo
                                                                           : QString::fromUtf8("null"));
    }
  }
  ProjectLogger::info(lcPayments(),
                      QString::fromUtf8("📤 CommitSale istek gönderiliyor. SaleId: %1, IsSuccessPayment: %2, "
                                     "AddedPaymentCount: %3, FinancialDocumentCount: %4, TransactionNo: [%5]")
                          .arg(request.saleId, request.isSuccessPayment ? QString::fromUtf8("true") : QString::fromUtf8("false"))
                          .arg(request.addedPayments ? request.addedPayments->size() : 0)
                          .arg(request.financialDocuments ? request.financialDocuments->size() : 0)
                          .arg(transactionNos.join(QString::fromUtf8(", "))));
  http::Response response;
  try {
    response = co_await client->post(QString::fromUtf8("/App/Sale/CommitSale"), body, noAuthRetry());
  } catch (...) {
    const QString error = currentExceptionText();
    std::optional<int> answered;
    // The current exception is thrown again only to learn its type: an `HttpFailure` gives its
    // status, anything else leaves `answered` empty. Both inner handlers end here, so what leaves
    // this block is the `CommitSaleError` below, carrying the original text.
    try {
      throw;
    } catch (const http::HttpFailure& failure) {
      answered = failure.statusCode();
    } catch (...) {
    }
    ProjectLogger::error(lcPayments(), QString::fromUtf8("❌ CommitSale hatası: ") + error);
    throw CommitSaleError(QString::fromUtf8("Failed to commit sale: ") + error, answered);
  }
  // A reply without a status appears as 0 in the log and in the error.
  const int status = response.statusCode.value_or(0);
  ProjectLogger::info(lcPayments(), QString::fromUtf8("✅ CommitSale yanıtı alındı. SaleId: %1, StatusCode: %2")
                                        .arg(request.saleId)
                                        .arg(status));
  // A refused commit did not book the sale: the caller must not take it for one.
  if (refusalOf(response)) {
    const QString error = QString::fromUtf8("CommitSale refused with status %1").arg(status);
    ProjectLogger::error(lcPayments(), QString::fromUtf8("❌ CommitSale hatası: ") + error);
    throw CommitSaleError(QString::fromUtf8("Failed to commit sale: ") + error, status);
  }
  co_return response.json();
}

QCoro::Task<std::optional<Json>> PaymentService::commitSale(
    bool isSuccessPayment, QString saleId, std::optional<std::vector<CommitSaleAddedPayment>> addedPayments,
    std::optional<std::vector<CommitSaleFinancialDocument>> financialDocuments) {
  CommitSaleRequest request{.saleId = std::move(saleId),
                            .isSuccessPayment = isSuccessPayment,
                            .addedPayments = listOf(std::move(addedPayments)),
                            .financialDocuments = listOf(std::move(financialDocuments))};
  const std::optional<Json> body = co_await postCommitSale(client_, std::move(request));
  // An empty result does not mean that the commit failed, since a failure has already left as an
  // exception. It means the sale was sent and accepted, but the answer was, for example, an array
  // or no JSON.
  if (!body || !body->is_object()) co_return std::nullopt;
  co_return body;
}

QCoro::Task<std::optional<CommitSaleResult>> PaymentService::commitSaleForInvoice(
    bool isSuccessPayment, QString saleId, std::optional<std::vector<CommitSaleAddedPayment>> addedPayments,
    std::optional<std::vector<CommitSaleFinancialDocument>> financialDocuments, bool resolvedManually,
    std::optional<CommitSaleStatus> status) {
  // Unlike `commitSale`, this also fills in `status` and `resolvedManually`.
  CommitSaleRequest request{.saleId = std::move(saleId),
                            .isSuccessPayment = isSuccessPayment,
                            .addedPayments = listOf(std::move(addedPayments)),
                            .financialDocuments = listOf(std::move(financialDocuments)),
                            .status = status,
                            .resolvedManually = resolvedManually};
  const std::optional<Json> body = co_await postCommitSale(client_, std::move(request));
  if (!body || !body->is_object()) co_return std::nullopt;
  const auto it = body->find("result");
  if (it == body->end() || !it->is_object()) co_return std::nullopt;
  // The back-end has accepted the commit by now, so a result that cannot be read must not look
  // like a failed commit to the caller: it is logged and returned as none.
  try {
    co_return CommitSaleResult::fromJson(*it);
  } catch (const std::exception& e) {
    ProjectLogger::info(lcPayments(), QString::fromUtf8("CommitSale result parse edilemedi: ") + QString::fromUtf8(e.what()));
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<Json>> PaymentService::fetchSaleDetail(QString saleId) {
  const auto client = client_;
  const QString bare = bareId(saleId);
  // An empty id, or the prefix alone, is answered without a request.
  if (bare.isEmpty()) co_return std::nullopt;
  try {
    const http::Response response = co_await client->get(QString::fromUtf8("/App/Sale/GetSaleDetail"), idQuery(bare));
    // Whatever this throws ends in the handler below and comes out as none.
    judgeReply(response);
    const std::optional<Json> body = response.json();
    if (!body) co_return std::nullopt;
    // Returns a copy, because `result` points into `body`, which ends with this block.
    if (const Json* result = resultObject(*body)) co_return *result;
    co_return std::nullopt;
  } catch (...) {
    ProjectLogger::info(lcPayments(), QString::fromUtf8("GetSaleDetail alınamadı. SaleId: %1: %2").arg(saleId, currentExceptionText()));
    co_return std::nullopt;
  }
}

QCoro::Task<SaleStatusSnapshot> PaymentService::getSaleStatus(QString saleId) {
  const auto client = client_;
  // The snapshot starts as `unresolved` and each early return leaves it so. Only an answer with
  // the matching id and a known status code changes it.
  SaleStatusSnapshot snapshot{normalizePersistedSaleId(saleId), std::nullopt, SaleBackendStatus::unresolved};
  // The id is first brought to the "s-" form and then stripped: "123" is kept as "s-123" in the
  // snapshot and sent as "123". An empty id becomes "s-", strips to nothing and returns
  // unresolved.
  const QString bare = bareId(snapshot.requestedSaleId);
  if (bare.isEmpty()) co_return snapshot;
  try {
    const http::Response response = co_await client->get(QString::fromUtf8("/App/Sale/GetSaleDetail"), idQuery(bare));
    judgeReply(response);
    const std::optional<Json> body = response.json();
    const Json* detail = body ? resultObject(*body) : nullptr;
    if (!detail) co_return snapshot;
    const Json* id = jsonread::firstPresent(*detail, {"id", "Id"});
    if (id && id->is_string()) snapshot.backendSaleId = QString::fromStdString(id->get<std::string>());
    // The answer must name the sale in its "s-" form. For a requested "s-123", an answer with
    // "s-124", with the bare "123" or with no id leaves the status unresolved, so the status of
    // another sale is never reported for this one. The id that did come stays in the snapshot.
    if (snapshot.backendSaleId != std::optional<QString>(snapshot.requestedSaleId)) co_return snapshot;
    const Json* status = jsonread::firstPresent(*detail, {"status", "Status"});
    // A missing status is passed on as a JSON null, which the conversion refuses by throwing, so
    // it is logged below like an unknown code.
    snapshot.status = saleBackendStatusFromJson(status ? *status : Json());
    co_return snapshot;
  } catch (...) {
    ProjectLogger::error(lcPayments(), QString::fromUtf8("Sale status sorgusu çözümlenemedi. SaleId: %1, Error: %2")
                                           .arg(snapshot.requestedSaleId, currentExceptionText()));
    // A back-end id read before the failure is kept; the status alone tells that nothing is known.
    snapshot.status = SaleBackendStatus::unresolved;
    co_return snapshot;
  }
}

// Tells a judgement of the back-end from a bare error reply. `validateSaleInvoice` asks this
// before it parses an error, because the parser takes an object without a code and without a
// positive result for an invalid invoice.
bool PaymentService::hasErrorCode(const Json& body) {
  if (!body.is_object()) return false;
  const auto meta = body.find("meta");
  if (meta == body.end() || !meta->is_object()) return false;
  const auto code = meta->find("errorCode");
  return code != meta->end() && code->is_string() && !code->get<std::string>().empty();
}

// The error code decides first, even over an "isValid" of true. Without a code,
// {"result":{"isValid":true}} is valid, while {} or an "isValid" of false is invalid with the
// general code below. One particular code means that the check could not be made, and any other
// gives invalid with that code and its messages. A body that is no object is unavailable.
SaleInvoiceValidationResult PaymentService::parseSaleInvoiceValidation(const Json& body) {
  if (!body.is_object()) return SaleInvoiceValidationResult::unavailable();
  std::optional<QString> errorCode;
  const auto meta = body.find("meta");
  if (meta != body.end() && meta->is_object()) {
    const auto code = meta->find("errorCode");
    if (code != meta->end() && code->is_string()) errorCode = QString::fromStdString(code->get<std::string>());
  }
  const QString failed = QString::fromUtf8("Error.InvoiceValidationFailed");
  if (!errorCode || errorCode->isEmpty()) {
    const auto result = body.find("result");
    if (result == body.end() || !result->is_object()) return SaleInvoiceValidationResult::invalid(failed);
    const auto valid = result->find("isValid");
    if (valid != result->end() && valid->is_boolean() && valid->get<bool>()) return SaleInvoiceValidationResult::valid();
    return SaleInvoiceValidationResult::invalid(failed);
  }
  if (*errorCode == QLatin1String("Error.InvoiceValidationUnavailable")) return SaleInvoiceValidationResult::unavailable();
  QStringList messages;
  // `meta` is known to be an object here, since a non-empty code can only have come out of it.
  const auto list = meta->find("messages");
  if (list != meta->end() && list->is_array()) {
    for (const Json& m : *list) {
      if (!m.is_string()) continue;
      // Entries that are blank after trimming are dropped, so the list may be empty although there
      // is a code.
      const QString text = QString::fromStdString(m.get<std::string>()).trimmed();
      if (!text.isEmpty()) messages << text;
    }
  }
  return SaleInvoiceValidationResult::invalid(*errorCode, messages);
}

QCoro::Task<SaleInvoiceValidationResult> PaymentService::validateSaleInvoice(QString saleId) {
  const auto client = client_;
  try {
    const http::Response response = co_await client->post(QString::fromUtf8("/App/Sale/ValidateSaleInvoice"), saleIdBody(saleId));
    // A body that is not JSON becomes null here, which the parser reports as unavailable and not
    // as invalid.
    const Json body = response.json().value_or(Json());
    // A 404 with the body {} says nothing about the invoice. Without this test the parser would
    // call the invoice invalid.
    if (response.statusCode.value_or(0) >= 400 && !hasErrorCode(body)) {
      ProjectLogger::info(lcPayments(), QString::fromUtf8("ValidateSaleInvoice errorCode yok: %1").arg(response.statusCode.value_or(0)));
      co_return SaleInvoiceValidationResult::unavailable();
    }
    co_return parseSaleInvoiceValidation(body);
  } catch (const http::HttpFailure& failure) {
    const auto& response = failure.response();
    // The client may also hand over a refused status as an exception with the reply attached.
    // Below 500 its body can still hold the verdict; from 500 on it is not read, and the check
    // counts as unavailable.
    if (response && response->statusCode && *response->statusCode < 500) {
      const Json body = response->json().value_or(Json());
      if (hasErrorCode(body)) {
        const SaleInvoiceValidationResult parsed = parseSaleInvoiceValidation(body);
        // With an error code present the parser returns either invalid or unavailable. Only
        // invalid is returned at once; unavailable goes on to the log line below.
        if (parsed.kind == SaleInvoiceValidationResult::Kind::invalid) co_return parsed;
      }
    }
    ProjectLogger::info(lcPayments(), QString::fromUtf8("ValidateSaleInvoice ulaşılamadı: ") + QString::fromUtf8(failure.what()));
    co_return SaleInvoiceValidationResult::unavailable();
  } catch (...) {
    ProjectLogger::info(lcPayments(), QString::fromUtf8("ValidateSaleInvoice hatası: ") + currentExceptionText());
    co_return SaleInvoiceValidationResult::unavailable();
  }
}

// Waits before the second and third try but not after the last, so three failed tries add 2 x 2000
// ms = 4 seconds to the time of the calls themselves. `attempt` is taken by value, which keeps the
// callable in this coroutine's frame until the last try has ended.
QCoro::Task<bool> PaymentService::tryThreeTimes(TimerSource& timers, std::function<QCoro::Task<bool>(int)> attempt) {
  for (int i = 1; i <= kCancelTries; ++i) {
    if (i > 1) co_await sleepFor(timers, kCancelRetryDelayMs);
    if (co_await attempt(i)) co_return true;
  }
  co_return false;
}

QCoro::Task<void> PaymentService::commitCancelSale(QString saleId) {
  const auto client = client_;
  // A coroutine lambda reads its captures from the lambda object, not from its own frame, so that
  // object must outlive each run. Moving it into `tryThreeTimes`, which awaits one run before it
  // starts the next, ensures this.
  auto attempt = [client, saleId](int i) -> QCoro::Task<bool> {
    ProjectLogger::info(lcPayments(), QString::fromUtf8("📤 CommitCancelSale (REST) gönderiliyor... SaleId: %1, deneme: %2")
                                          .arg(saleId, tryText(i)));
    QString error;
    try {
      const http::Response response = co_await client->post(QString::fromUtf8("/App/Sale/CommitCancelSale"), saleIdBody(saleId));
      const std::optional<Json> body = response.json();
      // Any 2xx is the back-end's yes (201 with true included) unless the
      // body is the boolean false.
      const bool refused = body && body->is_boolean() && !body->get<bool>();
      if (isSuccessStatus(response.statusCode) && !refused && !refusalOf(response)) {
        ProjectLogger::info(lcPayments(), QString::fromUtf8("✅ CommitCancelSale başarılı. SaleId: ") + saleId);
        co_return true;
      }
      ProjectLogger::info(lcPayments(), QString::fromUtf8("⚠️ CommitCancelSale false döndü. SaleId: %1, deneme: %2").arg(saleId, tryText(i)));
      // False asks for another try, if one is left.
      co_return false;
    } catch (...) {
      error = currentExceptionText();
    }
    ProjectLogger::info(lcPayments(), QString::fromUtf8("⚠️ CommitCancelSale hata: %1. SaleId: %2, deneme: %3").arg(error, saleId, tryText(i)));
    // On tries 1 and 2 an exception only leads to the next try. On the last one it becomes the
    // `CommitCancelError`, so the caller sees the text of the third failure and finds the earlier
    // ones only in the log.
    if (i == kCancelTries) {
      ProjectLogger::error(lcPayments(), QString::fromUtf8("❌ CommitCancelSale %1 denemede başarısız. SaleId: %2").arg(kCancelTries).arg(saleId));
      throw CommitCancelError(QString::fromUtf8("CommitCancelSale başarısız: ") + error);
    }
    co_return false;
  };
  if (co_await tryThreeTimes(timersOr(timers_), std::move(attempt))) co_return;
  // Reached when the last try was answered without success; a last try that threw has already left
  // with its own message.
  throw CommitCancelError(QString::fromUtf8("CommitCancelSale %1 denemede başarısız. SaleId: %2").arg(kCancelTries).arg(saleId));
}

QCoro::Task<void> PaymentService::commitCancelSuspendedSale(QString saleId) {
  const auto client = client_;
  auto attempt = [client, saleId](int i) -> QCoro::Task<bool> {
    try {
      const http::Response response =
          co_await client->post(QString::fromUtf8("/App/Sale/CommitCancelSuspendedSale"), saleIdBody(saleId));
      // Only the status and `refusalOf` are asked here; there is no separate test for a body of
      // false as in `commitCancelSale`.
      if (isSuccessStatus(response.statusCode) && !refusalOf(response)) {
        ProjectLogger::info(lcPayments(), QString::fromUtf8("CommitCancelSuspendedSale (REST) başarılı. SaleId: ") + saleId);
        co_return true;
      }
      ProjectLogger::info(lcPayments(), QString::fromUtf8("CommitCancelSuspendedSale status=%1. SaleId: %2, deneme: %3")
                                            .arg(response.statusCode.value_or(0))
                                            .arg(saleId, tryText(i)));
    } catch (const std::exception& e) {
      // Counts as a failed try, on the last one too. The error's text therefore stays in the log,
      // and the caller gets the general message below, whichever way the last try failed.
      ProjectLogger::info(lcPayments(), QString::fromUtf8("CommitCancelSuspendedSale hata: %1. SaleId: %2, deneme: %3")
                                            .arg(QString::fromUtf8(e.what()), saleId, tryText(i)));
    }
    co_return false;
  };
  if (co_await tryThreeTimes(timersOr(timers_), std::move(attempt))) co_return;
  throw CommitCancelError(QString::fromUtf8("CommitCancelSuspendedSale %1 denemede başarısız. SaleId: %2").arg(kCancelTries).arg(saleId));
}

}  // namespace oklavo
