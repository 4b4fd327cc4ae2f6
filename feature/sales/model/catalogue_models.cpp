/*
 * Converts the catalogue records to and from JSON by means of constant field tables, which tie
 * each JSON key to a member. The fromJson, toJson and toString methods hand over to these tables,
 * so one table entry serves reading, writing and the text form. Categories have a second table
 * whose converters accept other JSON kinds; it is used only after the strict one has failed.
 * Search hits can also be turned into catalogue products, with defaults for what they lack.
 */
#include "feature/sales/model/catalogue_models.h"

#include "core/model/wire_fields.h"
#include "core/utils/full_image_url.h"
#include "l10n/sales_texts_tr.h"

namespace oklavo {

using namespace basketjson;

namespace {
// A missing key and an explicit null both become nullptr, which the lenient converters turn into
// none.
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
    // The inner value takes the same path again, so {"$oid": null} gives none and a number inside
    // becomes its text. An object without "$oid" falls through to the general text form.
    if (oid != value->end()) return text(&*oid);
  }
  return jsonread::textForm(*value);
}

std::optional<bool> catalogue_lenient::flag(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_boolean()) return value->get<bool>();
  if (value->is_string()) {
    const QString t = QString::fromStdString(value->get<std::string>());
    // Only "true" ignores case. The text is not trimmed, so " 1" with a leading blank is false, as
    // is any other text.
    return t.toLower() == QLatin1String("true") || t == QLatin1String("1");
  }
  // Only numbers stored as integers count: 1 is true and 2 is false, but 1.0 is a floating-point
  // value and gives none.
  if (value->is_number_integer()) return value->get<qint64>() == 1;
  return std::nullopt;
}

// ---------------------------------------------------------------- tables

namespace {

using wire::field;

// Replaces only the reading step; whatever else the table needs from the converter is inherited
// from wire::Text.
struct LenientText : wire::Text {
  std::optional<QString> read(const Json& o, const char* k) const { return catalogue_lenient::text(at(o, k)); }
};
struct LenientFlag : wire::Boolean {
  std::optional<bool> read(const Json& o, const char* k) const { return catalogue_lenient::flag(at(o, k)); }
};

// The strict table, tried first when reading and the only one used for writing and for the text
// form. A new member needs an entry here and in the lenient table below; otherwise the fallback
// would leave it unset.
constexpr auto kCategory = wire::model<ProductCategory>(
    "ProductCategory", field("id", &ProductCategory::id), field("name", &ProductCategory::name, wire::name),
    field("isActive", &ProductCategory::isActive), field("icon", &ProductCategory::icon),
    field("isSelected", &ProductCategory::isSelected));

// What a category that fails the strict reader is read by instead.
constexpr auto kLenientCategory = wire::model<ProductCategory>(
    "ProductCategory", field("id", &ProductCategory::id, LenientText{}),
    field("name", &ProductCategory::name, wire::Shown<LenientText>{}), field("isActive", &ProductCategory::isActive, LenientFlag{}),
    field("icon", &ProductCategory::icon, LenientText{}),
    field("isSelected", &ProductCategory::isSelected, LenientFlag{}));

constexpr auto kListResult = wire::model<ProductListResult>(
    "ProductListResult", field("categories", &ProductListResult::categories),
    field("products", &ProductListResult::products), field("totalCount", &ProductListResult::totalCount),
    field("currentPage", &ProductListResult::currentPage), field("pageSize", &ProductListResult::pageSize),
    field("hasNextPage", &ProductListResult::hasNextPage));

// Each key is named once for both directions, so changing one here changes what is read and what
// is written.
constexpr auto kSearchItem = wire::model<ProductSearchItem>(
    "ProductSearchItem", field("id", &ProductSearchItem::id), field("name", &ProductSearchItem::name, wire::name),
    field("stockCode", &ProductSearchItem::stockCode), field("barcode", &ProductSearchItem::barcode),
    field("stockQuantity", &ProductSearchItem::stockQuantity),
    field("purchasePrice", &ProductSearchItem::purchasePrice),
    field("salesPrice", &ProductSearchItem::salesPrice, wire::amount),
    field("purchaseTaxRate", &ProductSearchItem::purchaseTaxRate),
    field("salesTaxRate", &ProductSearchItem::salesTaxRate), field("description", &ProductSearchItem::description, wire::name),
    field("unitName", &ProductSearchItem::unitName, wire::name), field("categoryIds", &ProductSearchItem::categoryIds),
    field("images", &ProductSearchItem::images), field("isFavorite", &ProductSearchItem::isFavorite),
    field("requiresStockControl", &ProductSearchItem::requiresStockControl));

constexpr auto kSearchResult =
    wire::model<ProductSearchResult>("ProductSearchResult", field("products", &ProductSearchResult::products));

}  // namespace

