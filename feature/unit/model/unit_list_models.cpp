#include "feature/unit/model/unit_list_models.h"

#include "core/model/basket_json.h"

namespace oklavo {

using namespace basketjson;

UnitItem UnitItem::fromJson(const Json& json) {
  jsonread::requireObject(json, "UnitItem");
  return {jsonread::requiredText(json, "id"), jsonread::requiredText(json, "name")};
}
Json UnitItem::toJson() const {
  Json out = Json::object();
  out["id"] = str(id);
  out["name"] = str(name);
  return out;
}
QString UnitItem::toString() const { return TextForm("UnitItem").field("id", id).field("name", name).str(); }

UnitListResult UnitListResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "UnitListResult");
  return {records<UnitItem>(json, "units", &UnitItem::fromJson)};
}
Json UnitListResult::toJson() const {
  Json out = Json::object();
  out["units"] = orNullRecords(units);
  return out;
}
QString UnitListResult::toString() const { return TextForm("UnitListResult").field("units", units).str(); }

}  // namespace oklavo
