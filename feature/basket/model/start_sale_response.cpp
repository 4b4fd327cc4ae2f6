#include "feature/basket/model/start_sale_response.h"

#include <nlohmann/json.hpp>

#include "core/model/basket_json.h"
#include "core/model/reply_meta_json.h"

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
  return readReplyMessage<StartSaleMessage>(json, "StartSaleMessage");
}

Json StartSaleMessage::toJson() const { return replyMessageJson(*this); }

QString StartSaleMessage::toString() const { return replyMessageTextForm("StartSaleMessage", *this); }

StartSaleMeta StartSaleMeta::fromJson(const Json& json) { return readReplyMeta<StartSaleMeta>(json, "StartSaleMeta"); }

Json StartSaleMeta::toJson() const { return replyMetaJson(*this); }

QString StartSaleMeta::toString() const { return metaTextForm("StartSaleMeta", *this); }

StartSaleResponse StartSaleResponse::fromJson(const Json& json) {
  return readReply<StartSaleResponse>(json, "StartSaleResponse");
}

Json StartSaleResponse::toJson() const { return replyJson(*this); }

QString StartSaleResponse::toString() const { return replyTextForm("StartSaleResponse", *this); }

}  // namespace oklavo
