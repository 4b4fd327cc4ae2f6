#include "feature/point_of_sale_login/model/point_of_sale_login_models.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/model/api_result.h"
#include "core/model/text_form.h"

namespace oklavo {

Json PointOfSaleLoginRequest::toJson() const {
  Json out = Json::object();
  out["salesPointId"] = salesPointId.toStdString();
  out["pinCode"] = pinCode.toStdString();
  return out;
}

PointOfSaleLoginMessage PointOfSaleLoginMessage::fromJson(const Json& json) {
  jsonread::requireObject(json, "PointOfSaleLoginMessage");
  return {jsonread::optInt(json, {"type", "Type"}), jsonread::optText(json, {"message", "Message"})};
}

QString PointOfSaleLoginMessage::toString() const {
  return QStringLiteral("PointOfSaleLoginMessage(type: %1, message: %2)").arg(textForm(type), textForm(message));
}

PointOfSaleLoginMeta PointOfSaleLoginMeta::fromJson(const Json& json) {
  jsonread::requireObject(json, "PointOfSaleLoginMeta");
  PointOfSaleLoginMeta out;
  out.responseDateTime = jsonread::optText(json, {"responseDateTime", "ResponseDateTime"});
  out.elapsedTime = jsonread::optText(json, {"elapsedTime", "ElapsedTime"});
  out.statusCode = jsonread::optInt(json, {"statusCode", "StatusCode"});
  if (const Json* list = jsonread::firstPresent(json, {"messages", "Messages"})) {
    if (!list->is_array()) throw JsonReadError("PointOfSaleLoginMeta.messages: list expected");
    std::vector<PointOfSaleLoginMessage> messages;
    for (const Json& entry : *list) messages.push_back(PointOfSaleLoginMessage::fromJson(entry));
    out.messages = ReadOnlyList<PointOfSaleLoginMessage>(std::move(messages));
  }
  out.errorCode = jsonread::optText(json, {"errorCode", "ErrorCode"});
  return out;
}

QString PointOfSaleLoginMeta::toString() const { return metaTextForm("PointOfSaleLoginMeta", *this); }

PointOfSaleLoginResult PointOfSaleLoginResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "PointOfSaleLoginResult");
  PointOfSaleLoginResult out;
  out.token = jsonread::optCredential(json, {"token", "Token"});
  if (const Json* type = jsonread::firstPresent(json, {"posIntegrationType", "PosIntegrationType"})) {
    out.posIntegrationType = jsonread::textForm(*type);
  }
  out.salesPointType = jsonread::optText(json, {"salesPointType", "SalesPointType"});
  return out;
}

QString PointOfSaleLoginResult::toString() const {
  return QStringLiteral("PointOfSaleLoginResult(token: %1, posIntegrationType: %2, salesPointType: %3)")
      .arg(textForm(token), textForm(posIntegrationType), textForm(salesPointType));
}

PointOfSaleLoginResponse PointOfSaleLoginResponse::fromJson(const Json& json) {
  jsonread::requireObject(json, "PointOfSaleLoginResponse");
  PointOfSaleLoginResponse out;
  if (const Json* result = jsonread::optObject(json, {"result", "Result"}, "PointOfSaleLoginResponse.result")) {
    out.result = PointOfSaleLoginResult::fromJson(*result);
  }
  if (const Json* meta = jsonread::optObject(json, {"meta", "Meta"}, "PointOfSaleLoginResponse.meta")) {
    out.meta = PointOfSaleLoginMeta::fromJson(*meta);
  }
  return out;
}

QString PointOfSaleLoginResponse::toString() const {
  return QStringLiteral("PointOfSaleLoginResponse(result: %1, meta: %2)").arg(textForm(result), textForm(meta));
}

}  // namespace oklavo
