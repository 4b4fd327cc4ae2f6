#include "feature/customers/model/customer_requests.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "l10n/customer_texts_tr.h"

namespace oklavo {

namespace person_type {

QString displayText(PersonType type) {
  return type == PersonType::company ? customer_texts::companyLabel() : customer_texts::individualLabel();
}

std::optional<PersonType> fromInt(std::optional<int> code) {
  for (PersonType t : {PersonType::company, PersonType::individual})
    if (code && int(t) == *code) return t;
  return std::nullopt;
}

PersonType fromUiStringOrIndividual(const QString& text) {
  for (PersonType t : {PersonType::company, PersonType::individual})
    if (displayText(t) == text) return t;
  return PersonType::individual;
}

QString toString(PersonType type) {
  return type == PersonType::company ? QStringLiteral("PersonType.company") : QStringLiteral("PersonType.individual");
}

}  // namespace person_type

namespace {

Json orNull(const std::optional<QString>& v) { return jsonwrite::orNull(v); }

template <typename T>
Json objectOrNull(const std::optional<T>& v) {
  return v ? v->toJson() : Json(nullptr);
}

void writeCommon(Json& out, const QString& name, const std::optional<PersonType>& personType,
                 const std::optional<QString>& commercialTitle, const std::optional<CustomerRequestPhone>& phone,
                 const std::optional<QString>& email, const std::optional<TaxInfo>& taxInfo,
                 const std::optional<Address>& address, const std::optional<OpeningBalance>& openingBalance) {
  if (!personType) throw std::logic_error("customer request without a person type");
  out["name"] = name.toStdString();
  out["personType"] = int(*personType);
  out["commercialTitle"] = orNull(commercialTitle);
  out["phone"] = objectOrNull(phone);
  out["email"] = orNull(email);
  out["taxInfo"] = objectOrNull(taxInfo);
  out["address"] = objectOrNull(address);
  out["openingBalance"] = objectOrNull(openingBalance);
}

const Json* optArray(const Json& object, const char* key) {
  const Json* value = jsonread::firstPresent(object, {key});
  if (value && !value->is_array()) throw JsonReadError(std::string("\"") + key + "\" is not a list");
  return value;
}

template <typename Meta, typename ReadMessage>
std::optional<Meta> readMeta(const Json& json, ReadMessage readMessage) {
  jsonread::requireObject(json, "customer reply");
  const Json* meta = jsonread::optObject(json, {"meta"}, "Meta");
  if (!meta) return std::nullopt;
  Meta out;
  out.responseDateTime = jsonread::optText(*meta, {"responseDateTime"});
  out.elapsedTime = jsonread::optText(*meta, {"elapsedTime"});
  out.statusCode = jsonread::optTruncatedInt(*meta, {"statusCode"});
  if (const Json* list = optArray(*meta, "messages")) {
    out.messages.emplace();
    for (const Json& m : *list) out.messages->push_back(readMessage(m));
  }
  out.errorCode = jsonread::optText(*meta, {"errorCode"});
  return out;
}

template <typename Meta, typename WriteMessage>
Json writeMeta(const std::optional<Meta>& meta, WriteMessage writeMessage) {
  Json out = Json::object();
  if (!meta) {
    out["meta"] = nullptr;
    return out;
  }
  Json m = Json::object();
  m["responseDateTime"] = orNull(meta->responseDateTime);
  m["elapsedTime"] = orNull(meta->elapsedTime);
  m["statusCode"] = jsonwrite::orNull(meta->statusCode);
  if (meta->messages) {
    Json list = Json::array();
    for (const auto& message : *meta->messages) list.push_back(writeMessage(message));
    m["messages"] = std::move(list);
  } else {
    m["messages"] = nullptr;
  }
  m["errorCode"] = orNull(meta->errorCode);
  out["meta"] = std::move(m);
  return out;
}

int requiredId(const Json& json, const char* what) {
  jsonread::requireObject(json, what);
  const std::optional<int> id = jsonread::optTruncatedInt(json, {"id"});
  if (!id) throw JsonReadError(std::string(what) + ": \"id\" is missing");
  return *id;
}

template <typename T>
std::vector<T> readList(const Json& json, const char* key) {
  jsonread::requireObject(json, "look-up reply");
  const Json* result = jsonread::optObject(json, {"result"}, "look-up result");
  if (!result) throw JsonReadError("look-up reply: \"result\" is missing");
  const Json* list = jsonread::firstPresent(*result, {key});
  if (!list || !list->is_array()) throw JsonReadError(std::string("look-up reply: \"") + key + "\" is not a list");
  std::vector<T> out;
  out.reserve(list->size());
  for (const Json& item : *list) out.push_back(T::fromJson(item));
  return out;
}

}  // namespace

Json CustomerRequestPhone::toJson() const {
  return Json{{"phoneNumber", phoneNumber.toStdString()}, {"phoneNumberPrefix", orNull(phoneNumberPrefix)}};
}

Json Address::toJson() const {
  return Json{{"fullAddress", orNull(fullAddress)}, {"districtId", districtId}, {"cityId", cityId}};
}

Json OpeningBalance::toJson() const { return Json{{"amount", amount}, {"date", date.toStdString()}, {"type", type}}; }

Json AddCustomerRequestModel::toJson() const {
  Json out = Json::object();
  writeCommon(out, name, personType, commercialTitle, phone, email, taxInfo, address, openingBalance);
  return out;
}

Json UpdateCustomerRequestModel::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  writeCommon(out, name, personType, commercialTitle, phone, email, taxInfo, address, openingBalance);
  return out;
}

AddCustomerResponseModel AddCustomerResponseModel::fromJson(const Json& json) {
  return {readMeta<AddCustomerResponseMeta>(json, [](const Json& m) {
    if (!m.is_string()) throw JsonReadError("AddCustomerResponseMeta: a message is not a text");
    return QString::fromStdString(m.get<std::string>());
  })};
}

Json AddCustomerResponseModel::toJson() const {
  return writeMeta(meta, [](const QString& m) { return Json(m.toStdString()); });
}

UpdateCustomerResponseModel UpdateCustomerResponseModel::fromJson(const Json& json) {
  return {readMeta<UpdateCustomerResponseMeta>(json, [](const Json& m) {
    jsonread::requireObject(m, "Message");
    return CustomerReplyMessage{jsonread::optText(m, {"type"}), jsonread::optText(m, {"message"})};
  })};
}

Json UpdateCustomerResponseModel::toJson() const {
  return writeMeta(meta, [](const CustomerReplyMessage& m) {
    return Json{{"type", orNull(m.type)}, {"message", orNull(m.message)}};
  });
}

City City::fromJson(const Json& json) { return City{requiredId(json, "City"), jsonread::requiredText(json, "name")}; }
District District::fromJson(const Json& json) {
  return District{requiredId(json, "District"), jsonread::requiredText(json, "name")};
}
std::vector<City> readCityList(const Json& json) { return readList<City>(json, "cities"); }
std::vector<District> readDistrictList(const Json& json) { return readList<District>(json, "districts"); }

}  // namespace oklavo
