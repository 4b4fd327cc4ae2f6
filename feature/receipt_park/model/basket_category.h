#pragma once
// Categories of parked receipts, as the back-end keeps them per business:
// the list answer's result {categories: [{id, name}]} and the creation body
// {name}. Strict reading: a text field must hold a JSON string (or null), the
// list only objects.

#include <QString>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"

namespace oklavo {

struct BasketCategory {
  std::optional<QString> id;
  std::optional<QString> name;

  static BasketCategory fromJson(const Json& json);
  // {id, name}, null for an absent field.
  Json toJson() const;
  QString toString() const;
  bool operator==(const BasketCategory&) const = default;
};

struct BasketCategoryListResult {
  std::optional<ReadOnlyList<BasketCategory>> categories;

  static BasketCategoryListResult fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  bool operator==(const BasketCategoryListResult&) const = default;
};

struct BasketCategoryRequest {
  std::optional<QString> name;

  Json toJson() const;
  QString toString() const;
  bool operator==(const BasketCategoryRequest&) const = default;
};

}  // namespace oklavo
