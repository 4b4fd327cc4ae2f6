#include "core/model/tax_info.h"

#include <nlohmann/json.hpp>

#include "core/model/text_form.h"

namespace oklavo {

TaxInfo TaxInfo::fromJson(const Json& json) {
  jsonread::requireObject(json, "TaxInfo");
  TaxInfo out;
  out.number = jsonread::optText(json, {"number"});
  out.type = jsonread::optTruncatedInt(json, {"type"});
  out.taxOffice = jsonread::optText(json, {"taxOffice"});
  return out;
}

Json TaxInfo::toJson() const {
  Json out = Json::object();
  out["number"] = jsonwrite::orNull(number);
  if (type) out["type"] = *type;
  out["taxOffice"] = jsonwrite::orNull(taxOffice);
  return out;
}

QString TaxInfo::toString() const {
  return QStringLiteral("TaxInfo(number: %1, type: %2, taxOffice: %3)")
      .arg(textForm(number), textForm(type), textForm(taxOffice));
}

}  // namespace oklavo
