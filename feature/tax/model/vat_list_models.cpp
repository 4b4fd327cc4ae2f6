#include "feature/tax/model/vat_list_models.h"

#include "core/model/api_result.h"
#include "core/model/basket_json.h"

namespace oklavo {

using namespace basketjson;

VatItem VatItem::fromJson(const Json& json) {
  jsonread::requireObject(json, "VatItem");
  return {text(json, "id"), text(json, "name"), integer(json, "rate")};
}
Json VatItem::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["name"] = orNull(name);
  out["rate"] = orNull(rate);
  return out;
}
QString VatItem::toString() const { return TextForm("VatItem").field("id", id).field("name", name).field("rate", rate).str(); }

VatListResult VatListResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "VatListResult");
  return {records<VatItem>(json, "vats", &VatItem::fromJson)};
}
Json VatListResult::toJson() const {
  Json out = Json::object();
  out["vats"] = orNullRecords(vats);
  return out;
}
QString VatListResult::toString() const { return TextForm("VatListResult").field("vats", vats).str(); }

VatListMessage VatListMessage::fromJson(const Json& json) {
  jsonread::requireObject(json, "VatListMessage");
  return {integer(json, "type"), text(json, "message")};
}
Json VatListMessage::toJson() const {
  Json out = Json::object();
  out["type"] = orNull(type);
  out["message"] = orNull(message);
  return out;
}
QString VatListMessage::toString() const {
  return TextForm("VatListMessage").field("type", type).field("message", message).str();
}

VatListMeta VatListMeta::fromJson(const Json& json) {
  jsonread::requireObject(json, "VatListMeta");
  VatListMeta out;
  out.responseDateTime = text(json, "responseDateTime");
  out.elapsedTime = text(json, "elapsedTime");
  out.statusCode = integer(json, "statusCode");
  out.messages = records<VatListMessage>(json, "messages", &VatListMessage::fromJson);
  out.errorCode = integer(json, "errorCode");
  return out;
}
Json VatListMeta::toJson() const {
  Json out = Json::object();
  out["responseDateTime"] = orNull(responseDateTime);
  out["elapsedTime"] = orNull(elapsedTime);
  out["statusCode"] = orNull(statusCode);
  out["messages"] = orNullRecords(messages);
  out["errorCode"] = orNull(errorCode);
  return out;
}
QString VatListMeta::toString() const { return metaTextForm("VatListMeta", *this); }

VatListResponse VatListResponse::fromJson(const Json& json) {
  jsonread::requireObject(json, "VatListResponse");
  return {record<VatListResult>(json, "result", &VatListResult::fromJson),
          record<VatListMeta>(json, "meta", &VatListMeta::fromJson)};
}
Json VatListResponse::toJson() const {
  Json out = Json::object();
  out["result"] = orNullRecord(result);
  out["meta"] = orNullRecord(meta);
  return out;
}
QString VatListResponse::toString() const {
  return TextForm("VatListResponse").field("result", result).field("meta", meta).str();
}

}  // namespace oklavo
