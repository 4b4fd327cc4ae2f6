#include "core/customer/customer_model.h"

#include <nlohmann/json.hpp>

namespace oklavo {

CustomerModel CustomerModel::fromJson(const Json& json) {
  jsonread::requireObject(json, "CustomerModel");
  CustomerModel out;
  out.id = jsonread::optText(json, {"id"});
  out.name = jsonread::optText(json, {"name"});
  if (const Json* tax = jsonread::optObject(json, {"taxInfo"}, "TaxInfo")) out.taxInfo = TaxInfo::fromJson(*tax);
  return out;
}

Json CustomerModel::toJson() const {
  Json out = Json::object();
  out["id"] = jsonwrite::orNull(id);
  out["name"] = jsonwrite::orNull(name);
  out["taxInfo"] = taxInfo ? taxInfo->toJson() : Json(nullptr);
  return out;
}

}  // namespace oklavo
