/*
 * Builds, reads and writes the hub message envelope, the payloads of the outgoing sales messages
 * and the typed form of a received sale start. Each sales factory assembles its payload and hands
 * it through make() to PersistentMessage::create(), which adds a fresh id and the time. In the
 * other direction fromJson() is strict about the envelope and throws, while
 * StartSaleHubPayload::tryParse() answers unusable input with an empty result. Payload keys are
 * looked up through camelOrPascal(); envelope keys must match exactly. MessageDedupCache stands
 * apart and holds only ids with the time they were marked.
 */
#include "core/hub/hub_messages.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <cmath>

#include "core/model/json_read.h"

namespace oklavo::hub {

namespace {

Json text(const QString& value) { return value.toStdString(); }
// Keeps the key in the payload with a null value, where optional fields such as correlationId are
// left out altogether.
Json textOrNull(const std::optional<QString>& value) { return value ? text(*value) : Json(nullptr); }

QString envelopeText(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return {};
  if (!it->is_string()) throw JsonReadError(std::string("envelope field '") + key + "' is not a text");
  return QString::fromStdString(it->get<std::string>());
}

SalesPersistentMessage make(const char* type, std::optional<Json> payload) {
  return SalesPersistentMessage(PersistentMessage::create(QString::fromLatin1(type), std::move(payload)));
}

// Payload reading treats null as absent, so a null camel-case value gives way to a Pascal-case
// one.
const Json* lookup(const Json& object, const char* camel) { return camelOrPascal(object, camel, true); }

std::optional<PaymentType> paymentTypeOf(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  // Cut towards zero before the range check, so 2.9 gives 2 and 6.9 gives 6, while 7 and -1 give
  // none.
  const double whole = std::trunc(value.get<double>());
  if (whole < 0 || whole > 6) return std::nullopt;
  return PaymentType(int(whole));
}

}  // namespace

// The result points into the object, so it must not be kept beyond the object's life or across
// changes to it. With nullIsMissing, {"id": null, "Id": 7} gives 7 for "id"; without it, the null
// itself is returned.
const Json* camelOrPascal(const Json& object, const char* key, bool nullIsMissing) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it != object.end() && !(nullIsMissing && it->is_null())) return &*it;
  std::string pascal(key);
  // toupper is undefined for negative values other than EOF, which a plain char may hold.
  if (!pascal.empty()) pascal[0] = char(std::toupper(static_cast<unsigned char>(pascal[0])));
  it = object.find(pascal);
  if (it != object.end() && !(nullIsMissing && it->is_null())) return &*it;
  return nullptr;
}

QString runtimeTypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("Null");
    case Json::value_t::boolean: return QStringLiteral("bool");
    case Json::value_t::string: return QStringLiteral("String");
    case Json::value_t::array: return QStringLiteral("List");
    case Json::value_t::number_float: return QStringLiteral("double");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return QStringLiteral("int");
    default: return QStringLiteral("Object");
  }
}

Json PersistentMessage::toJson() const {
  Json out = Json::object();
  out["messageId"] = text(messageId);
  out["type"] = text(type);
  out["payload"] = payload ? *payload : Json(nullptr);
  out["timestamp"] = text(timestamp);
  return out;
}

PersistentMessage PersistentMessage::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonReadError("envelope is not an object");
  PersistentMessage out;
  out.messageId = envelopeText(json, "messageId");
  out.type = envelopeText(json, "type");
  out.timestamp = envelopeText(json, "timestamp");
  // A payload sent as null is held as a present null value, a missing key as no value; toJson()
  // writes null for both.
  if (auto it = json.find("payload"); it != json.end()) out.payload = *it;
  return out;
}

QString PersistentMessage::generateMessageId() {
  auto* random = QRandomGenerator::global();
  const auto hex = [&](int count) {
    QString out;
    for (int i = 0; i < count; ++i) out.append(QLatin1Char("0123456789abcdef"[random->bounded(16)]));
    return out;
  };
  const QString variant = QString(QLatin1Char("89ab"[random->bounded(4)]));
  // The fixed 4 and the variant character each take one place of their group, hence the hex(3)
  // beside them; the whole id is 36 characters long.
  return hex(8) + QLatin1Char('-') + hex(4) + QStringLiteral("-4") + hex(3) + QLatin1Char('-') + variant + hex(3) +
         QLatin1Char('-') + hex(12);
}

