/*
 * Reads single fields out of a JSON object by key. The typed readers share one lookup, which
 * settles missing and null values before a type is checked, and one failure path that puts the key
 * in front of the reason.
 */
#include "core/scale/scale_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace oklavo::scale_json {

[[noreturn]] void fail(const char* key, const char* why) {
  throw ScaleProfileFormatError(std::string(key) + ": " + why);
}

const Json* member(const Json& json, const char* key) {
  if (!json.is_object()) fail(key, "not an object");
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return nullptr;
  // Points into the document, so it is valid only while the document lives unchanged.
  return &*it;
}

std::optional<std::int64_t> readInt(const Json& json, const char* key) {
  const Json* v = member(json, key);
  if (!v) return std::nullopt;
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (!v->is_number()) fail(key, "not a number");
  // 2.9 gives 2 and -2.9 gives -2. The range test is worded so that NaN fails it too, and its
  // upper end is exclusive because 2^63 itself does not fit.
  const double d = std::trunc(v->get<double>());
  // Outside the 64-bit range the value cannot be held.
  if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) fail(key, "out of range");
  return std::int64_t(d);
}

std::optional<double> readReal(const Json& json, const char* key) {
  const Json* v = member(json, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) fail(key, "not a number");
  return v->get<double>();
}

std::optional<bool> readBool(const Json& json, const char* key) {
  const Json* v = member(json, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) fail(key, "not a boolean");
  return v->get<bool>();
}

std::optional<QString> readText(const Json& json, const char* key) {
  const Json* v = member(json, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) fail(key, "not a text");
  return QString::fromStdString(v->get<std::string>());
}

// Seventeen digits are enough to read the same double back; 0.1 becomes 0.10000000000000001.
QString realText(double value) { return QString::number(value, 'g', 17); }

}  // namespace oklavo::scale_json
