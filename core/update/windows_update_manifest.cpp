/*
 * Turns the update server's JSON into a manifest and back. Reading checks the type of each value
 * before filling the struct, so one wrong type yields no manifest instead of a half-filled one.
 * Writing relies on ordered_json keeping the order of insertion.
 */
#include "core/update/windows_update_manifest.h"

namespace oklavo {

namespace {

using Json = nlohmann::ordered_json;

// The value of `key`, or null when it is missing.
const Json& member(const Json& json, const char* key) {
  // Static because a reference is returned: a local null would be gone before the caller reads it.
  static const Json null;
  const auto it = json.find(key);
  return it == json.end() ? null : *it;
}

QString text(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

}  // namespace

std::optional<WindowsUpdateManifest> WindowsUpdateManifest::fromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const Json& version = member(json, "version");
  const Json& url = member(json, "url");
  const Json& notes = member(json, "releaseNotes");
  const Json& mandatory = member(json, "mandatory");
  const Json& published = member(json, "publishedAt");
  const Json& size = member(json, "size");
  if (!version.is_string() || !url.is_string()) return std::nullopt;
  if (!notes.is_null() && !notes.is_string()) return std::nullopt;
  if (!mandatory.is_null() && !mandatory.is_boolean()) return std::nullopt;
  if (!published.is_null() && !published.is_string()) return std::nullopt;
  // 0, -5 and 2.5 are all refused. An unsigned number too large for qint64 turns negative in the
  // conversion and fails the same test.
  if (!size.is_null() && !(size.is_number_integer() && size.get<qint64>() > 0)) return std::nullopt;
  WindowsUpdateManifest manifest;
  manifest.version = text(version);
  manifest.url = text(url);
  manifest.releaseNotes = notes.is_string() ? text(notes) : QString();
  manifest.mandatory = mandatory.is_boolean() && mandatory.get<bool>();
  if (published.is_string()) manifest.publishedAt = text(published);
  if (size.is_number_integer()) manifest.size = size.get<qint64>();
  return manifest;
}

Json WindowsUpdateManifest::toJson() const {
  Json json = Json::object();
  json["version"] = version.toStdString();
  json["url"] = url.toStdString();
  json["releaseNotes"] = releaseNotes.toStdString();
  json["mandatory"] = mandatory;
  // A missing date is written as null, a missing size leaves its key out; fromJson() reads both as
  // none.
  json["publishedAt"] = publishedAt ? Json(publishedAt->toStdString()) : Json();
  if (size) json["size"] = *size;
  return json;
}

}  // namespace oklavo