QString PersistentMessage::timestampOf(const QDateTime& time, int extraMicroseconds) {
  // Converted to UTC first because the Z is appended as plain text, whatever zone the time came
  // in.
  QString out = time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  // Padded to three digits so that they extend the milliseconds: .123 with 7 extra gives .123007Z.
  // Only the remainder below 1000 is used; nothing carries into the milliseconds.
  if (extraMicroseconds > 0) out += QStringLiteral("%1").arg(extraMicroseconds % 1000, 3, 10, QLatin1Char('0'));
  return out + QLatin1Char('Z');
}

PersistentMessage PersistentMessage::create(const QString& type, std::optional<Json> payload, const Clock* clock) {
  PersistentMessage out;
  out.messageId = generateMessageId();
  out.type = type;
  out.payload = std::move(payload);
  out.timestamp = timestampOf(clock ? clock->now() : defaultClock().now());
  return out;
}

SalesPersistentMessage SalesPersistentMessage::startSale(Json payload) { return make("StartSale", std::move(payload)); }
SalesPersistentMessage SalesPersistentMessage::confirmSale(Json payload) { return make("ConfirmSale", std::move(payload)); }

SalesPersistentMessage SalesPersistentMessage::paymentInProgress(std::optional<QString> saleId,
                                                                 std::optional<QString> reasonCode,
                                                                 const std::optional<QString>& message) {
  Json p = Json::object();
  p["saleId"] = textOrNull(saleId);
  p["reasonCode"] = textOrNull(reasonCode);
  if (message && !message->isEmpty()) p["message"] = text(*message);
  return make("PaymentInProgress", std::move(p));
}

SalesPersistentMessage SalesPersistentMessage::cancelSale(const QString& saleRef, std::optional<double> amount,
                                                          const std::optional<QString>& correlationId) {
  const bool withCorrelation = correlationId && !correlationId->isEmpty();
  // With neither an amount nor a correlation id the payload is the bare reference text, otherwise
  // an object: "S1" with amount 5 sends {"saleRefId": "S1", "amount": 5.0}. An empty correlation
  // id also selects the object but adds no key of its own.
  if (!amount && !correlationId) return make("CancelSale", text(saleRef));
  Json p = Json::object();
  p["saleRefId"] = text(saleRef);
  if (amount) p["amount"] = *amount;
  if (withCorrelation) p["correlationId"] = text(*correlationId);
  return make("CancelSale", std::move(p));
}

SalesPersistentMessage SalesPersistentMessage::commitCancelSale(std::optional<QString> saleId, bool isSuccess,
                                                                const std::optional<QString>& correlationId) {
  Json p = Json::object();
  p["saleId"] = textOrNull(saleId);
  p["isSuccess"] = isSuccess;
  if (correlationId && !correlationId->isEmpty()) p["correlationId"] = text(*correlationId);
  return make("CommitCancelSale", std::move(p));
}

SalesPersistentMessage SalesPersistentMessage::setSuspendedSale(std::vector<Json> sales,
                                                                const std::optional<QString>& correlationId,
                                                                const std::optional<QString>& error) {
  Json p = Json::object();
  // Created as an array because a default Json is null, and an empty list of sales would then go
  // out as null instead of [].
  Json list = Json::array();
  for (auto& sale : sales) list.push_back(std::move(sale));
  p["sales"] = std::move(list);
  if (correlationId && !correlationId->isEmpty()) p["correlationId"] = text(*correlationId);
  if (error && !error->isEmpty()) p["error"] = text(*error);
  return make("SetSuspendedSale", std::move(p));
}

SalesPersistentMessage SalesPersistentMessage::commitCancelSuspendedSale(std::optional<QString> saleId, bool isSuccess,
                                                                         const std::optional<QString>& orderNo,
                                                                         const std::optional<QString>& correlationId) {
  Json p = Json::object();
  p["saleId"] = textOrNull(saleId);
  p["isSuccess"] = isSuccess;
  if (orderNo && !orderNo->isEmpty()) p["orderNo"] = text(*orderNo);
  if (correlationId && !correlationId->isEmpty()) p["correlationId"] = text(*correlationId);
  return make("CommitCancelSuspendedSale", std::move(p));
}

namespace {
// Shared by selectSuspendedSale() and cancelSuspendedSale(), whose messages differ only in their
// type. saleId is present even when null; the other two keys appear only with a text in them.
Json suspendedSelection(std::optional<QString> saleId, const std::optional<QString>& orderNo,
                        const std::optional<QString>& correlationId) {
  Json p = Json::object();
  p["saleId"] = textOrNull(saleId);
  if (orderNo && !orderNo->isEmpty()) p["orderNo"] = text(*orderNo);
  if (correlationId && !correlationId->isEmpty()) p["correlationId"] = text(*correlationId);
  return p;
}
}  // namespace

