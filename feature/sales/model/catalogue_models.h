#pragma once
// The catalogue records as the back-end sends them: category tabs, a page of
// a category's products, and product search hits. Strict reading (camelCase
// keys, missing or null gives none, another JSON kind fails the whole read),
// except the category reader, which falls back to lenient conversions so one
// malformed tab never fails the listing.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/product.h"
#include "core/model/read_only_list.h"

namespace oklavo {

// One category tab. Deliberately without value equality: two reads of the
// same category are different values.
struct ProductCategory {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<bool> isActive;
  std::optional<QString> icon;
  std::optional<bool> isSelected;

  // Strict first; on any failure field by field with the lenient converters.
  static ProductCategory fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  // None without icon; an "http" path unchanged; else the image base URL
  // followed by the path (an empty icon gives the bare base URL).
  std::optional<QString> fullIconUrl() const;
};

namespace catalogue_lenient {
// none -> none; text unchanged; {"$oid": v} -> v as text; anything else its
// text form (numbers in their usual decimal notation).
std::optional<QString> text(const Json* value);
// none -> none; flag unchanged; text "true" (any case) or "1" -> true, other
// texts false; integer 1 -> true, other integers false; anything else none.
std::optional<bool> flag(const Json* value);
}  // namespace catalogue_lenient

struct ProductListResult {
  std::optional<ReadOnlyList<ProductCategory>> categories;
  std::optional<ReadOnlyList<Product>> products;
  std::optional<qint64> totalCount;
  std::optional<qint64> currentPage;
  std::optional<qint64> pageSize;
  std::optional<bool> hasNextPage;

  static ProductListResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct ProductSearchItem {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<QString> stockCode;
  std::optional<QString> barcode;
  std::optional<qint64> stockQuantity;
  std::optional<double> purchasePrice;
  std::optional<double> salesPrice;
  std::optional<qint64> purchaseTaxRate;
  std::optional<qint64> salesTaxRate;
  std::optional<QString> description;
  std::optional<QString> unitName;
  ReadOnlyList<QString> categoryIds;
  ReadOnlyList<ProductImage> images;
  std::optional<bool> isFavorite;
  std::optional<bool> requiresStockControl;

  static ProductSearchItem fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ProductSearchItem&) const = default;

  // The hit as a catalogue product ("İsimsiz Ürün", "adet", 0.0 and 0 where
  // the hit has nothing; stock code, barcode, purchase price, tax rates and
  // category ids are not carried over).
  Product toProduct() const;
};

struct ProductSearchResult {
  ReadOnlyList<ProductSearchItem> products;

  static ProductSearchResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ProductSearchResult&) const = default;
};

}  // namespace oklavo
