#include "core/model/related_account_info.h"

#include <nlohmann/json.hpp>

#include "core/model/text_form.h"

namespace oklavo {

RelatedAccountInfo RelatedAccountInfo::fromJson(const Json& json) {
  jsonread::requireObject(json, "RelatedAccountInfo");
  RelatedAccountInfo out;
  out.accountType = jsonread::optTruncatedInt(json, {"accountType"});
  out.accountId = jsonread::optText(json, {"accountId"});
  out.name = jsonread::optText(json, {"name"});
  return out;
}

Json RelatedAccountInfo::toJson() const {
  Json out = Json::object();
  out["accountType"] = jsonwrite::orNull(accountType);
  out["accountId"] = jsonwrite::orNull(accountId);
  out["name"] = jsonwrite::orNull(name);
  return out;
}

QString RelatedAccountInfo::toString() const {
  return QStringLiteral("RelatedAccountInfo(accountType: %1, accountId: %2, name: %3)")
      .arg(textForm(accountType), textForm(accountId), textForm(name));
}

}  // namespace oklavo
