#pragma once
// The JSON readers and writers the scale's stored and exchanged documents
// share. A missing key or a JSON null takes the fallback; a value of the wrong
// JSON type throws ScaleProfileFormatError naming the key; an integer may come
// as any JSON number and is truncated toward zero.

#include <QHash>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/scale/scale_profile.h"
#include "core/utils/json_fwd.h"

namespace oklavo::scale_json {

[[noreturn]] void fail(const char* key, const char* why);
// The value under `key`, null when missing or JSON null; throws when `json` is
// not an object.
const Json* member(const Json& json, const char* key);
std::int64_t readInt(const Json& json, const char* key, std::int64_t fallback);
std::optional<std::int64_t> readOptionalInt(const Json& json, const char* key);
double readReal(const Json& json, const char* key, double fallback);
bool readBool(const Json& json, const char* key, bool fallback);
QString readText(const Json& json, const char* key, const QString& fallback);
std::optional<QString> readOptionalText(const Json& json, const char* key);

Json optionalText(const std::optional<QString>& text);
Json optionalInt(const std::optional<std::int64_t>& value);
// The text form of the value ("null" for none).
QString optionalIntForm(const std::optional<std::int64_t>& value);

// The line settings a scale profile and the settings document's serial
// section both carry, under the same keys: the frame terminator, the poll
// command and interval, the largest frame and whether to reconnect.
template <typename T>
void readLineSettings(const Json& json, T& out) {
  out.terminatorHex = readText(json, "terminatorHex", out.terminatorHex);
  out.pollCommandHex = readText(json, "pollCommandHex", out.pollCommandHex);
  out.pollIntervalMs = readInt(json, "pollIntervalMs", out.pollIntervalMs);
  out.maxFrameBytes = readInt(json, "maxFrameBytes", out.maxFrameBytes);
  out.autoReconnect = readBool(json, "autoReconnect", out.autoReconnect);
}
template <typename T>
void writeLineSettings(const T& settings, Json& json) {
  json["terminatorHex"] = settings.terminatorHex.toStdString();
  json["pollCommandHex"] = settings.pollCommandHex.toStdString();
  json["pollIntervalMs"] = settings.pollIntervalMs;
  json["maxFrameBytes"] = settings.maxFrameBytes;
  json["autoReconnect"] = settings.autoReconnect;
}

// The documents' qHash: that of their JSON text.
template <typename T>
std::size_t hashJson(const T& value, std::size_t seed) {
  return ::qHash(QString::fromStdString(value.toJson().dump()), seed);
}

}  // namespace oklavo::scale_json
