/*
 * Turns the basket request structs into JSON bodies and readable text. For most of them one table
 * of keys and member pointers drives both forms, so the two cannot drift apart, and the draft
 * conversion's answer is also read through its table. AddBasketItemRequest is the exception and
 * spells out its keys by hand, once for JSON and once for text.
 */
#include "feature/basket/model/basket_requests.h"

#include "core/model/wire_fields.h"

namespace oklavo {

using namespace basketjson;

namespace {

using wire::field;

// The key string is what goes on the wire and the member pointer picks the value it carries:
// renaming a member leaves the body unchanged, renaming a key does not.
constexpr auto kUpdateQuantity = wire::model<UpdateQuantityRequest>(
    "UpdateQuantityRequest", field("basketId", &UpdateQuantityRequest::basketId),
    field("lineId", &UpdateQuantityRequest::lineId),
    field("quantity", &UpdateQuantityRequest::quantity));
constexpr auto kUpdatePrice = wire::model<UpdatePriceRequest>(
    "UpdatePriceRequest", field("basketId", &UpdatePriceRequest::basketId),
    field("lineId", &UpdatePriceRequest::lineId),
    field("price", &UpdatePriceRequest::price));
constexpr auto kApplyDiscount = wire::model<ApplyDiscountRequest>(
    "ApplyDiscountRequest", field("basketId", &ApplyDiscountRequest::basketId),
    field("discount", &ApplyDiscountRequest::discount),
    field("isPercentage", &ApplyDiscountRequest::isPercentage));
constexpr auto kActivateParking = wire::model<ActivateParkingBasketRequest>(
    "ActivateParkingBasketRequest", field("parkingBasketId", &ActivateParkingBasketRequest::parkingBasketId));
// Without omitWhenAbsent an absent customer would be written as a null customerId instead of
// giving the empty object.
constexpr auto kConvertToDraft = wire::model<ConvertBasketToDraftRequest>(
    "ConvertBasketToDraftRequest", field("customerId", &ConvertBasketToDraftRequest::customerId, wire::omitWhenAbsent));
constexpr auto kConvertToDraftResponse = wire::model<ConvertBasketToDraftResponse>(
    "ConvertBasketToDraftResponse", field("result", &ConvertBasketToDraftResponse::result),
    field("meta", &ConvertBasketToDraftResponse::meta));
// Only customerId may be dropped from the body; basketName and categoryId carry no such option, so
// their keys stay even when the values are absent.
constexpr auto kParkBasket = wire::model<ParkBasketRequest>(
    "ParkBasketRequest", field("basketId", &ParkBasketRequest::basketId),
    field("basketName", &ParkBasketRequest::basketName),
    field("categoryId", &ParkBasketRequest::categoryId),
    field("customerId", &ParkBasketRequest::customerId, wire::omitWhenAbsent));

}  // namespace

// Written by hand because allowRowMerge is a static constant, which has no pointer to member for a
// field table to use. With quantity 2 and only a barcode, basketId and productId still appear, as
// null, and allowRowMerge is true.
Json AddBasketItemRequest::toJson() const {
  Json out = Json::object();
  out["quantity"] = quantity;
  out["basketId"] = orNull(basketId);
  out["barcode"] = orNull(barcode);
  out["productId"] = orNull(productId);
  out["allowRowMerge"] = allowRowMerge;
  return out;
}

// Has its own key list: a field added to toJson has to be added here as well to show up in the
// text.
QString AddBasketItemRequest::toString() const {
  return TextForm("AddBasketItemRequest")
      .field("quantity", quantity)
      .field("basketId", basketId)
      .field("barcode", barcode)
      .field("productId", productId)
      .field("allowRowMerge", allowRowMerge)
      .str();
}

Json UpdateQuantityRequest::toJson() const { return kUpdateQuantity.write(*this); }
QString UpdateQuantityRequest::toString() const { return kUpdateQuantity.textForm(*this); }

Json UpdatePriceRequest::toJson() const { return kUpdatePrice.write(*this); }
QString UpdatePriceRequest::toString() const { return kUpdatePrice.textForm(*this); }

Json ApplyDiscountRequest::toJson() const { return kApplyDiscount.write(*this); }
QString ApplyDiscountRequest::toString() const { return kApplyDiscount.textForm(*this); }

Json ActivateParkingBasketRequest::toJson() const { return kActivateParking.write(*this); }
QString ActivateParkingBasketRequest::toString() const { return kActivateParking.textForm(*this); }

Json ConvertBasketToDraftRequest::toJson() const { return kConvertToDraft.write(*this); }
QString ConvertBasketToDraftRequest::toString() const { return kConvertToDraft.textForm(*this); }

ConvertBasketToDraftResponse ConvertBasketToDraftResponse::fromJson(const Json& json) { return kConvertToDraftResponse.read(json); }
Json ConvertBasketToDraftResponse::toJson() const { return kConvertToDraftResponse.write(*this); }
QString ConvertBasketToDraftResponse::toString() const { return kConvertToDraftResponse.textForm(*this); }

Json ParkBasketRequest::toJson() const { return kParkBasket.write(*this); }
QString ParkBasketRequest::toString() const { return kParkBasket.textForm(*this); }

}  // namespace oklavo
