#pragma once
// A catalogue product as the back-end sends it. Strict reading: camelCase
// keys, a missing key or null gives none (`images` an empty list), a value of
// another JSON kind fails the whole read; integers drop the fraction.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

struct ProductImage {
  std::optional<QString> url;
  std::optional<QString> name;

  static ProductImage fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const ProductImage&) const = default;
};

struct Product {
  std::optional<QString> id;
  std::optional<QString> name;
  // Unit sales price in lira.
  std::optional<double> salesPrice;
  std::optional<qint64> stockQuantity;
  std::optional<QString> unitName;
  std::optional<QString> unitShortName;
  std::optional<QString> image;
  ReadOnlyList<ProductImage> images;
  std::optional<QString> description;
  // True: not on sale; the basket refuses it.
  std::optional<bool> isSoldOut;
  std::optional<bool> isFavorite;
  std::optional<bool> requiresStockControl;

  static Product fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const Product&) const = default;

  // The main image's address: the first image's url (even when it has
  // none), else `image`; an empty path gives an empty text, an "http" path
  // is kept, any other is placed under the image store's base address.
  QString fullImageUrl() const;
};

}  // namespace oklavo
