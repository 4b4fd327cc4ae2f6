#include "feature/receipt_park/model/basket_category.h"

#include <nlohmann/json.hpp>

#include "core/model/text_form.h"

namespace oklavo {

BasketCategory BasketCategory::fromJson(const Json& json) {
  jsonread::requireObject(json, "BasketCategory");
  return BasketCategory{jsonread::optText(json, {"id"}), jsonread::optText(json, {"name"})};
}

Json BasketCategory::toJson() const {
  Json out = Json::object();
  out["id"] = jsonwrite::orNull(id);
  out["name"] = jsonwrite::orNull(name);
  return out;
}

QString BasketCategory::toString() const {
  return RecordTextForm("BasketCategory").field("id", id).field("name", name).str();
}

BasketCategoryListResult BasketCategoryListResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "BasketCategoryListResult");
  BasketCategoryListResult out;
  auto it = json.find("categories");
  if (it == json.end() || it->is_null()) return out;
  if (!it->is_array()) throw JsonReadError("BasketCategoryListResult: categories is not a list");
  std::vector<BasketCategory> categories;
  for (const Json& element : *it) categories.push_back(BasketCategory::fromJson(element));
  out.categories = ReadOnlyList<BasketCategory>(std::move(categories));
  return out;
}

Json BasketCategoryListResult::toJson() const {
  Json out = Json::object();
  if (!categories) {
    out["categories"] = nullptr;
    return out;
  }
  Json list = Json::array();
  for (const BasketCategory& category : *categories) list.push_back(category.toJson());
  out["categories"] = std::move(list);
  return out;
}

QString BasketCategoryListResult::toString() const {
  return RecordTextForm("BasketCategoryListResult").field("categories", categories).str();
}

Json BasketCategoryRequest::toJson() const {
  Json out = Json::object();
  out["name"] = jsonwrite::orNull(name);
  return out;
}

QString BasketCategoryRequest::toString() const {
  return RecordTextForm("BasketCategoryRequest").field("name", name).str();
}

}  // namespace oklavo
