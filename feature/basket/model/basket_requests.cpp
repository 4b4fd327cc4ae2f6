#include "feature/basket/model/basket_requests.h"

#include <nlohmann/json.hpp>

#include "core/model/basket_json.h"

namespace oklavo {

using namespace basketjson;

Json AddBasketItemRequest::toJson() const {
  Json out = Json::object();
  out["quantity"] = quantity;
  out["basketId"] = orNull(basketId);
  out["barcode"] = orNull(barcode);
  out["productId"] = orNull(productId);
  out["allowRowMerge"] = allowRowMerge;
  return out;
}

QString AddBasketItemRequest::toString() const {
  return TextForm("AddBasketItemRequest")
      .field("quantity", quantity)
      .field("basketId", basketId)
      .field("barcode", barcode)
      .field("productId", productId)
      .field("allowRowMerge", allowRowMerge)
      .str();
}

Json UpdateQuantityRequest::toJson() const {
  Json out = Json::object();
  out["basketId"] = str(basketId);
  out["lineId"] = str(lineId);
  out["quantity"] = quantity;
  return out;
}

QString UpdateQuantityRequest::toString() const {
  return TextForm("UpdateQuantityRequest").field("basketId", basketId).field("lineId", lineId).field("quantity", quantity).str();
}

Json UpdatePriceRequest::toJson() const {
  Json out = Json::object();
  out["basketId"] = str(basketId);
  out["lineId"] = str(lineId);
  out["price"] = price;
  return out;
}

QString UpdatePriceRequest::toString() const {
  return TextForm("UpdatePriceRequest").field("basketId", basketId).field("lineId", lineId).field("price", price).str();
}

Json ApplyDiscountRequest::toJson() const {
  Json out = Json::object();
  out["basketId"] = orNull(basketId);
  out["discount"] = discount;
  out["isPercentage"] = isPercentage;
  return out;
}

QString ApplyDiscountRequest::toString() const {
  return TextForm("ApplyDiscountRequest")
      .field("basketId", basketId)
      .field("discount", discount)
      .field("isPercentage", isPercentage)
      .str();
}

Json ActivateParkingBasketRequest::toJson() const {
  Json out = Json::object();
  out["parkingBasketId"] = str(parkingBasketId);
  return out;
}

QString ActivateParkingBasketRequest::toString() const {
  return TextForm("ActivateParkingBasketRequest").field("parkingBasketId", parkingBasketId).str();
}

Json ConvertBasketToDraftRequest::toJson() const {
  Json out = Json::object();
  if (customerId) out["customerId"] = str(*customerId);
  return out;
}

QString ConvertBasketToDraftRequest::toString() const {
  return TextForm("ConvertBasketToDraftRequest").field("customerId", customerId).str();
}

ConvertBasketToDraftResponse ConvertBasketToDraftResponse::fromJson(const Json& json) {
  jsonread::requireObject(json, "ConvertBasketToDraftResponse");
  return ConvertBasketToDraftResponse{boolean(json, "result"), record<BasketMeta>(json, "meta", &BasketMeta::fromJson)};
}

Json ConvertBasketToDraftResponse::toJson() const {
  Json out = Json::object();
  out["result"] = orNull(result);
  out["meta"] = orNullRecord(meta);
  return out;
}

QString ConvertBasketToDraftResponse::toString() const {
  return TextForm("ConvertBasketToDraftResponse").field("result", result).field("meta", meta).str();
}

Json ParkBasketRequest::toJson() const {
  Json out = Json::object();
  out["basketId"] = str(basketId);
  out["basketName"] = orNull(basketName);
  out["categoryId"] = orNull(categoryId);
  if (customerId) out["customerId"] = str(*customerId);
  return out;
}

QString ParkBasketRequest::toString() const {
  return TextForm("ParkBasketRequest")
      .field("basketId", basketId)
      .field("basketName", basketName)
      .field("categoryId", categoryId)
      .field("customerId", customerId)
      .str();
}

}  // namespace oklavo
