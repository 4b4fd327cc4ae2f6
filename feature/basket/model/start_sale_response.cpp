#include "feature/basket/model/start_sale_response.h"

#include <nlohmann/json.hpp>

#include "core/model/basket_json.h"

namespace oklavo {

using namespace basketjson;

StartSaleResult StartSaleResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "StartSaleResult");
  StartSaleResult out;
  out.id = text(json, "id");
  out.paymentProvider = integer(json, "paymentProvider");
  if (const Json* dto = present(json, "saleExportDto")) {
    if (!dto->is_object()) throw JsonReadError(std::string("saleExportDto: expected object, got ") + dto->type_name());
    out.saleExportDto = *dto;
  }
  out.pendingPaymentSaleId = text(json, "pendingPaymentSaleId");
  return out;
}

Json StartSaleResult::toJson() const {
  Json out = Json::object();
  out["id"] = orNull(id);
  out["paymentProvider"] = orNull(paymentProvider);
  out["saleExportDto"] = saleExportDto ? *saleExportDto : Json(nullptr);
  out["pendingPaymentSaleId"] = orNull(pendingPaymentSaleId);
  return out;
}

QString StartSaleResult::toString() const {
  return TextForm("StartSaleResult")
      .field("id", id)
      .field("paymentProvider", paymentProvider)
      .field("saleExportDto", saleExportDto)
      .field("pendingPaymentSaleId", pendingPaymentSaleId)
      .str();
}

StartSaleMessage StartSaleMessage::fromJson(const Json& json) {
  jsonread::requireObject(json, "StartSaleMessage");
  return StartSaleMessage{integer(json, "type"), text(json, "message")};
}

Json StartSaleMessage::toJson() const {
  Json out = Json::object();
  out["type"] = orNull(type);
  out["message"] = orNull(message);
  return out;
}

QString StartSaleMessage::toString() const {
  return TextForm("StartSaleMessage").field("type", type).field("message", message).str();
}

StartSaleMeta StartSaleMeta::fromJson(const Json& json) {
  jsonread::requireObject(json, "StartSaleMeta");
  return StartSaleMeta{text(json, "responseDateTime"), text(json, "elapsedTime"), integer(json, "statusCode"),
                       records<StartSaleMessage>(json, "messages", &StartSaleMessage::fromJson),
                       text(json, "errorCode")};
}

Json StartSaleMeta::toJson() const {
  Json out = Json::object();
  out["responseDateTime"] = orNull(responseDateTime);
  out["elapsedTime"] = orNull(elapsedTime);
  out["statusCode"] = orNull(statusCode);
  out["messages"] = orNullRecords(messages);
  out["errorCode"] = orNull(errorCode);
  return out;
}

QString StartSaleMeta::toString() const {
  return TextForm("StartSaleMeta")
      .field("responseDateTime", responseDateTime)
      .field("elapsedTime", elapsedTime)
      .field("statusCode", statusCode)
      .field("messages", messages)
      .field("errorCode", errorCode)
      .str();
}

StartSaleResponse StartSaleResponse::fromJson(const Json& json) {
  jsonread::requireObject(json, "StartSaleResponse");
  return StartSaleResponse{record<StartSaleResult>(json, "result", &StartSaleResult::fromJson),
                           record<StartSaleMeta>(json, "meta", &StartSaleMeta::fromJson)};
}

Json StartSaleResponse::toJson() const {
  Json out = Json::object();
  out["result"] = orNullRecord(result);
  out["meta"] = orNullRecord(meta);
  return out;
}

QString StartSaleResponse::toString() const {
  return TextForm("StartSaleResponse").field("result", result).field("meta", meta).str();
}

}  // namespace oklavo