// ---------------------------------------------------------------- category

ProductCategory ProductCategory::fromJson(const Json& json) {
  // Stands outside the try, so a failure here reaches the caller instead of the lenient table.
  jsonread::requireObject(json, "ProductCategory");
  try {
    return kCategory.read(json);
  } catch (const JsonReadError&) {
    // The whole record is read again, not just the field that failed: if isActive arrives as "1",
    // id, name and icon also go through the lenient converters. Only JsonReadError leads here;
    // other exceptions pass through.
    return kLenientCategory.read(json);
  }
}
// A category that was read leniently is written in the strict form: an isActive that came as "1"
// goes out as a boolean.
Json ProductCategory::toJson() const { return kCategory.write(*this); }
QString ProductCategory::toString() const { return kCategory.textForm(*this); }

std::optional<QString> ProductCategory::fullIconUrl() const {
  if (!icon) return std::nullopt;
  // The prefix test is case-sensitive and also covers "https". Anything else is appended to the
  // base URL as it stands, with no slash added between them.
  if (icon->startsWith(QLatin1String("http"))) return *icon;
  return FullImageUrl::baseUrl() + *icon;
}

// ---------------------------------------------------------------- listing

ProductListResult ProductListResult::fromJson(const Json& json) { return kListResult.read(json); }
Json ProductListResult::toJson() const { return kListResult.write(*this); }
QString ProductListResult::toString() const { return kListResult.textForm(*this); }

// ---------------------------------------------------------------- search

ProductSearchItem ProductSearchItem::fromJson(const Json& json) { return kSearchItem.read(json); }
Json ProductSearchItem::toJson() const { return kSearchItem.write(*this); }
QString ProductSearchItem::toString() const { return kSearchItem.textForm(*this); }

Product ProductSearchItem::toProduct() const {
  Product p;
  p.id = id.value_or(QString());
  // Only an absent name gets the placeholder; an empty one stays empty. The same holds for the
  // unit below.
  p.name = name ? *name : sales_texts::unnamedProduct();
  p.salesPrice = salesPrice.value_or(0.0);
  p.stockQuantity = stockQuantity.value_or(0);
  // The hit carries a single unit text, so it serves as both the long and the short unit name.
  const QString unit = unitName ? *unitName : sales_texts::defaultUnit();
  p.unitName = unit;
  p.unitShortName = unit;
  // Only the first image counts. If it has no URL the product's image is empty, even when a later
  // one has a URL.
  p.image = images.empty() ? QString() : images.front().url.value_or(QString());
  p.description = description;
  p.isFavorite = isFavorite;
  p.requiresStockControl = requiresStockControl;
  return p;
}

ProductSearchResult ProductSearchResult::fromJson(const Json& json) { return kSearchResult.read(json); }
Json ProductSearchResult::toJson() const { return kSearchResult.write(*this); }
QString ProductSearchResult::toString() const { return kSearchResult.textForm(*this); }

}  // namespace oklavo