SalesPersistentMessage SalesPersistentMessage::selectSuspendedSale(std::optional<QString> saleId,
                                                                   const std::optional<QString>& orderNo,
                                                                   const std::optional<QString>& correlationId) {
  return make("SelectSuspendedSale", suspendedSelection(std::move(saleId), orderNo, correlationId));
}

SalesPersistentMessage SalesPersistentMessage::cancelSuspendedSale(std::optional<QString> saleId,
                                                                   const std::optional<QString>& orderNo,
                                                                   const std::optional<QString>& correlationId) {
  return make("CancelSuspendedSale", suspendedSelection(std::move(saleId), orderNo, correlationId));
}

SalesPersistentMessage SalesPersistentMessage::getSuspendedSale() { return make("GetSuspendedSale", std::nullopt); }

MessageDedupCache::MessageDedupCache(Clock* clock, std::chrono::milliseconds ttl)
    : clock_(clockOr(clock)), ttlMs_(ttl.count()) {}

void MessageDedupCache::purge() {
  const qint64 now = clock_.steadyMs();
  // Marked at 1000 ms with a life of 600000 ms, an id is still kept at 601000 and dropped at
  // 601001.
  std::erase_if(seen_, [&](const auto& entry) { return now - entry.second > ttlMs_; });
}

// Only looks: it neither marks the id nor extends its life, so a repeat is recognised only after
// markSeen() was called for the first one.
bool MessageDedupCache::hasSeen(const QString& messageId) {
  purge();
  return seen_.count(messageId) != 0;
}

void MessageDedupCache::markSeen(const QString& messageId) {
  purge();
  // Overwrites an earlier mark, so marking an id again starts its life anew.
  seen_[messageId] = clock_.steadyMs();
}

std::optional<StartSaleHubPayload> StartSaleHubPayload::tryParse(const Json& payload) {
  try {
    if (!payload.is_object()) return std::nullopt;
    const Json* exportDto = lookup(payload, "saleExportDto");
    if (!exportDto || !exportDto->is_object()) return std::nullopt;
    StartSaleHubPayload out;
    // A copy, so the result does not depend on the received payload staying alive.
    out.saleExportDto = *exportDto;
    if (const Json* id = lookup(payload, "id")) out.id = jsonread::textForm(*id);
    const auto unpayable = [](const Json& amount) {
      // Zero passes here, although a planned payment of zero is turned down as a part further
      // down.
      return amount.is_number() && (!std::isfinite(amount.get<double>()) || amount.get<double>() < 0);
    };
    if (const Json* total = lookup(*exportDto, "totalAmount"); total && total->is_number()) {
      out.totalAmount = total->get<double>();
      out.amountsMalformed = unpayable(*total);
    }
    if (const Json* provider = lookup(payload, "paymentProvider")) out.paymentProvider = posIntegrationTypeFromBackend(*provider);
    if (const Json* pending = lookup(payload, "pendingPaymentSaleId")) out.pendingPaymentSaleId = jsonread::textForm(*pending);
    const Json* group = lookup(*exportDto, "saleGroup");
    const Json* planned = group && group->is_object() ? lookup(*group, "plannedPayments") : nullptr;
    if (planned && planned->is_array() && !planned->empty()) {
      const Json& first = planned->front();
      if (first.is_object()) {
        // Taken from the first planned payment alone, so it can be set even when the list as a
        // whole is rejected below.
        if (const Json* type = lookup(first, "paymentType")) out.paymentType = paymentTypeOf(*type);
      }
      std::vector<PartialPaymentPart> parts;
      bool valid = true;
      for (const Json& element : *planned) {
        const Json* type = element.is_object() ? lookup(element, "paymentType") : nullptr;
        const Json* amount = element.is_object() ? lookup(element, "amount") : nullptr;
        // Tested before the check that may leave the loop, so a negative amount sets the flag
        // although the same element ends the reading.
        if (amount && unpayable(*amount)) out.amountsMalformed = true;
        const auto kind = type ? paymentTypeOf(*type) : std::nullopt;
        // All or nothing: a single part with an unknown type or an amount not above zero leaves
        // partialParts without a value. Types 1 and 2 with amounts 10 and 0 give paymentType 1 and
        // no parts.
        if (!kind || !amount || !amount->is_number() || amount->get<double>() <= 0) {
          valid = false;
          break;
        }
        parts.push_back(PartialPaymentPart{amount->get<double>(), *kind});
      }
      if (valid) out.partialParts = std::move(parts);
    }
    return out;
  } catch (...) {
    // Anything thrown while converting a field ends here, so the caller gets the same answer as
    // for a payload of the wrong shape and no half-filled result.
    return std::nullopt;
  }
}

}  // namespace oklavo::hub
