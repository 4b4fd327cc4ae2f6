/*
 * Recognises the links that the partner payment app sends back and splits them into checked
 * fields. Recognising and parsing are separate steps: parse looks at the query alone, so scheme,
 * host and path have to be tested with isReturnLink. A refused link comes back as a text saying
 * why, and no half-filled object leaves parse.
 */
#include "core/partner_payment/partner_return_link.h"

#include <QDateTime>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include "core/utils/json_fwd.h"

namespace oklavo {

namespace {

const QString kResult = QStringLiteral("result");
const QString kReason = QStringLiteral("reason");
const QString kReference = QStringLiteral("basketReferenceCode");

bool hasControlCharacter(const QString& text) {
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control) return true;
  }
  return false;
}

}  // namespace

// " NULL " and "" both give no value, while " 12 " gives "12".
std::optional<QString> PartnerReturnLink::normalizeNullable(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return std::nullopt;
  return trimmed;
}

// An empty webHost matches nothing; without that test, a link with no host would equal it. The
// host ignores case, but the path must match in full, so "/tesvo_gateway/" is not accepted.
bool PartnerReturnLink::isReturnLink(const QUrl& link, const QString& webHost) {
  return link.scheme() == QLatin1String("https") && !webHost.isEmpty() &&
         link.host().compare(webHost, Qt::CaseInsensitive) == 0 && link.path() == QLatin1String("/tesvo_gateway");
}

// Works on plain text: both fragments must occur, in any position or order.
bool PartnerReturnLink::isPavoResultIntent(const QString& link) {
  return link.contains(QLatin1String("pavopay.intent.action.")) && link.contains(QLatin1String(".result"));
}

QString PartnerReturnLink::reasonOrDefault() const {
  return reason_.isEmpty() ? QStringLiteral("Bilinmeyen hata") : reason_;
}

std::variant<PartnerReturnLink, QString> PartnerReturnLink::parse(const QUrl& link, const QString& source,
                                                                  const QDateTime& receivedAt) {
  PartnerReturnLink out;
  out.fullUrl_ = link.toString(QUrl::FullyEncoded);
  out.source_ = source;
  out.receivedAt_ = receivedAt.toString(Qt::ISODateWithMs);
  const QUrlQuery query(link);
  bool seenResult = false, seenReason = false, seenReference = false;
  // Values are decoded before the checks, so an encoded line break such as %0A is caught as a
  // control character.
  for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
    // Points to the flag of the matching parameter, or to null for an unexpected name. With
    // "result=true&result=false", the second pass finds its flag already set and the link is
    // refused.
    bool* seen = key == kResult ? &seenResult : key == kReason ? &seenReason : key == kReference ? &seenReference : nullptr;
    // The name comes from the link and can have any length, so the message keeps 64 characters of
    // it.
    if (!seen) return QStringLiteral("beklenmeyen parametre: ") + key.left(64);
    if (*seen) return QStringLiteral("tekrarlanan parametre: ") + key;
    if (hasControlCharacter(value)) return QStringLiteral("parametrede kontrol karakteri: ") + key;
    *seen = true;
    out.query_.emplace_back(key, value);
    if (key == kResult) out.result_ = value;
    if (key == kReason) out.reason_ = value;
    if (key == kReference) out.rawReferenceCode_ = value;
  }
  // The raw text is kept beside the normalized code, so payload can show that "null" or blanks
  // arrived where the code is absent. A link without the parameter still parses.
  out.referenceCode_ = normalizeNullable(out.rawReferenceCode_);
  return out;
}

Json PartnerReturnLink::payload() const {
  Json query = Json::object();
  // No entry overwrites another, because parse has already refused repeated names.
  for (const auto& [key, value] : query_) query[key.toStdString()] = value.toStdString();
  return Json{
      {"result", result_.toStdString()},
      {"reason", reason_.toStdString()},
      {"basketReferenceCode", referenceCode_ ? Json(referenceCode_->toStdString()) : Json(nullptr)},
      {"rawBasketReferenceCode", rawReferenceCode_.toStdString()},
      {"fullUrl", fullUrl_.toStdString()},
      {"queryParameters", query},
      {"timestamp", receivedAt_.toStdString()},
      {"source", source_.toStdString()},
      {"flavor", "prod"},
  };
}

}  // namespace oklavo
