#include "feature/sales/model/product_detail_models.h"

#include "core/model/basket_json.h"
#include "core/model/wire_values.h"

namespace oklavo {

using namespace basketjson;

namespace {
template <typename T>
ReadOnlyList<T> listOrEmpty(const Json& json, const char* key) {
  return records<T>(json, key, &T::fromJson).value_or(ReadOnlyList<T>{});
}
}  // namespace

ProductDetailTaxRate ProductDetailTaxRate::fromJson(const Json& json) {
  jsonread::requireObject(json, "ProductDetailTaxRate");
  return {text(json, "id"), integer(json, "value")};
}
Json ProductDetailTaxRate::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["value"] = orNull(value);
  return out;
}
QString ProductDetailTaxRate::toString() const {
  return TextForm("ProductDetailTaxRate").field("id", id).field("value", value).str();
}

ProductDetailUnit ProductDetailUnit::fromJson(const Json& json) {
  jsonread::requireObject(json, "ProductDetailUnit");
  return {text(json, "id"), text(json, "value")};
}
Json ProductDetailUnit::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["value"] = orNull(value);
  return out;
}
QString ProductDetailUnit::toString() const {
  return TextForm("ProductDetailUnit").field("id", id).field("value", value).str();
}

ProductDetailCategory ProductDetailCategory::fromJson(const Json& json) {
  jsonread::requireObject(json, "ProductDetailCategory");
  return {text(json, "id"), text(json, "name"), text(json, "iconUrl")};
}
Json ProductDetailCategory::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["name"] = orNull(name);
  out["iconUrl"] = orNull(iconUrl);
  return out;
}
QString ProductDetailCategory::toString() const {
  return TextForm("ProductDetailCategory").field("id", id).field("name", name).field("iconUrl", iconUrl).str();
}

ProductDetailTag ProductDetailTag::fromJson(const Json& json) {
  jsonread::requireObject(json, "ProductDetailTag");
  return {text(json, "id"), text(json, "name"), text(json, "color")};
}
Json ProductDetailTag::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["name"] = orNull(name);
  out["color"] = orNull(color);
  return out;
}
QString ProductDetailTag::toString() const {
  return TextForm("ProductDetailTag").field("id", id).field("name", name).field("color", color).str();
}

ProductDetailLink ProductDetailLink::fromJson(const Json& json) {
  jsonread::requireObject(json, "ProductDetailLink");
  return {text(json, "url"), text(json, "name")};
}
Json ProductDetailLink::toJson() const {
  Json out = Json::object();
  out["url"] = orNull(url);
  out["name"] = orNull(name);
  return out;
}
QString ProductDetailImage::toString() const {
  return TextForm("ProductDetailImage").field("url", url).field("name", name).str();
}
QString ProductDetailFile::toString() const {
  return TextForm("ProductDetailFile").field("url", url).field("name", name).str();
}

ProductDetailItem ProductDetailItem::fromJson(const Json& json) {
  jsonread::requireObject(json, "ProductDetailItem");
  ProductDetailItem out;
  out.id = text(json, "id");
  out.name = text(json, "name");
  out.description = text(json, "description");
  out.stockCode = text(json, "stockCode");
  out.imei = text(json, "imei");
  out.serialNumber = text(json, "serialNumber");
  out.purchaseVatRate = record<ProductDetailTaxRate>(json, "purchaseVatRate", &ProductDetailTaxRate::fromJson);
  out.salesVatRate = record<ProductDetailTaxRate>(json, "salesVatRate", &ProductDetailTaxRate::fromJson);
  out.categories = listOrEmpty<ProductDetailCategory>(json, "categories");
  out.tags = listOrEmpty<ProductDetailTag>(json, "tags");
  out.unit = record<ProductDetailUnit>(json, "unit", &ProductDetailUnit::fromJson);
  out.images = listOrEmpty<ProductDetailImage>(json, "images");
  out.files = listOrEmpty<ProductDetailFile>(json, "files");
  out.status = integer(json, "status");
  out.stockQuantity = integer(json, "stockQuantity");
  out.minStockLevel = integer(json, "minStockLevel");
  out.barcodes = texts(json, "barcodes");
  out.isSoldOut = boolean(json, "isSoldOut");
  out.isFavorite = boolean(json, "isFavorite");
  out.purchasePrice = number(json, "purchasePrice");
  out.purchasePriceExcludingTax = number(json, "purchasePriceExcludingTax");
  out.salesPrice = amount(json, "salesPrice");
  out.salesPriceExcludingTax = number(json, "salesPriceExcludingTax");
  return out;
}

