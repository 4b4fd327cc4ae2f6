#include "feature/basket/model/basket_response.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include <QStringList>

#include "core/model/basket_json.h"
#include "core/model/wire_values.h"
#include "core/model/reply_meta_json.h"

namespace oklavo {

using namespace basketjson;

int wireValue(BasketSessionStatus status) { return static_cast<int>(status); }

std::optional<BasketSessionStatus> basketSessionStatusFromWire(qint64 code) {
  if (code < 0 || code > static_cast<qint64>(BasketSessionStatus::draftSale)) return std::nullopt;
  return static_cast<BasketSessionStatus>(code);
}

QString toString(BasketSessionStatus status) {
  static const char* const names[] = {"active",    "parking",        "order",    "completed",
                                      "cancelled", "paymentPending", "draftSale"};
  return QStringLiteral("BasketSessionStatus.") + QLatin1String(names[wireValue(status)]);
}

// ---------------------------------------------------------------- BasketTax

BasketTax BasketTax::fromJson(const Json& json) {
  jsonread::requireObject(json, "BasketTax");
  return BasketTax{integer(json, "taxType"), number(json, "rate")};
}

Json BasketTax::toJson() const {
  Json out = Json::object();
  out["taxType"] = orNull(taxType);
  out["rate"] = orNull(rate);
  return out;
}

QString BasketTax::toString() const { return TextForm("BasketTax").field("taxType", taxType).field("rate", rate).str(); }

// ---------------------------------------------------------------- BasketResultItem

BasketResultItem BasketResultItem::fromJson(const Json& json) {
  jsonread::requireObject(json, "BasketResultItem");
  BasketResultItem out;
  out.lineId = text(json, "lineId");
  out.productId = text(json, "productId");
  out.productName = displayName(json, "productName");
  out.unit = text(json, "unit");
  out.unitId = text(json, "unitId");
  out.unitPrice = amount(json, "unitPrice");
  out.originalUnitPrice = amount(json, "originalUnitPrice");
  out.isOverriddenPrice = boolean(json, "isOverriddenPrice");
  out.overriddenUnitPrice = amount(json, "overriddenUnitPrice");
  out.quantity = amount(json, "quantity");
  out.discount = finiteNumber(json, "discount");
  out.discountPercentage = finiteNumber(json, "discountPercentage");
  out.basketLineDiscount = finiteNumber(json, "basketLineDiscount");
  out.imageUrl = text(json, "imageUrl");
  out.lineTotal = amount(json, "lineTotal");
  out.taxes = records<BasketTax>(json, "taxes", &BasketTax::fromJson);
  out.isPaid = boolean(json, "isPaid");
  out.taxTotal = finiteNumber(json, "taxTotal");
  out.barcodes = texts(json, "barcodes");
  out.isComplimentary = boolean(json, "isComplimentary");
  out.note = text(json, "note");
  return out;
}

Json BasketResultItem::toJson() const {
  Json out = Json::object();
  out["lineId"] = orNull(lineId);
  out["productId"] = orNull(productId);
  out["productName"] = orNull(productName);
  out["unit"] = orNull(unit);
  out["unitId"] = orNull(unitId);
  out["unitPrice"] = orNull(unitPrice);
  out["originalUnitPrice"] = orNull(originalUnitPrice);
  out["isOverriddenPrice"] = orNull(isOverriddenPrice);
  out["overriddenUnitPrice"] = orNull(overriddenUnitPrice);
  out["quantity"] = orNull(quantity);
  out["discount"] = orNull(discount);
  out["discountPercentage"] = orNull(discountPercentage);
  out["basketLineDiscount"] = orNull(basketLineDiscount);
  out["imageUrl"] = orNull(imageUrl);
  out["lineTotal"] = orNull(lineTotal);
  out["taxes"] = orNullRecords(taxes);
  out["isPaid"] = orNull(isPaid);
  out["taxTotal"] = orNull(taxTotal);
  out["barcodes"] = barcodes ? textList(*barcodes) : Json(nullptr);
  out["isComplimentary"] = orNull(isComplimentary);
  out["note"] = orNull(note);
  return out;
}

QString BasketResultItem::toString() const {
  return TextForm("BasketResultItem")
      .field("lineId", lineId)
      .field("productId", productId)
      .field("productName", productName)
      .field("unit", unit)
      .field("unitId", unitId)
      .field("unitPrice", unitPrice)
      .field("originalUnitPrice", originalUnitPrice)
      .field("isOverriddenPrice", isOverriddenPrice)
      .field("overriddenUnitPrice", overriddenUnitPrice)
      .field("quantity", quantity)
      .field("discount", discount)
      .field("discountPercentage", discountPercentage)
      .field("basketLineDiscount", basketLineDiscount)
      .field("imageUrl", imageUrl)
      .field("lineTotal", lineTotal)
      .field("taxes", taxes)
      .field("isPaid", isPaid)
      .field("taxTotal", taxTotal)
      .field("barcodes", barcodes)
      .field("isComplimentary", isComplimentary)
      .field("note", note)
      .str();
}

// ---------------------------------------------------------------- BasketSummary

BasketSummary BasketSummary::fromJson(const Json& json) {
  jsonread::requireObject(json, "BasketSummary");
  return BasketSummary{finiteNumber(json, "taxTotal"),      finiteNumber(json, "discountTotal"),
                       finiteNumber(json, "total"),         finiteNumber(json, "subTotal"),
                       integer(json, "count"),              finiteNumber(json, "basketDiscountTotal"),
                       finiteNumber(json, "complimentaryTotal")};
}

Json BasketSummary::toJson() const {
  Json out = Json::object();
  out["taxTotal"] = orNull(taxTotal);
  out["discountTotal"] = orNull(discountTotal);
  out["total"] = orNull(total);
  out["subTotal"] = orNull(subTotal);
  out["count"] = orNull(count);
  out["basketDiscountTotal"] = orNull(basketDiscountTotal);
  out["complimentaryTotal"] = orNull(complimentaryTotal);
  return out;
}

QString BasketSummary::toString() const {
  return TextForm("BasketSummary")
      .field("taxTotal", taxTotal)
      .field("discountTotal", discountTotal)
      .field("total", total)
      .field("subTotal", subTotal)
      .field("count", count)
      .field("basketDiscountTotal", basketDiscountTotal)
      .field("complimentaryTotal", complimentaryTotal)
      .str();
}

// ---------------------------------------------------------------- BasketDiscount

BasketDiscount BasketDiscount::fromJson(const Json& json) {
  jsonread::requireObject(json, "BasketDiscount");
  return BasketDiscount{number(json, "value"), boolean(json, "isPercentage").value_or(false)};
}

Json BasketDiscount::toJson() const {
  Json out = Json::object();
  out["value"] = orNull(value);
  out["isPercentage"] = isPercentage;
  return out;
}

QString BasketDiscount::toString() const {
  return TextForm("BasketDiscount").field("value", value).field("isPercentage", isPercentage).str();
}

// ---------------------------------------------------------------- BasketCustomerInfo

BasketCustomerInfo BasketCustomerInfo::fromJson(const Json& json) {
  jsonread::requireObject(json, "BasketCustomerInfo");
  return BasketCustomerInfo{text(json, "customerId"), displayName(json, "name"), displayName(json, "surname")};
}

Json BasketCustomerInfo::toJson() const {
  Json out = Json::object();
  out["customerId"] = orNull(customerId);
  out["name"] = orNull(name);
  out["surname"] = orNull(surname);
  return out;
}

QString BasketCustomerInfo::toString() const {
  return TextForm("BasketCustomerInfo").field("customerId", customerId).field("name", name).field("surname", surname).str();
}

// ---------------------------------------------------------------- BasketMessage / BasketMeta

BasketMessage BasketMessage::fromJson(const Json& json) { return readReplyMessage<BasketMessage>(json, "BasketMessage"); }

Json BasketMessage::toJson() const { return replyMessageJson(*this); }

QString BasketMessage::toString() const { return replyMessageTextForm("BasketMessage", *this); }

BasketMeta BasketMeta::fromJson(const Json& json) { return readReplyMeta<BasketMeta>(json, "BasketMeta"); }

Json BasketMeta::toJson() const { return replyMetaJson(*this); }

QString BasketMeta::toString() const { return metaTextForm("BasketMeta", *this); }

std::optional<QString> BasketMeta::firstMessage() const {
  if (!messages || messages->empty()) return std::nullopt;
  return messages->front().message;
}

std::optional<QString> BasketMeta::joinedMessages() const {
  if (!messages) return std::nullopt;
  QStringList parts;
  for (const BasketMessage& m : *messages) {
    if (m.message) parts << *m.message;
  }
  return parts.join(QStringLiteral(" | "));
}

// ---------------------------------------------------------------- BasketResult

BasketResult BasketResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "BasketResult");
  BasketResult out;
  out.id = text(json, "id");
  out.currencyCode = text(json, "currencyCode");
  out.items = records<BasketResultItem>(json, "items", &BasketResultItem::fromJson);
  out.summary = record<BasketSummary>(json, "summary", &BasketSummary::fromJson);
  out.basketDiscount = record<BasketDiscount>(json, "basketDiscount", &BasketDiscount::fromJson);
  out.hasBasketDiscount = boolean(json, "hasBasketDiscount").value_or(false);
  out.correlationId = text(json, "correlationId");
  out.customer = record<BasketCustomerInfo>(json, "customer", &BasketCustomerInfo::fromJson);
  out.note = text(json, "note");
  if (const Json* status = present(json, "status")) {
    if (!status->is_number()) throw JsonReadError(std::string("status: expected number, got ") + status->type_name());
    // A whole number within range only: converting 1e47 to an integer is
    // undefined, so the range is checked on the double first.
    const double asDouble = status->get<double>();
    const bool whole = status->is_number_integer() ||
                       (std::isfinite(asDouble) && std::trunc(asDouble) == asDouble && std::fabs(asDouble) < 9.0e18);
    auto value = whole ? basketSessionStatusFromWire(*integer(json, "status")) : std::nullopt;
    if (!value) throw JsonReadError("status: unknown basket status " + status->dump());
    out.status = value;
  }
  return out;
}

