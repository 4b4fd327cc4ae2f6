/*
 * Reads and writes the start-sale answer in two ways. The result has its own field table here,
 * while message, meta and the outer response go through the shared reply templates, which get the
 * type and its name, so their keys are not listed here.
 */
#include "feature/basket/model/start_sale_response.h"

#include "core/model/reply_meta_json.h"
#include "core/model/wire_fields.h"

namespace oklavo {

using namespace basketjson;

namespace {
// The saleExportDto stays raw Json, so its inner fields need no types here.
constexpr auto kStartSaleResult = wire::model<StartSaleResult>(
    "StartSaleResult", wire::field("id", &StartSaleResult::id),
    wire::field("paymentProvider", &StartSaleResult::paymentProvider),
    wire::field("saleExportDto", &StartSaleResult::saleExportDto, wire::object),
    wire::field("pendingPaymentSaleId", &StartSaleResult::pendingPaymentSaleId));
}  // namespace

StartSaleResult StartSaleResult::fromJson(const Json& json) { return kStartSaleResult.read(json); }
Json StartSaleResult::toJson() const { return kStartSaleResult.write(*this); }
QString StartSaleResult::toString() const { return kStartSaleResult.textForm(*this); }

StartSaleMessage StartSaleMessage::fromJson(const Json& json) {
  return readReplyMessage<StartSaleMessage>(json, "StartSaleMessage");
}

Json StartSaleMessage::toJson() const { return replyMessageJson(*this); }

QString StartSaleMessage::toString() const { return replyMessageTextForm("StartSaleMessage", *this); }

StartSaleMeta StartSaleMeta::fromJson(const Json& json) { return readReplyMeta<StartSaleMeta>(json, "StartSaleMeta"); }

Json StartSaleMeta::toJson() const { return replyMetaJson(*this); }

QString StartSaleMeta::toString() const { return metaTextForm("StartSaleMeta", *this); }

// A reply that reads without error is not yet a success: isSuccess() needs a meta with statusCode
// 200. It does not look at result, which can be none even then.
StartSaleResponse StartSaleResponse::fromJson(const Json& json) {
  return readReply<StartSaleResponse>(json, "StartSaleResponse");
}

Json StartSaleResponse::toJson() const { return replyJson(*this); }

QString StartSaleResponse::toString() const { return replyTextForm("StartSaleResponse", *this); }

}  // namespace oklavo