Json ProductDetailItem::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["name"] = orNull(name);
  out["description"] = orNull(description);
  out["stockCode"] = orNull(stockCode);
  out["imei"] = orNull(imei);
  out["serialNumber"] = orNull(serialNumber);
  out["purchaseVatRate"] = orNullRecord(purchaseVatRate);
  out["salesVatRate"] = orNullRecord(salesVatRate);
  out["categories"] = recordList(categories);
  out["tags"] = recordList(tags);
  out["unit"] = orNullRecord(unit);
  out["images"] = recordList(images);
  out["files"] = recordList(files);
  out["status"] = orNull(status);
  out["stockQuantity"] = orNull(stockQuantity);
  out["minStockLevel"] = orNull(minStockLevel);
  out["barcodes"] = barcodes ? textList(*barcodes) : Json(nullptr);
  out["isSoldOut"] = orNull(isSoldOut);
  out["isFavorite"] = orNull(isFavorite);
  out["purchasePrice"] = orNull(purchasePrice);
  out["purchasePriceExcludingTax"] = orNull(purchasePriceExcludingTax);
  out["salesPrice"] = orNull(salesPrice);
  out["salesPriceExcludingTax"] = orNull(salesPriceExcludingTax);
  return out;
}

QString ProductDetailItem::toString() const {
  return TextForm("ProductDetailItem")
      .field("id", id)
      .field("name", name)
      .field("description", description)
      .field("stockCode", stockCode)
      .field("imei", imei)
      .field("serialNumber", serialNumber)
      .field("purchaseVatRate", purchaseVatRate)
      .field("salesVatRate", salesVatRate)
      .field("categories", categories)
      .field("tags", tags)
      .field("unit", unit)
      .field("images", images)
      .field("files", files)
      .field("status", status)
      .field("stockQuantity", stockQuantity)
      .field("minStockLevel", minStockLevel)
      .field("barcodes", barcodes)
      .field("isSoldOut", isSoldOut)
      .field("isFavorite", isFavorite)
      .field("purchasePrice", purchasePrice)
      .field("purchasePriceExcludingTax", purchasePriceExcludingTax)
      .field("salesPrice", salesPrice)
      .field("salesPriceExcludingTax", salesPriceExcludingTax)
      .str();
}

ProductDetailResult ProductDetailResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "ProductDetailResult");
  ProductDetailResult out;
  out.detail = record<ProductDetailItem>(json, "detail", &ProductDetailItem::fromJson);
  if (const Json* items = present(json, "items")) {
    if (!items->is_array()) throw JsonReadError(std::string("items: expected list, got ") + items->type_name());
    out.items.assign(items->begin(), items->end());
  }
  out.totalCount = integer(json, "totalCount");
  out.totalPageCount = integer(json, "totalPageCount");
  out.currentPage = integer(json, "currentPage");
  if (const Json* filters = present(json, "filters")) out.filters = *filters;
  return out;
}

Json ProductDetailResult::toJson() const {
  Json out = Json::object();
  out["detail"] = orNullRecord(detail);
  out["items"] = Json(items);
  out["totalCount"] = orNull(totalCount);
  out["totalPageCount"] = orNull(totalPageCount);
  out["currentPage"] = orNull(currentPage);
  out["filters"] = filters ? *filters : Json(nullptr);
  return out;
}

QString ProductDetailResult::toString() const {
  return TextForm("ProductDetailResult")
      .field("detail", detail)
      .field("items", items)
      .field("totalCount", totalCount)
      .field("totalPageCount", totalPageCount)
      .field("currentPage", currentPage)
      .field("filters", filters)
      .str();
}

ToggleFavoriteResponse ToggleFavoriteResponse::fromJson(const Json& json) {
  jsonread::requireObject(json, "ToggleFavoriteResponse");
  auto success = json.find("success");
  if (success != json.end() && success->is_boolean()) return {success->get<bool>(), text(json, "message")};
  const Json* meta = jsonread::optObject(json, {"Meta", "meta"}, "ToggleFavoriteResponse.meta");
  if (!meta) return {false, std::nullopt};
  ToggleFavoriteResponse out;
  const Json* status = jsonread::firstPresent(*meta, {"StatusCode", "statusCode"});
  if (status && !status->is_number()) throw JsonReadError("StatusCode: expected number");
  out.success = status && status->is_number_integer() && status->get<qint64>() == 200;
  if (const Json* messages = jsonread::firstPresent(*meta, {"Messages", "messages"})) {
    if (!messages->is_array()) throw JsonReadError("Messages: expected list");
    if (!messages->empty() && messages->front().is_object()) {
      out.message = jsonread::optText(messages->front(), {"Message", "message"});
    }
  }
  return out;
}

QString ToggleFavoriteResponse::toString() const {
  return TextForm("ToggleFavoriteResponse").field("success", success).field("message", message).str();
}

}  // namespace oklavo
