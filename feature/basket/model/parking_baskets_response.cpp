#include "feature/basket/model/parking_baskets_response.h"

#include <nlohmann/json.hpp>

#include "core/model/basket_json.h"

namespace oklavo {

using namespace basketjson;

namespace {

std::optional<QDateTime> dateTime(const Json& json, const char* key) {
  auto value = text(json, key);
  if (!value) return std::nullopt;
  QDateTime parsed = QDateTime::fromString(*value, Qt::ISODateWithMs);
  if (!parsed.isValid()) throw JsonReadError(std::string(key) + ": not an ISO-8601 date-time");
  return parsed;
}

Json dateTimeOrNull(const std::optional<QDateTime>& value) {
  return value ? str(value->toString(Qt::ISODateWithMs)) : Json(nullptr);
}

}  // namespace

ParkingBasketCustomer ParkingBasketCustomer::fromJson(const Json& json) {
  jsonread::requireObject(json, "ParkingBasketCustomer");
  ParkingBasketCustomer out;
  out.customerId = text(json, "customerId");
  out.name = text(json, "name");
  out.surname = text(json, "surname");
  out.identityNumber = text(json, "identityNumber");
  out.city = text(json, "city");
  out.town = text(json, "town");
  out.customerType = integer(json, "customerType");
  out.phone = record<Phone>(json, "phone", &Phone::fromJson);
  out.title = text(json, "title");
  return out;
}

Json ParkingBasketCustomer::toJson() const {
  Json out = Json::object();
  out["customerId"] = orNull(customerId);
  out["name"] = orNull(name);
  out["surname"] = orNull(surname);
  out["identityNumber"] = orNull(identityNumber);
  out["city"] = orNull(city);
  out["town"] = orNull(town);
  out["customerType"] = orNull(customerType);
  out["phone"] = phone ? phone->toJson() : Json(nullptr);
  out["title"] = orNull(title);
  return out;
}

QString ParkingBasketCustomer::toString() const {
  return TextForm("ParkingBasketCustomer")
      .field("customerId", customerId)
      .field("name", name)
      .field("surname", surname)
      .field("identityNumber", identityNumber)
      .field("city", city)
      .field("town", town)
      .field("customerType", customerType)
      .field("phone", phone ? phone->toJson() : Json(nullptr))
      .field("title", title)
      .str();
}

ParkingBasketProduct ParkingBasketProduct::fromJson(const Json& json) {
  jsonread::requireObject(json, "ParkingBasketProduct");
  return ParkingBasketProduct{text(json, "productId"), text(json, "productName"), integer(json, "quantity"),
                              number(json, "price"), text(json, "imageUrl")};
}

Json ParkingBasketProduct::toJson() const {
  Json out = Json::object();
  out["productId"] = orNull(productId);
  out["productName"] = orNull(productName);
  out["quantity"] = orNull(quantity);
  out["price"] = orNull(price);
  out["imageUrl"] = orNull(imageUrl);
  return out;
}

QString ParkingBasketProduct::toString() const {
  return TextForm("ParkingBasketProduct")
      .field("productId", productId)
      .field("productName", productName)
      .field("quantity", quantity)
      .field("price", price)
      .field("imageUrl", imageUrl)
      .str();
}

ParkingBasket ParkingBasket::fromJson(const Json& json) {
  jsonread::requireObject(json, "ParkingBasket");
  ParkingBasket out;
  out.id = text(json, "id");
  out.name = text(json, "name");
  out.totalPrice = number(json, "totalPrice");
  out.categoryName = text(json, "categoryName");
  out.itemCount = integer(json, "itemCount");
  out.firstParkDate = dateTime(json, "firstParkDate");
  out.updateParkDate = dateTime(json, "updateParkDate");
  out.parkedByUserId = text(json, "parkedByUserId");
  out.parkedByUserName = text(json, "parkedByUserName");
  out.customer = record<ParkingBasketCustomer>(json, "customer", &ParkingBasketCustomer::fromJson);
  out.products = records<ParkingBasketProduct>(json, "products", &ParkingBasketProduct::fromJson);
  return out;
}

Json ParkingBasket::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["name"] = orNull(name);
  out["totalPrice"] = orNull(totalPrice);
  out["categoryName"] = orNull(categoryName);
  out["itemCount"] = orNull(itemCount);
  out["firstParkDate"] = dateTimeOrNull(firstParkDate);
  out["updateParkDate"] = dateTimeOrNull(updateParkDate);
  out["parkedByUserId"] = orNull(parkedByUserId);
  out["parkedByUserName"] = orNull(parkedByUserName);
  out["customer"] = orNullRecord(customer);
  out["products"] = orNullRecords(products);
  return out;
}

QString ParkingBasket::toString() const {
  return TextForm("ParkingBasket")
      .field("id", id)
      .field("name", name)
      .field("totalPrice", totalPrice)
      .field("categoryName", categoryName)
      .field("itemCount", itemCount)
      .field("firstParkDate", dateTimeOrNull(firstParkDate))
      .field("updateParkDate", dateTimeOrNull(updateParkDate))
      .field("parkedByUserId", parkedByUserId)
      .field("parkedByUserName", parkedByUserName)
      .field("customer", customer)
      .field("products", products)
      .str();
}

ParkingBasketsResult ParkingBasketsResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "ParkingBasketsResult");
  return ParkingBasketsResult{records<ParkingBasket>(json, "items", &ParkingBasket::fromJson),
                              integer(json, "totalCount"), integer(json, "totalPageCount"),
                              integer(json, "currentPage")};
}

Json ParkingBasketsResult::toJson() const {
  Json out = Json::object();
  out["items"] = orNullRecords(items);
  out["totalCount"] = orNull(totalCount);
  out["totalPageCount"] = orNull(totalPageCount);
  out["currentPage"] = orNull(currentPage);
  return out;
}

QString ParkingBasketsResult::toString() const {
  return TextForm("ParkingBasketsResult")
      .field("items", items)
      .field("totalCount", totalCount)
      .field("totalPageCount", totalPageCount)
      .field("currentPage", currentPage)
      .str();
}

ParkingBasketsResponse ParkingBasketsResponse::fromJson(const Json& json) {
  jsonread::requireObject(json, "ParkingBasketsResponse");
  return ParkingBasketsResponse{record<ParkingBasketsResult>(json, "result", &ParkingBasketsResult::fromJson),
                                record<BasketMeta>(json, "meta", &BasketMeta::fromJson)};
}

Json ParkingBasketsResponse::toJson() const {
  Json out = Json::object();
  out["result"] = orNullRecord(result);
  out["meta"] = orNullRecord(meta);
  return out;
}

QString ParkingBasketsResponse::toString() const {
  return TextForm("ParkingBasketsResponse").field("result", result).field("meta", meta).str();
}

DeleteParkingBasketResponse DeleteParkingBasketResponse::fromJson(const Json& json) {
  jsonread::requireObject(json, "DeleteParkingBasketResponse");
  return DeleteParkingBasketResponse{boolean(json, "result"), record<BasketMeta>(json, "meta", &BasketMeta::fromJson)};
}

Json DeleteParkingBasketResponse::toJson() const {
  Json out = Json::object();
  out["result"] = orNull(result);
  out["meta"] = orNullRecord(meta);
  return out;
}

QString DeleteParkingBasketResponse::toString() const {
  return TextForm("DeleteParkingBasketResponse").field("result", result).field("meta", meta).str();
}

}  // namespace oklavo
