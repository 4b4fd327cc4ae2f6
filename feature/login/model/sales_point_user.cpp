#include "feature/login/model/sales_point_user.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/model/text_form.h"

namespace oklavo {

using jsonwrite::orNull;

FileAsset FileAsset::fromJson(const Json& json) {
  jsonread::requireObject(json, "FileAsset");
  return FileAsset{jsonread::requiredText(json, "url"), jsonread::optText(json, {"name"})};
}

Json FileAsset::toJson() const {
  Json out = Json::object();
  out["url"] = url.toStdString();
  out["name"] = orNull(name);
  return out;
}

QString FileAsset::toString() const {
  return QStringLiteral("FileAsset(url: %1, name: %2)").arg(url, textForm(name));
}

SalesPointUser SalesPointUser::fromJson(const Json& json) {
  jsonread::requireObject(json, "SalesPointUser");
  SalesPointUser out{jsonread::requiredCredential(json, "id"), jsonread::requiredText(json, "name"),
                     jsonread::optText(json, {"title"}), std::nullopt};
  if (const Json* image = jsonread::firstPresent(json, {"imageUrl"})) out.imageUrl = FileAsset::fromJson(*image);
  return out;
}

Json SalesPointUser::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["name"] = name.toStdString();
  out["title"] = orNull(title);
  out["imageUrl"] = imageUrl ? imageUrl->toJson() : Json();
  return out;
}

QString SalesPointUser::toString() const {
  return QStringLiteral("SalesPointUser(id: %1, name: %2, title: %3, imageUrl: %4)")
      .arg(id, name, textForm(title), textForm(imageUrl));
}

SalesPointUsersResult SalesPointUsersResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "SalesPointUsersResult");
  auto it = json.find("users");
  if (it == json.end() || !it->is_array()) throw JsonReadError("SalesPointUsersResult.users: list expected");
  std::vector<SalesPointUser> users;
  users.reserve(it->size());
  for (const Json& entry : *it) users.push_back(SalesPointUser::fromJson(entry));
  return SalesPointUsersResult{std::move(users)};
}

Json SalesPointUsersResult::toJson() const {
  Json list = Json::array();
  for (const SalesPointUser& user : users) list.push_back(user.toJson());
  return Json{{"users", std::move(list)}};
}

QString SalesPointUsersResult::toString() const {
  return QStringLiteral("SalesPointUsersResult(users: %1)").arg(textForm(users));
}

}  // namespace oklavo
