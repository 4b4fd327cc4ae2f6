/*
 * Maps the quick product records to and from JSON. The reply records each have one constexpr table
 * that pairs keys with members, and their toJson, toString and, for the result, fromJson all go
 * through it, so the forms cannot drift apart. The request is written by hand instead, because it
 * has keys with no member behind them and one key that may be absent.
 */
#include "feature/quick_product/model/quick_product_models.h"

#include "core/model/wire_fields.h"

namespace oklavo {

using namespace basketjson;

namespace {

using wire::field;

// These keys are PascalCase because the pricing is part of the request body; the reply tables
// below use camelCase.
constexpr auto kPricing = wire::model<ProductPricing>(
    "ProductPricing", field("SalesPriceExcludingTax", &ProductPricing::salesPriceExcludingTax),
    field("PurchasePriceExcludingTax", &ProductPricing::purchasePriceExcludingTax));
// One entry here serves reading, writing and the text form. A new member of QuickProductResult
// needs an entry, or all three leave it out, while operator== compares it anyway.
constexpr auto kResult = wire::model<QuickProductResult>(
    "QuickProductResult", field("id", &QuickProductResult::id),
    field("name", &QuickProductResult::name, wire::name),
    field("salesPriceExcludingTax", &QuickProductResult::salesPriceExcludingTax),
    field("salesPriceIncludingTax", &QuickProductResult::salesPriceIncludingTax),
    field("salesVatId", &QuickProductResult::salesVatId),
    field("salesVatRate", &QuickProductResult::salesVatRate));
constexpr auto kMessage = wire::model<QuickProductMessage>(
    "QuickProductMessage", field("type", &QuickProductMessage::type), field("message", &QuickProductMessage::message));
// The messages member is a list of QuickProductMessage, so its elements have their own table,
// kMessage.
constexpr auto kMeta = wire::model<QuickProductMeta>(
    "QuickProductMeta", field("responseDateTime", &QuickProductMeta::responseDateTime),
    field("elapsedTime", &QuickProductMeta::elapsedTime), field("statusCode", &QuickProductMeta::statusCode),
    field("messages", &QuickProductMeta::messages));
constexpr auto kResponse = wire::model<QuickProductResponse>(
    "QuickProductResponse", field("meta", &QuickProductResponse::meta), field("result", &QuickProductResponse::result));

}  // namespace

Json ProductPricing::toJson() const { return kPricing.write(*this); }

// Three kinds of "nothing" are kept apart here: null for single values the form does not ask for,
// an empty array for lists it does not ask for, and no key at all for a missing barcode.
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
  // qint64 is long long, while std::int64_t can be plain long on some platforms; the cast settles
  // which integer type the JSON value is built from.
  out["StockQuantity"] = std::int64_t(stockQuantity);
  out["MinStockLevel"] = std::int64_t(minStockLevel);
  // Tests only whether the list is present. A present but empty list would still write the key, so
  // the caller must leave it unset when there is no barcode.
  if (barcodes) out["Barcodes"] = texts(*barcodes);
  return out;
}

QuickProductResult QuickProductResult::fromJson(const Json& json) { return kResult.read(json); }
Json QuickProductResult::toJson() const { return kResult.write(*this); }
QString QuickProductResult::toString() const { return kResult.textForm(*this); }

Json QuickProductMessage::toJson() const { return kMessage.write(*this); }
QString QuickProductMessage::toString() const { return kMessage.textForm(*this); }

Json QuickProductMeta::toJson() const { return kMeta.write(*this); }
QString QuickProductMeta::toString() const { return kMeta.textForm(*this); }

Json QuickProductResponse::toJson() const { return kResponse.write(*this); }
QString QuickProductResponse::toString() const { return kResponse.textForm(*this); }

}  // namespace oklavo
