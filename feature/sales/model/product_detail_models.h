#pragma once
// The full detail of one catalogue product and the answer of the favourite
// toggle. Keys are camelCase only; missing and null read alike; a value of
// another JSON kind fails the whole reply.

#include <QString>
#include <optional>
#include <vector>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

struct ProductDetailTaxRate {
  std::optional<QString> id;
  std::optional<qint64> value;
  static ProductDetailTaxRate fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ProductDetailTaxRate&) const = default;
};

struct ProductDetailUnit {
  std::optional<QString> id;
  std::optional<QString> value;
  static ProductDetailUnit fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ProductDetailUnit&) const = default;
};

struct ProductDetailCategory {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<QString> iconUrl;
  static ProductDetailCategory fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ProductDetailCategory&) const = default;
};

struct ProductDetailTag {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<QString> color;
  static ProductDetailTag fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ProductDetailTag&) const = default;
};

// Images and files share one shape {url, name}.
struct ProductDetailLink {
  std::optional<QString> url;
  std::optional<QString> name;
  static ProductDetailLink fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ProductDetailLink&) const = default;
};
struct ProductDetailImage : ProductDetailLink {
  static ProductDetailImage fromJson(const Json& json) { return {ProductDetailLink::fromJson(json)}; }
  QString toString() const;
};
struct ProductDetailFile : ProductDetailLink {
  static ProductDetailFile fromJson(const Json& json) { return {ProductDetailLink::fromJson(json)}; }
  QString toString() const;
};

struct ProductDetailItem {
  std::optional<QString> id;
  std::optional<QString> name;
  std::optional<QString> description;
  std::optional<QString> stockCode;
  std::optional<QString> imei;
  std::optional<QString> serialNumber;
  std::optional<ProductDetailTaxRate> purchaseVatRate;
  std::optional<ProductDetailTaxRate> salesVatRate;
  ReadOnlyList<ProductDetailCategory> categories;
  ReadOnlyList<ProductDetailTag> tags;
  std::optional<ProductDetailUnit> unit;
  ReadOnlyList<ProductDetailImage> images;
  ReadOnlyList<ProductDetailFile> files;
  std::optional<qint64> status;
  std::optional<qint64> stockQuantity;
  std::optional<qint64> minStockLevel;
  // Stays none when the reply has no "barcodes".
  std::optional<ReadOnlyList<QString>> barcodes;
  std::optional<bool> isSoldOut;
  std::optional<bool> isFavorite;
  std::optional<double> purchasePrice;
  std::optional<double> purchasePriceExcludingTax;
  std::optional<double> salesPrice;
  std::optional<double> salesPriceExcludingTax;

  static ProductDetailItem fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ProductDetailItem&) const = default;
};

struct ProductDetailResult {
  std::optional<ProductDetailItem> detail;
  std::vector<Json> items;
  std::optional<qint64> totalCount;
  std::optional<qint64> totalPageCount;
  std::optional<qint64> currentPage;
  // Any JSON value, taken unchanged.
  std::optional<Json> filters;

  static ProductDetailResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ProductDetailResult&) const = default;
};

// Read from {"success": bool, "message"} or, without a boolean "success",
// from the envelope's meta (success exactly for the integer status 200).
struct ToggleFavoriteResponse {
  bool success = false;
  std::optional<QString> message;

  static ToggleFavoriteResponse fromJson(const Json& json);
  QString toString() const;
  bool operator==(const ToggleFavoriteResponse&) const = default;
};

}  // namespace oklavo
