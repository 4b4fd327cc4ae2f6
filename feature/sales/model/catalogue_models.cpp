#include "feature/sales/model/catalogue_models.h"

#include "core/model/basket_json.h"
#include "core/model/wire_values.h"
#include "core/utils/full_image_url.h"
#include "l10n/sales_texts_tr.h"

namespace oklavo {

using namespace basketjson;

namespace {
const Json* at(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}
}  // namespace

// ---------------------------------------------------------------- lenient

std::optional<QString> catalogue_lenient::text(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_string()) return QString::fromStdString(value->get<std::string>());
  if (value->is_object()) {
    auto oid = value->find("$oid");
    if (oid != value->end()) return text(&*oid);
  }
  return jsonread::textForm(*value);
}

std::optional<bool> catalogue_lenient::flag(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_string()) {
    const QString t = QString::fromStdString(value->get<std::string>());
    return t.toLower() == QLatin1String("true") || t == QLatin1String("1");
  }
  if (value->is_number_integer()) return value->get<qint64>() == 1;
  return std::nullopt;
}

// ---------------------------------------------------------------- category

ProductCategory ProductCategory::fromJson(const Json& json) {
  jsonread::requireObject(json, "ProductCategory");
  try {
    return ProductCategory{basketjson::text(json, "id"), basketjson::text(json, "name"), boolean(json, "isActive"),
                           basketjson::text(json, "icon"), boolean(json, "isSelected")};
  } catch (const JsonReadError&) {
    return ProductCategory{catalogue_lenient::text(at(json, "id")), catalogue_lenient::text(at(json, "name")),
                           catalogue_lenient::flag(at(json, "isActive")), catalogue_lenient::text(at(json, "icon")),
                           catalogue_lenient::flag(at(json, "isSelected"))};
  }
}

Json ProductCategory::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["name"] = orNull(name);
  out["isActive"] = orNull(isActive);
  out["icon"] = orNull(icon);
  out["isSelected"] = orNull(isSelected);
  return out;
}

QString ProductCategory::toString() const {
  return TextForm("ProductCategory")
      .field("id", id)
      .field("name", name)
      .field("isActive", isActive)
      .field("icon", icon)
      .field("isSelected", isSelected)
      .str();
}

std::optional<QString> ProductCategory::fullIconUrl() const {
  if (!icon) return std::nullopt;
  if (icon->startsWith(QLatin1String("http"))) return *icon;
  return FullImageUrl::baseUrl() + *icon;
}

// ---------------------------------------------------------------- listing

ProductListResult ProductListResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "ProductListResult");
  ProductListResult out;
  out.categories = records<ProductCategory>(json, "categories", &ProductCategory::fromJson);
  out.products = records<Product>(json, "products", &Product::fromJson);
  out.totalCount = integer(json, "totalCount");
  out.currentPage = integer(json, "currentPage");
  out.pageSize = integer(json, "pageSize");
  out.hasNextPage = boolean(json, "hasNextPage");
  return out;
}

Json ProductListResult::toJson() const {
  Json out = Json::object();
  out["categories"] = orNullRecords(categories);
  out["products"] = orNullRecords(products);
  out["totalCount"] = orNull(totalCount);
  out["currentPage"] = orNull(currentPage);
  out["pageSize"] = orNull(pageSize);
  out["hasNextPage"] = orNull(hasNextPage);
  return out;
}

QString ProductListResult::toString() const {
  return TextForm("ProductListResult")
      .field("categories", categories)
      .field("products", products)
      .field("totalCount", totalCount)
      .field("currentPage", currentPage)
      .field("pageSize", pageSize)
      .field("hasNextPage", hasNextPage)
      .str();
}

// ---------------------------------------------------------------- search

ProductSearchItem ProductSearchItem::fromJson(const Json& json) {
  jsonread::requireObject(json, "ProductSearchItem");
  ProductSearchItem out;
  out.id = basketjson::text(json, "id");
  out.name = basketjson::text(json, "name");
  out.stockCode = basketjson::text(json, "stockCode");
  out.barcode = basketjson::text(json, "barcode");
  out.stockQuantity = integer(json, "stockQuantity");
  out.purchasePrice = number(json, "purchasePrice");
  out.salesPrice = amount(json, "salesPrice");
  out.purchaseTaxRate = integer(json, "purchaseTaxRate");
  out.salesTaxRate = integer(json, "salesTaxRate");
  out.description = basketjson::text(json, "description");
  out.unitName = basketjson::text(json, "unitName");
  out.categoryIds = texts(json, "categoryIds").value_or(ReadOnlyList<QString>{});
  out.images = records<ProductImage>(json, "images", &ProductImage::fromJson).value_or(ReadOnlyList<ProductImage>{});
  out.isFavorite = boolean(json, "isFavorite");
  out.requiresStockControl = boolean(json, "requiresStockControl");
  return out;
}

Json ProductSearchItem::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["name"] = orNull(name);
  out["stockCode"] = orNull(stockCode);
  out["barcode"] = orNull(barcode);
  out["stockQuantity"] = orNull(stockQuantity);
  out["purchasePrice"] = orNull(purchasePrice);
  out["salesPrice"] = orNull(salesPrice);
  out["purchaseTaxRate"] = orNull(purchaseTaxRate);
  out["salesTaxRate"] = orNull(salesTaxRate);
  out["description"] = orNull(description);
  out["unitName"] = orNull(unitName);
  out["categoryIds"] = textList(categoryIds);
  out["images"] = recordList(images);
  out["isFavorite"] = orNull(isFavorite);
  out["requiresStockControl"] = orNull(requiresStockControl);
  return out;
}

QString ProductSearchItem::toString() const {
  return TextForm("ProductSearchItem")
      .field("id", id)
      .field("name", name)
      .field("stockCode", stockCode)
      .field("barcode", barcode)
      .field("stockQuantity", stockQuantity)
      .field("purchasePrice", purchasePrice)
      .field("salesPrice", salesPrice)
      .field("purchaseTaxRate", purchaseTaxRate)
      .field("salesTaxRate", salesTaxRate)
      .field("description", description)
      .field("unitName", unitName)
      .field("categoryIds", categoryIds)
      .field("images", images)
      .field("isFavorite", isFavorite)
      .field("requiresStockControl", requiresStockControl)
      .str();
}

Product ProductSearchItem::toProduct() const {
  Product p;
  p.id = id.value_or(QString());
  p.name = name ? *name : sales_texts::unnamedProduct();
  p.salesPrice = salesPrice.value_or(0.0);
  p.stockQuantity = stockQuantity.value_or(0);
  const QString unit = unitName ? *unitName : sales_texts::defaultUnit();
  p.unitName = unit;
  p.unitShortName = unit;
  p.image = images.empty() ? QString() : images.front().url.value_or(QString());
  p.description = description;
  p.isFavorite = isFavorite;
  p.requiresStockControl = requiresStockControl;
  return p;
}

ProductSearchResult ProductSearchResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "ProductSearchResult");
  return ProductSearchResult{
      records<ProductSearchItem>(json, "products", &ProductSearchItem::fromJson).value_or(ReadOnlyList<ProductSearchItem>{})};
}

Json ProductSearchResult::toJson() const {
  Json out = Json::object();
  out["products"] = recordList(products);
  return out;
}

QString ProductSearchResult::toString() const {
  return TextForm("ProductSearchResult").field("products", products).str();
}

}  // namespace oklavo
