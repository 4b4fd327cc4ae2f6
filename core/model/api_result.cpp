#include "core/model/api_result.h"

#include <nlohmann/json.hpp>

namespace oklavo {

using jsonwrite::orNull;

ApiMessage ApiMessage::fromJson(const Json& json) {
  jsonread::requireObject(json, "ApiMessage");
  ApiMessage out;
  if (const Json* type = jsonread::firstPresent(json, {"Type", "type"})) {
    if (type->is_number_integer()) {
      out.type = jsonread::textForm(*type);
    } else if (type->is_string()) {
      out.type = QString::fromStdString(type->get_ref<const std::string&>());
    } else {
      throw JsonReadError(std::string("Type|type: expected an integer or text, got ") + type->type_name());
    }
  }
  out.message = jsonread::optText(json, {"Message", "message"});
  return out;
}

Json ApiMessage::toJson() const {
  Json out = Json::object();
  out["Type"] = orNull(type);
  out["Message"] = orNull(message);
  return out;
}

QString ApiMessage::toString() const {
  return QStringLiteral("ApiMessage(type: %1, message: %2)").arg(textForm(type), textForm(message));
}

ApiMeta ApiMeta::fromJson(const Json& json) {
  jsonread::requireObject(json, "ApiMeta");
  ApiMeta out;
  out.responseDateTime = jsonread::optText(json, {"ResponseDateTime", "responseDateTime"});
  out.elapsedTime = jsonread::optText(json, {"ElapsedTime", "elapsedTime"});
  out.statusCode = jsonread::optInt(json, {"StatusCode", "statusCode"});
  if (const Json* list = jsonread::firstPresent(json, {"Messages", "messages"})) {
    if (!list->is_array()) {
      throw JsonReadError(std::string("Messages|messages: expected a list, got ") + list->type_name());
    }
    std::vector<ApiMessage> messages;
    messages.reserve(list->size());
    for (const Json& item : *list) messages.push_back(ApiMessage::fromJson(item));
    out.messages = std::move(messages);
  }
  out.errorCode = jsonread::optText(json, {"ErrorCode", "errorCode"});
  return out;
}

Json ApiMeta::toJson() const {
  Json list = Json::array();
  for (const ApiMessage& m : messages) list.push_back(m.toJson());
  Json out = Json::object();
  out["ResponseDateTime"] = orNull(responseDateTime);
  out["ElapsedTime"] = orNull(elapsedTime);
  out["StatusCode"] = orNull(statusCode);
  out["Messages"] = std::move(list);
  out["ErrorCode"] = orNull(errorCode);
  return out;
}

QString ApiMeta::toString() const { return metaTextForm("ApiMeta", *this); }

namespace detail {

std::optional<ApiMeta> readEnvelopeMeta(const Json& envelope) {
  const Json* meta = jsonread::firstPresent(envelope, {"Meta", "meta"});
  if (!meta) return std::nullopt;
  if (!meta->is_object()) {
    throw JsonReadError(std::string("Meta|meta: expected an object or null, got ") + meta->type_name());
  }
  return ApiMeta::fromJson(*meta);
}

}  // namespace detail
}  // namespace oklavo
