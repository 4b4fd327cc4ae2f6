#include "core/model/user_info.h"

#include <nlohmann/json.hpp>

#include "core/model/wire_values.h"

#include "core/model/text_form.h"

namespace oklavo {

UserInfo UserInfo::fromJson(const Json& json) {
  jsonread::requireObject(json, "UserInfo");
  UserInfo out;
  out.id = jsonread::optText(json, {"id"});
  out.name = jsonread::optName(json, {"name"});
  out.email = jsonread::optText(json, {"email"});
  out.imageUrl = jsonread::optText(json, {"imageUrl"});
  return out;
}

Json UserInfo::toJson() const {
  Json out = Json::object();
  out["id"] = jsonwrite::orNull(id);
  out["name"] = jsonwrite::orNull(name);
  out["email"] = jsonwrite::orNull(email);
  out["imageUrl"] = jsonwrite::orNull(imageUrl);
  return out;
}

QString UserInfo::toString() const {
  return QStringLiteral("UserInfo(id: %1, name: %2, email: %3, imageUrl: %4)")
      .arg(textForm(id), textForm(name), textForm(email), textForm(imageUrl));
}

}  // namespace oklavo
