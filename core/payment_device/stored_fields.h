#pragma once
// Field rules of the payment records kept inside a pending payment (commit
// data, device results, foreign sales), for those records' .cpp files only.
// Each reads by the strict `commitread` readers, so a fault is named
// "<key> must be ...", and writes the value as it is.

#include <optional>
#include <string>

#include "core/model/wire_fields.h"
#include "core/payment_device/commit_sale.h"

namespace oklavo::storedfields {

inline Json integerJson(long long value) { return Json(value); }
inline Json numberJson(double value) { return Json(value); }
inline Json booleanJson(bool value) { return Json(value); }
template <typename R>
Json recordJson(const R& record) {
  return record.toJson();
}

inline std::optional<long long> requiredIdAt(const Json& object, const char*) { return commitread::requiredId(object); }
inline std::optional<QString> nonEmptyStringAt(const Json& object, const char* key) {
  return commitread::nonEmptyString(object, key);
}
// A nested record; a value that is not an object is "<key> must be an object".
template <typename R>
std::optional<R> recordAt(const Json& object, const char* key) {
  const Json* value = commitread::nullableMap(object, key);
  return value ? std::optional<R>(R::fromJson(*value)) : std::nullopt;
}

// The record `json` read by its table; a value that is not an object is
// "<record name> must be an object".
template <typename Model>
auto readStored(const Model& model, const Json& json) {
  if (!json.is_object()) throw JsonReadError(std::string(model.name) + " must be an object");
  return model.read(json);
}

using Text = wire::Keyed<commitread::nullableString, basketjson::str>;
using Integer = wire::Keyed<commitread::nullableInt, integerJson>;
// A finite number.
using Number = wire::Keyed<commitread::nullableDouble, numberJson>;
using Boolean = wire::Keyed<commitread::nullableBool, booleanJson>;
// The record's "id": missing or null is "id is required".
using RequiredId = wire::Keyed<requiredIdAt, integerJson>;
using NonEmptyText = wire::Keyed<nonEmptyStringAt, basketjson::str>;
template <typename R>
using Record = wire::Keyed<recordAt<R>, recordJson<R>>;

}  // namespace oklavo::storedfields
