/*
 * Wraps the shared JSON readers so that a value is cleaned or range-checked right after it is
 * read, while an empty optional from them passes through unchanged.
 */
#include "core/model/wire_values.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "core/model/basket_json.h"

namespace oklavo {

QString withoutBidiControls(QString text) {
  text.removeIf([](QChar c) {
    const char16_t u = c.unicode();
    // Both ends of each range count: U+202A to U+202E are the embeddings, overrides and their
    // terminator, U+2066 to U+2069 the isolates and theirs. The plain direction marks U+200E and
    // U+200F stay.
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
  });
  return text;
}

namespace jsonread {

std::optional<QString> optName(const Json& object, Keys keys) {
  std::optional<QString> value = optText(object, keys);
  if (value) *value = withoutBidiControls(std::move(*value));
  return value;
}

}  // namespace jsonread

namespace basketjson {

std::optional<QString> displayName(const Json& object, const char* key) {
  std::optional<QString> value = text(object, key);
  if (value) *value = withoutBidiControls(std::move(*value));
  return value;
}

std::optional<double> finiteNumber(const Json& object, const char* key) {
  const std::optional<double> value = number(object, key);
  // JSON has no infinity, but a number beyond double's range reads as one.
  if (value && !std::isfinite(*value)) throw JsonReadError(std::string(key) + ": expected a finite number");
  return value;
}

std::optional<double> amount(const Json& object, const char* key) {
  const std::optional<double> value = finiteNumber(object, key);
  // Runs after the finite check, so negative infinity is reported as not finite and does not reach
  // this test. Zero passes.
  if (value && *value < 0) throw JsonReadError(std::string(key) + ": expected an amount that is not negative");
  return value;
}

}  // namespace basketjson

}  // namespace oklavo
