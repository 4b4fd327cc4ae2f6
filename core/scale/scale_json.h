#pragma once
// The field rules the scale's stored and exchanged documents share. A missing
// key or a JSON null leaves the member at its default (an optional one empty);
// a value of the wrong JSON type throws ScaleProfileFormatError naming the
// key; an integer may come as any JSON number and is truncated toward zero.

#include <QHash>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>

#include "core/model/wire_fields.h"
#include "core/scale/scale_profile.h"
#include "core/utils/json_fwd.h"

namespace oklavo::scale_json {

[[noreturn]] void fail(const char* key, const char* why);
// The value under `key`, null when missing or JSON null; throws when `json` is
// not an object.
const Json* member(const Json& json, const char* key);
std::optional<std::int64_t> readInt(const Json& json, const char* key);
std::optional<double> readReal(const Json& json, const char* key);
std::optional<bool> readBool(const Json& json, const char* key);
std::optional<QString> readText(const Json& json, const char* key);
// A real in the documents' text forms: up to 17 significant digits.
QString realText(double value);

struct Int : wire::Integer {
  std::optional<std::int64_t> read(const Json& o, const char* k) const { return readInt(o, k); }
};
struct Real : wire::Number {
  std::optional<double> read(const Json& o, const char* k) const { return readReal(o, k); }
};
struct Bool : wire::Boolean {
  std::optional<bool> read(const Json& o, const char* k) const { return readBool(o, k); }
};
struct Text : wire::Text {
  std::optional<QString> read(const Json& o, const char* k) const { return readText(o, k); }
};
inline constexpr Int integer{};
inline constexpr wire::ShownBy<Real, realText> real{};
inline constexpr Bool boolean{};
inline constexpr Text text{};

// `model`'s reading of `json`. A value that is not an object throws naming
// the model's first key, as reading that key finds it.
template <typename T, typename... Fields>
T readRecord(const wire::Model<T, Fields...>& model, const Json& json) {
  member(json, std::get<0>(model.fields).key);
  return model.read(json);
}

// The line settings a scale profile and the settings document's serial
// section both carry, under the same keys: the frame terminator, the poll
// command and interval, the largest frame and whether to reconnect.
template <typename T>
constexpr auto lineSettingsFields() {
  return std::tuple(wire::field("terminatorHex", &T::terminatorHex, text),
                    wire::field("pollCommandHex", &T::pollCommandHex, text),
                    wire::field("pollIntervalMs", &T::pollIntervalMs, integer),
                    wire::field("maxFrameBytes", &T::maxFrameBytes, integer),
                    wire::field("autoReconnect", &T::autoReconnect, boolean));
}

// The documents' qHash: that of their JSON text.
template <typename T>
std::size_t hashJson(const T& value, std::size_t seed) {
  return ::qHash(QString::fromStdString(value.toJson().dump()), seed);
}

}  // namespace oklavo::scale_json
