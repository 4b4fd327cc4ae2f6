#include "core/customer/customer_model.h"

#include <nlohmann/json.hpp>

#include "core/model/wire_values.h"

namespace oklavo {

CustomerModel CustomerModel::fromJson(const Json& json) {
  jsonread::requireObject(json, "CustomerModel");
  CustomerModel out;
  out.id = jsonread::optText(json, {"id"});
  out.name = jsonread::optName(json, {"name"});
  if (const Json* tax = jsonread::optObject(json, {"taxInfo"}, "TaxInfo")) out.taxInfo = TaxInfo::fromJson(*tax);
  out.commercialTitle = jsonread::optName(json, {"commercialTitle"});
  if (const Json* balance = jsonread::optObject(json, {"balance"}, "CustomerBalance")) {
    out.balance = CustomerBalance{jsonread::optNumber(*balance, {"value"}),
                                  jsonread::optText(*balance, {"formattedValue"})};
  }
  return out;
}

Json CustomerModel::toJson() const {
  Json out = Json::object();
  out["id"] = jsonwrite::orNull(id);
  out["name"] = jsonwrite::orNull(name);
  out["taxInfo"] = taxInfo ? taxInfo->toJson() : Json(nullptr);
  if (commercialTitle) out["commercialTitle"] = jsonwrite::orNull(commercialTitle);
  if (balance) {
    Json b = Json::object();
    b["value"] = balance->value ? Json(*balance->value) : Json(nullptr);
    b["formattedValue"] = jsonwrite::orNull(balance->formattedValue);
    out["balance"] = std::move(b);
  }
  return out;
}

}  // namespace oklavo
