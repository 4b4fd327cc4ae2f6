/*
 * Maps the back-end's basket answer between JSON, structs and text. The basket, its lines and
 * their parts each have one field table that drives reading, writing and the text form, while
 * messages, meta and the whole response go through the shared reply helpers. A status code outside
 * the known range fails the read with an exception instead of passing as absent. Success is judged
 * from the meta, so a response can succeed without carrying a basket.
 */
#include "feature/basket/model/basket_response.h"

#include <cmath>
#include <QStringList>

#include "core/model/reply_meta_json.h"
#include "core/model/wire_fields.h"

namespace oklavo {

using namespace basketjson;

// The enumerators have no explicit numbers, so their order is the wire format: active is 0 and
// draftSale 6. Inserting or moving one changes the codes of others.
int wireValue(BasketSessionStatus status) { return static_cast<int>(status); }

std::optional<BasketSessionStatus> basketSessionStatusFromWire(qint64 code) {
  // Checked before the cast, so that no value without an enumerator gets out: 6 gives draftSale, 7
  // and -1 give none. draftSale has to stay the last enumerator, as it is the upper bound.
  if (code < 0 || code > static_cast<qint64>(BasketSessionStatus::draftSale)) return std::nullopt;
  return static_cast<BasketSessionStatus>(code);
}

QString toString(BasketSessionStatus status) {
  // Indexed by wire value, so the names have to stay in the order of the enum, one for each
  // enumerator.
  static const char* const names[] = {"active",    "parking",        "order",    "completed",
                                      "cancelled", "paymentPending", "draftSale"};
  return QStringLiteral("BasketSessionStatus.") + QLatin1String(names[wireValue(status)]);
}

namespace {

using wire::field;

// A whole number within range only: converting 1e47 to an integer is
// undefined, so the range is checked on the double first.
std::optional<BasketSessionStatus> readStatus(const Json& json, const char* key) {
  const Json* status = present(json, key);
  if (!status) return std::nullopt;
  if (!status->is_number()) throw JsonReadError(std::string(key) + ": expected number, got " + status->type_name());
  const double asDouble = status->get<double>();
  // A double without a fraction is accepted too: 2.0 reads as order, while 2.5 and 1e47 do not
  // count as whole. The 9.0e18 limit lies just under the largest qint64, about 9.22e18.
  const bool whole = status->is_number_integer() ||
                     (std::isfinite(asDouble) && std::trunc(asDouble) == asDouble && std::fabs(asDouble) < 9.0e18);
  // The integer is read only once the value is known to be whole, because integer reads drop the
  // fraction and would turn 2.5 into order. The dereference relies on the key having been found
  // above.
  auto value = whole ? basketSessionStatusFromWire(*integer(json, key)) : std::nullopt;
  if (!value) throw JsonReadError(std::string(key) + ": unknown basket status " + status->dump());
  return value;
}

// The writing half of the status pair: it gives back a number that readStatus accepts, so a status
// survives a round trip.
Json statusCode(BasketSessionStatus status) { return Json(wireValue(status)); }

constexpr auto kBasketTax =
    wire::model<BasketTax>("BasketTax", field("taxType", &BasketTax::taxType), field("rate", &BasketTax::rate));

// The order of the fields is the order of the keys written, and it follows the struct. A member
// missing from this table is neither read, written nor shown in the text, though operator== still
// compares it.
constexpr auto kBasketResultItem = wire::model<BasketResultItem>(
    "BasketResultItem", field("lineId", &BasketResultItem::lineId), field("productId", &BasketResultItem::productId),
    field("productName", &BasketResultItem::productName, wire::name), field("unit", &BasketResultItem::unit),
    field("unitId", &BasketResultItem::unitId), field("unitPrice", &BasketResultItem::unitPrice, wire::amount),
    field("originalUnitPrice", &BasketResultItem::originalUnitPrice, wire::amount),
    field("isOverriddenPrice", &BasketResultItem::isOverriddenPrice),
    field("overriddenUnitPrice", &BasketResultItem::overriddenUnitPrice, wire::amount),
    field("quantity", &BasketResultItem::quantity, wire::amount),
    field("discount", &BasketResultItem::discount, wire::finiteNumber),
    field("discountPercentage", &BasketResultItem::discountPercentage, wire::finiteNumber),
    field("basketLineDiscount", &BasketResultItem::basketLineDiscount, wire::finiteNumber),
    field("imageUrl", &BasketResultItem::imageUrl), field("lineTotal", &BasketResultItem::lineTotal, wire::amount),
    field("taxes", &BasketResultItem::taxes), field("isPaid", &BasketResultItem::isPaid),
    field("taxTotal", &BasketResultItem::taxTotal, wire::finiteNumber), field("barcodes", &BasketResultItem::barcodes),
    field("isComplimentary", &BasketResultItem::isComplimentary), field("note", &BasketResultItem::note));

constexpr auto kBasketSummary = wire::model<BasketSummary>(
    "BasketSummary", field("taxTotal", &BasketSummary::taxTotal, wire::finiteNumber),
    field("discountTotal", &BasketSummary::discountTotal, wire::finiteNumber),
    field("total", &BasketSummary::total, wire::finiteNumber),
    field("subTotal", &BasketSummary::subTotal, wire::finiteNumber), field("count", &BasketSummary::count),
    field("basketDiscountTotal", &BasketSummary::basketDiscountTotal, wire::finiteNumber),
    field("complimentaryTotal", &BasketSummary::complimentaryTotal, wire::finiteNumber));

constexpr auto kBasketDiscount = wire::model<BasketDiscount>(
    "BasketDiscount", field("value", &BasketDiscount::value), field("isPercentage", &BasketDiscount::isPercentage));

constexpr auto kBasketCustomerInfo = wire::model<BasketCustomerInfo>(
    "BasketCustomerInfo", field("customerId", &BasketCustomerInfo::customerId),
    field("name", &BasketCustomerInfo::name, wire::name), field("surname", &BasketCustomerInfo::surname, wire::name));

// status is the one field here with its own reader and writer, as the enum needs the range check
// in readStatus; that reader takes the whole object and the key, not the bare value.
constexpr auto kBasketResult = wire::model<BasketResult>(
    "BasketResult", field("id", &BasketResult::id), field("currencyCode", &BasketResult::currencyCode),
    field("items", &BasketResult::items), field("summary", &BasketResult::summary),
    field("basketDiscount", &BasketResult::basketDiscount),
    field("hasBasketDiscount", &BasketResult::hasBasketDiscount),
    field("correlationId", &BasketResult::correlationId), field("customer", &BasketResult::customer),
    field("note", &BasketResult::note), field("status", &BasketResult::status, wire::Keyed<readStatus, statusCode>{}));

}  // namespace

BasketTax BasketTax::fromJson(const Json& json) { return kBasketTax.read(json); }
Json BasketTax::toJson() const { return kBasketTax.write(*this); }
QString BasketTax::toString() const { return kBasketTax.textForm(*this); }

BasketResultItem BasketResultItem::fromJson(const Json& json) { return kBasketResultItem.read(json); }
Json BasketResultItem::toJson() const { return kBasketResultItem.write(*this); }
QString BasketResultItem::toString() const { return kBasketResultItem.textForm(*this); }

BasketSummary BasketSummary::fromJson(const Json& json) { return kBasketSummary.read(json); }
Json BasketSummary::toJson() const { return kBasketSummary.write(*this); }
QString BasketSummary::toString() const { return kBasketSummary.textForm(*this); }

BasketDiscount BasketDiscount::fromJson(const Json& json) { return kBasketDiscount.read(json); }
Json BasketDiscount::toJson() const { return kBasketDiscount.write(*this); }
QString BasketDiscount::toString() const { return kBasketDiscount.textForm(*this); }

BasketCustomerInfo BasketCustomerInfo::fromJson(const Json& json) { return kBasketCustomerInfo.read(json); }
Json BasketCustomerInfo::toJson() const { return kBasketCustomerInfo.write(*this); }
QString BasketCustomerInfo::toString() const { return kBasketCustomerInfo.textForm(*this); }

// ---------------------------------------------------------------- BasketMessage / BasketMeta

BasketMessage BasketMessage::fromJson(const Json& json) { return readReplyMessage<BasketMessage>(json, "BasketMessage"); }

Json BasketMessage::toJson() const { return replyMessageJson(*this); }

QString BasketMessage::toString() const { return replyMessageTextForm("BasketMessage", *this); }

BasketMeta BasketMeta::fromJson(const Json& json) { return readReplyMeta<BasketMeta>(json, "BasketMeta"); }

Json BasketMeta::toJson() const { return replyMetaJson(*this); }

QString BasketMeta::toString() const { return metaTextForm("BasketMeta", *this); }

// Looks at the first entry only: if that one has no text the result is none, even when a later one
// has.
std::optional<QString> BasketMeta::firstMessage() const {
  if (!messages || messages->empty()) return std::nullopt;
  return messages->front().message;
}

// Texts of "A", none and "B" give "A | B". An empty list, or one without any texts, gives an empty
// string, not none, so having a value does not mean there is text to show.
std::optional<QString> BasketMeta::joinedMessages() const {
  if (!messages) return std::nullopt;
  QStringList parts;
  for (const BasketMessage& m : *messages) {
    if (m.message) parts << *m.message;
  }
  return parts.join(QStringLiteral(" | "));
}

BasketResult BasketResult::fromJson(const Json& json) { return kBasketResult.read(json); }
Json BasketResult::toJson() const { return kBasketResult.write(*this); }
QString BasketResult::toString() const { return kBasketResult.textForm(*this); }

// ---------------------------------------------------------------- BasketResponse

BasketResponse BasketResponse::fromJson(const Json& json) { return readReply<BasketResponse>(json, "BasketResponse"); }

Json BasketResponse::toJson() const { return replyJson(*this); }

QString BasketResponse::toString() const { return replyTextForm("BasketResponse", *this); }

// isSuccess() is true for this answer although result is empty, so code that follows a success has
// to check result before using it.
BasketResponse BasketResponse::acceptedByHub() {
  BasketMeta meta;
  meta.statusCode = 200;
  return BasketResponse{std::nullopt, meta};
}

}  // namespace oklavo
