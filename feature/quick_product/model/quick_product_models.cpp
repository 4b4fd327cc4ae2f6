#include "feature/quick_product/model/quick_product_models.h"

#include "core/model/wire_fields.h"

namespace oklavo {

using namespace basketjson;

namespace {

using wire::field;

constexpr auto kPricing = wire::model<ProductPricing>(
    "ProductPricing", field("SalesPriceExcludingTax", &ProductPricing::salesPriceExcludingTax),
    field("PurchasePriceExcludingTax", &ProductPricing::purchasePriceExcludingTax));
constexpr auto kResult = wire::model<QuickProductResult>(
    "QuickProductResult", field("id", &QuickProductResult::id),
    field("name", &QuickProductResult::name),
    field("salesPriceExcludingTax", &QuickProductResult::salesPriceExcludingTax),
    field("salesPriceIncludingTax", &QuickProductResult::salesPriceIncludingTax),
    field("salesVatId", &QuickProductResult::salesVatId),
    field("salesVatRate", &QuickProductResult::salesVatRate));

}  // namespace

Json ProductPricing::toJson() const { return kPricing.write(*this); }

Json QuickProductRequest::toJson() const {
  Json out = Json::object();
  auto texts = [](const QStringList& list) {
    Json a = Json::array();
    for (const QString& t : list) a.push_back(str(t));
    return a;
  };
  out["Name"] = str(name);
  out["SalesVatId"] = str(salesVatId);
  out["Pricings"] = recordList(pricings);
  out["Description"] = nullptr;
  out["Imei"] = nullptr;
  out["StockCode"] = nullptr;
  out["SerialNumber"] = nullptr;
  out["ExpiryDate"] = nullptr;
  out["PurchaseVatId"] = str(purchaseVatId);
  out["TagIds"] = Json::array();
  out["CategoryIds"] = Json::array();
  out["Images"] = Json::array();
  out["UnitIds"] = texts(unitIds);
  out["Files"] = Json::array();
  out["StockQuantity"] = std::int64_t(stockQuantity);
  out["MinStockLevel"] = std::int64_t(minStockLevel);
  if (barcodes) out["Barcodes"] = texts(*barcodes);
  return out;
}

QuickProductResult QuickProductResult::fromJson(const Json& json) { return kResult.read(json); }
Json QuickProductResult::toJson() const { return kResult.write(*this); }
QString QuickProductResult::toString() const { return kResult.textForm(*this); }

Json QuickProductMessage::toJson() const {
  Json out = Json::object();
  out["type"] = orNull(type);
  out["message"] = orNull(message);
  return out;
}
QString QuickProductMessage::toString() const {
  return TextForm("QuickProductMessage").field("type", type).field("message", message).str();
}

Json QuickProductMeta::toJson() const {
  Json out = Json::object();
  out["responseDateTime"] = orNull(responseDateTime);
  out["elapsedTime"] = orNull(elapsedTime);
  out["statusCode"] = statusCode;
  out["messages"] = recordList(messages);
  return out;
}
QString QuickProductMeta::toString() const {
  return TextForm("QuickProductMeta")
      .field("responseDateTime", responseDateTime)
      .field("elapsedTime", elapsedTime)
      .field("statusCode", statusCode)
      .field("messages", messages)
      .str();
}

Json QuickProductResponse::toJson() const {
  Json out = Json::object();
  out["meta"] = meta.toJson();
  out["result"] = orNullRecord(result);
  return out;
}
QString QuickProductResponse::toString() const {
  return TextForm("QuickProductResponse").field("meta", meta).field("result", result).str();
}

}  // namespace oklavo
