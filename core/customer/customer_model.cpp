#include "core/customer/customer_model.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/model/text_form.h"

#include "core/model/wire_values.h"

namespace oklavo {

PartyType partyTypeFromCode(int code) {
  if (code < 0 || code > 3) {
    throw std::invalid_argument(
        ("PartyType: unsupported value " + std::to_string(code) + "; supported codes are 0, 1, 2 and 3").c_str());
  }
  return PartyType(code);
}

QString partyTypeName(PartyType type) {
  switch (type) {
    case PartyType::unknown: return QStringLiteral("PartyType.unknown");
    case PartyType::customer: return QStringLiteral("PartyType.customer");
    case PartyType::supplier: return QStringLiteral("PartyType.supplier");
    case PartyType::both: return QStringLiteral("PartyType.both");
  }
  return QStringLiteral("PartyType.unknown");
}

Json BalanceModel::toJson() const {
  Json b = Json::object();
  b["value"] = value ? Json(*value) : Json(nullptr);
  b["formattedValue"] = jsonwrite::orNull(formattedValue);
  return b;
}

QString BalanceModel::toString() const {
  return RecordTextForm("BalanceModel").field("value", value).field("formattedValue", formattedValue).str();
}

CustomerModel CustomerModel::fromJson(const Json& json) {
  jsonread::requireObject(json, "CustomerModel");
  CustomerModel out;
  out.id = jsonread::optText(json, {"id"});
  out.name = jsonread::optName(json, {"name"});
  if (const Json* balance = jsonread::optObject(json, {"balance"}, "BalanceModel")) {
    out.balance = BalanceModel{jsonread::optNumber(*balance, {"value"}), jsonread::optText(*balance, {"formattedValue"})};
  }
  out.commercialTitle = jsonread::optName(json, {"commercialTitle"});
  if (const Json* tax = jsonread::optObject(json, {"taxInfo"}, "TaxInfo")) out.taxInfo = TaxInfo::fromJson(*tax);
  if (const Json* phone = jsonread::optObject(json, {"phone"}, "Phone")) out.phone = Phone::fromJson(*phone);
  if (const std::optional<int> code = jsonread::optInt(json, {"partyType"})) out.partyType = partyTypeFromCode(*code);
  out.address = jsonread::optText(json, {"address"});
  out.email = jsonread::optText(json, {"email"});
  return out;
}

Json CustomerModel::toJson() const {
  Json out = Json::object();
  out["id"] = jsonwrite::orNull(id);
  out["name"] = jsonwrite::orNull(name);
  out["balance"] = balance ? balance->toJson() : Json(nullptr);
  out["commercialTitle"] = jsonwrite::orNull(commercialTitle);
  out["taxInfo"] = taxInfo ? taxInfo->toJson() : Json(nullptr);
  out["phone"] = phone ? phone->toJson() : Json(nullptr);
  out["partyType"] = partyType ? Json(int(*partyType)) : Json(nullptr);
  out["address"] = jsonwrite::orNull(address);
  out["email"] = jsonwrite::orNull(email);
  return out;
}

QString CustomerModel::toString() const {
  return RecordTextForm("CustomerModel")
      .field("id", id)
      .field("name", name)
      .field("balance", balance)
      .field("commercialTitle", commercialTitle)
      .field("taxInfo", taxInfo)
      .field("phone", phone ? std::optional<QString>(phone->phoneNumber) : std::nullopt)
      .field("partyType", partyType ? std::optional<QString>(partyTypeName(*partyType)) : std::nullopt)
      .field("address", address)
      .field("email", email)
      .str();
}

}  // namespace oklavo
