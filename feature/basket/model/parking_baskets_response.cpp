/*
 * Turns the parked-receipt answers from JSON into value types and back. Each type has one constant
 * field table that pairs a JSON key with a member, and its fromJson, toJson and toString all run
 * on that table, so a key is spelled in one place for both directions. The tables follow the
 * nesting of the data: customer and products sit inside a receipt, receipts inside a result, the
 * result inside the response. Dates have their own conversion pair here, dateTime for reading and
 * isoText for writing. The tables are constexpr, so the methods share no state that can change.
 */
#include "feature/basket/model/parking_baskets_response.h"

#include "core/model/wire_fields.h"

namespace oklavo {

using namespace basketjson;

namespace {

// Keeps absent and malformed apart: no text under the key gives none, while a text that Qt cannot
// parse throws, so a bad date is not taken for a missing one. With key firstParkDate,
// "2024-05-01T10:20:30Z" gives a value and "01.05.2024" throws with "firstParkDate: not an
// ISO-8601 date-time".
std::optional<QDateTime> dateTime(const Json& json, const char* key) {
  auto value = text(json, key);
  if (!value) return std::nullopt;
  QDateTime parsed = QDateTime::fromString(*value, Qt::ISODateWithMs);
  if (!parsed.isValid()) throw JsonReadError(std::string(key) + ": not an ISO-8601 date-time");
  return parsed;
}

// Writes milliseconds even when the text that was read had none: "2024-05-01T10:20:30Z" goes back
// out as "2024-05-01T10:20:30.000Z", the same instant but not the same characters.
Json isoText(const QDateTime& value) { return str(value.toString(Qt::ISODateWithMs)); }

using wire::field;
using DateTimeRule = wire::ShownAsWritten<wire::Keyed<dateTime, isoText>>;
using ShownPhone = wire::ShownAsWritten<wire::Record<Phone>>;

constexpr auto kParkingBasketCustomer = wire::model<ParkingBasketCustomer>(
    "ParkingBasketCustomer", field("customerId", &ParkingBasketCustomer::customerId),
    field("name", &ParkingBasketCustomer::name), field("surname", &ParkingBasketCustomer::surname),
    field("identityNumber", &ParkingBasketCustomer::identityNumber), field("city", &ParkingBasketCustomer::city),
    field("town", &ParkingBasketCustomer::town), field("customerType", &ParkingBasketCustomer::customerType),
    field("phone", &ParkingBasketCustomer::phone, ShownPhone{}), field("title", &ParkingBasketCustomer::title));

constexpr auto kParkingBasketProduct = wire::model<ParkingBasketProduct>(
    "ParkingBasketProduct", field("productId", &ParkingBasketProduct::productId),
    field("productName", &ParkingBasketProduct::productName), field("quantity", &ParkingBasketProduct::quantity),
    field("price", &ParkingBasketProduct::price), field("imageUrl", &ParkingBasketProduct::imageUrl));

// DateTimeRule sends both dates through dateTime and isoText; the other fields name no rule of
// their own. A member added to the struct but not to this table would stay none after fromJson and
// be missing from toJson, although the defaulted operator== would still compare it.
constexpr auto kParkingBasket = wire::model<ParkingBasket>(
    "ParkingBasket", field("id", &ParkingBasket::id), field("name", &ParkingBasket::name),
    field("totalPrice", &ParkingBasket::totalPrice), field("categoryName", &ParkingBasket::categoryName),
    field("itemCount", &ParkingBasket::itemCount), field("firstParkDate", &ParkingBasket::firstParkDate, DateTimeRule{}),
    field("updateParkDate", &ParkingBasket::updateParkDate, DateTimeRule{}),
    field("parkedByUserId", &ParkingBasket::parkedByUserId),
    field("parkedByUserName", &ParkingBasket::parkedByUserName), field("customer", &ParkingBasket::customer),
    field("products", &ParkingBasket::products));

constexpr auto kParkingBasketsResult = wire::model<ParkingBasketsResult>(
    "ParkingBasketsResult", field("items", &ParkingBasketsResult::items),
    field("totalCount", &ParkingBasketsResult::totalCount),
    field("totalPageCount", &ParkingBasketsResult::totalPageCount),
    field("currentPage", &ParkingBasketsResult::currentPage));

constexpr auto kParkingBasketsResponse = wire::model<ParkingBasketsResponse>(
    "ParkingBasketsResponse", field("result", &ParkingBasketsResponse::result),
    field("meta", &ParkingBasketsResponse::meta));

// Unlike in the list answer, result is a bare true or false here and not an object, so it needs no
// table of its own.
constexpr auto kDeleteParkingBasketResponse = wire::model<DeleteParkingBasketResponse>(
    "DeleteParkingBasketResponse", field("result", &DeleteParkingBasketResponse::result),
    field("meta", &DeleteParkingBasketResponse::meta));

}  // namespace

ParkingBasketCustomer ParkingBasketCustomer::fromJson(const Json& json) { return kParkingBasketCustomer.read(json); }
Json ParkingBasketCustomer::toJson() const { return kParkingBasketCustomer.write(*this); }
QString ParkingBasketCustomer::toString() const { return kParkingBasketCustomer.textForm(*this); }

ParkingBasketProduct ParkingBasketProduct::fromJson(const Json& json) { return kParkingBasketProduct.read(json); }
Json ParkingBasketProduct::toJson() const { return kParkingBasketProduct.write(*this); }
QString ParkingBasketProduct::toString() const { return kParkingBasketProduct.textForm(*this); }

ParkingBasket ParkingBasket::fromJson(const Json& json) { return kParkingBasket.read(json); }
Json ParkingBasket::toJson() const { return kParkingBasket.write(*this); }
QString ParkingBasket::toString() const { return kParkingBasket.textForm(*this); }

ParkingBasketsResult ParkingBasketsResult::fromJson(const Json& json) { return kParkingBasketsResult.read(json); }
Json ParkingBasketsResult::toJson() const { return kParkingBasketsResult.write(*this); }
QString ParkingBasketsResult::toString() const { return kParkingBasketsResult.textForm(*this); }

ParkingBasketsResponse ParkingBasketsResponse::fromJson(const Json& json) { return kParkingBasketsResponse.read(json); }
Json ParkingBasketsResponse::toJson() const { return kParkingBasketsResponse.write(*this); }
QString ParkingBasketsResponse::toString() const { return kParkingBasketsResponse.textForm(*this); }

DeleteParkingBasketResponse DeleteParkingBasketResponse::fromJson(const Json& json) {
  return kDeleteParkingBasketResponse.read(json);
}
Json DeleteParkingBasketResponse::toJson() const { return kDeleteParkingBasketResponse.write(*this); }
QString DeleteParkingBasketResponse::toString() const { return kDeleteParkingBasketResponse.textForm(*this); }

}  // namespace oklavo
