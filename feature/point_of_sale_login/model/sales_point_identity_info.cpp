#include "feature/point_of_sale_login/model/sales_point_identity_info.h"

#include <vector>

#include "core/model/api_result.h"
#include "core/model/wire_fields.h"

namespace oklavo {

using jsonwrite::orNull;

namespace {

using wire::field;

// The twelve fields, in wire order.
constexpr auto kResult = wire::model<SalesPointIdentityInfoResult>(
    "SalesPointIdentityInfoResult", field("customerNumber", &SalesPointIdentityInfoResult::customerNumber),
    field("salesPointName", &SalesPointIdentityInfoResult::salesPointName),
    field("id", &SalesPointIdentityInfoResult::id),
    field("salesPointId", &SalesPointIdentityInfoResult::salesPointId),
    field("companyName", &SalesPointIdentityInfoResult::companyName),
    field("logoUrl", &SalesPointIdentityInfoResult::logoUrl),
    field("commercialTitle", &SalesPointIdentityInfoResult::commercialTitle),
    field("address", &SalesPointIdentityInfoResult::address),
    field("phone", &SalesPointIdentityInfoResult::phone),
    field("email", &SalesPointIdentityInfoResult::email),
    field("taxNumber", &SalesPointIdentityInfoResult::taxNumber),
    field("taxOffice", &SalesPointIdentityInfoResult::taxOffice));

}  // namespace

SalesPointIdentityInfoResult SalesPointIdentityInfoResult::fromJson(const Json& json) { return kResult.read(json); }
Json SalesPointIdentityInfoResult::toJson() const { return kResult.write(*this); }
QString SalesPointIdentityInfoResult::toString() const { return kResult.textForm(*this); }

SalesPointIdentityInfoMeta SalesPointIdentityInfoMeta::fromJson(const Json& json) {
  jsonread::requireObject(json, "SalesPointIdentityInfoMeta");
  SalesPointIdentityInfoMeta out;
  out.responseDateTime = jsonread::optText(json, {"responseDateTime"});
  out.elapsedTime = jsonread::optText(json, {"elapsedTime"});
  out.statusCode = jsonread::optTruncatedInt(json, {"statusCode"});
  if (const Json* list = jsonread::firstPresent(json, {"messages"})) {
    if (!list->is_array()) throw JsonReadError("SalesPointIdentityInfoMeta.messages: list expected");
    std::vector<QString> messages;
    for (const Json& entry : *list) {
      if (!entry.is_string()) throw JsonReadError("SalesPointIdentityInfoMeta.messages: text entries expected");
      messages.push_back(QString::fromStdString(entry.get_ref<const std::string&>()));
    }
    out.messages = std::move(messages);
  }
  out.errorCode = jsonread::optText(json, {"errorCode"});
  return out;
}

Json SalesPointIdentityInfoMeta::toJson() const {
  Json list = Json::array();
  for (const QString& message : messages) list.push_back(message.toStdString());
  Json out = Json::object();
  out["responseDateTime"] = orNull(responseDateTime);
  out["elapsedTime"] = orNull(elapsedTime);
  out["statusCode"] = orNull(statusCode);
  out["messages"] = std::move(list);
  out["errorCode"] = orNull(errorCode);
  return out;
}

QString SalesPointIdentityInfoMeta::toString() const { return metaTextForm("SalesPointIdentityInfoMeta", *this); }

SalesPointIdentityInfoResponse SalesPointIdentityInfoResponse::fromJson(const Json& json) {
  jsonread::requireObject(json, "SalesPointIdentityInfoResponse");
  SalesPointIdentityInfoResponse out;
  if (const Json* result = jsonread::optObject(json, {"result"}, "SalesPointIdentityInfoResponse.result")) {
    out.result = SalesPointIdentityInfoResult::fromJson(*result);
  }
  if (const Json* meta = jsonread::optObject(json, {"meta"}, "SalesPointIdentityInfoResponse.meta")) {
    out.meta = SalesPointIdentityInfoMeta::fromJson(*meta);
  }
  return out;
}

SalesPointIdentityInfoResponse SalesPointIdentityInfoResponse::nameAndNumber(std::optional<QString> name,
                                                                             std::optional<QString> number) {
  SalesPointIdentityInfoResult result;
  result.salesPointName = std::move(name);
  result.salesPointId = std::move(number);
  return SalesPointIdentityInfoResponse{std::move(result), std::nullopt};
}

Json SalesPointIdentityInfoResponse::toJson() const {
  Json out = Json::object();
  out["result"] = result ? result->toJson() : Json();
  out["meta"] = meta ? meta->toJson() : Json();
  return out;
}

QString SalesPointIdentityInfoResponse::toString() const {
  return QStringLiteral("SalesPointIdentityInfoResponse(result: %1, meta: %2)").arg(textForm(result), textForm(meta));
}

}  // namespace oklavo
