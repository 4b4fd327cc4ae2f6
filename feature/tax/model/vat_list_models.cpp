#include "feature/tax/model/vat_list_models.h"

#include "core/model/api_result.h"
#include "core/model/basket_json.h"
#include "core/model/reply_meta_json.h"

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

VatListMessage VatListMessage::fromJson(const Json& json) { return readReplyMessage<VatListMessage>(json, "VatListMessage"); }
Json VatListMessage::toJson() const { return replyMessageJson(*this); }
QString VatListMessage::toString() const { return replyMessageTextForm("VatListMessage", *this); }

VatListMeta VatListMeta::fromJson(const Json& json) { return readReplyMeta<VatListMeta>(json, "VatListMeta"); }
Json VatListMeta::toJson() const { return replyMetaJson(*this); }
QString VatListMeta::toString() const { return metaTextForm("VatListMeta", *this); }

VatListResponse VatListResponse::fromJson(const Json& json) {
  return readReply<VatListResponse>(json, "VatListResponse");
}
Json VatListResponse::toJson() const { return replyJson(*this); }
QString VatListResponse::toString() const { return replyTextForm("VatListResponse", *this); }

}  // namespace oklavo