Json BasketResult::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["currencyCode"] = orNull(currencyCode);
  out["items"] = orNullRecords(items);
  out["summary"] = orNullRecord(summary);
  out["basketDiscount"] = orNullRecord(basketDiscount);
  out["hasBasketDiscount"] = hasBasketDiscount;
  out["correlationId"] = orNull(correlationId);
  out["customer"] = orNullRecord(customer);
  out["note"] = orNull(note);
  out["status"] = status ? Json(wireValue(*status)) : Json(nullptr);
  return out;
}

QString BasketResult::toString() const {
  return TextForm("BasketResult")
      .field("id", id)
      .field("currencyCode", currencyCode)
      .field("items", items)
      .field("summary", summary)
      .field("basketDiscount", basketDiscount)
      .field("hasBasketDiscount", hasBasketDiscount)
      .field("correlationId", correlationId)
      .field("customer", customer)
      .field("note", note)
      .field("status", status)
      .str();
}

// ---------------------------------------------------------------- BasketResponse

BasketResponse BasketResponse::fromJson(const Json& json) { return readReply<BasketResponse>(json, "BasketResponse"); }

Json BasketResponse::toJson() const { return replyJson(*this); }

QString BasketResponse::toString() const { return replyTextForm("BasketResponse", *this); }

BasketResponse BasketResponse::acceptedByHub() {
  BasketMeta meta;
  meta.statusCode = 200;
  return BasketResponse{std::nullopt, meta};
}

}  // namespace oklavo
