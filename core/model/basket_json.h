#pragma once
// Strict readers and writers shared by the basket wire records. Keys are
// camelCase only; a missing key or JSON null gives none; any value of another
// JSON kind throws `JsonReadError` naming the key.

#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"
#include "core/model/text_form.h"

namespace oklavo::basketjson {

// The value under `key` when present and not null.
const Json* present(const Json& object, const char* key);

std::optional<QString> text(const Json& object, const char* key);
// Any JSON number as a double.
std::optional<double> number(const Json& object, const char* key);
// Any JSON number, the fraction dropped towards zero.
std::optional<qint64> integer(const Json& object, const char* key);
std::optional<bool> boolean(const Json& object, const char* key);
// A nested object; its reader is only called for a present value.
template <typename T>
std::optional<T> record(const Json& object, const char* key, const std::function<T(const Json&)>& read) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_object()) throw JsonReadError(std::string(key) + ": expected object, got " + v->type_name());
  return read(*v);
}
// A list whose elements must all be objects; an empty array is an empty list.
template <typename T>
std::optional<ReadOnlyList<T>> records(const Json& object, const char* key, const std::function<T(const Json&)>& read) {
  const Json* v = present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_array()) throw JsonReadError(std::string(key) + ": expected list, got " + v->type_name());
  std::vector<T> out;
  out.reserve(v->size());
  for (const Json& element : *v) {
    if (!element.is_object()) {
      throw JsonReadError(std::string(key) + ": expected object element, got " + element.type_name());
    }
    out.push_back(read(element));
  }
  return ReadOnlyList<T>(std::move(out));
}
// A list whose elements must all be texts (null elements included fail).
std::optional<ReadOnlyList<QString>> texts(const Json& object, const char* key);

Json orNull(const std::optional<QString>& value);
Json orNull(const std::optional<double>& value);
Json orNull(const std::optional<qint64>& value);
Json orNull(const std::optional<bool>& value);
template <typename T>
Json orNullRecord(const std::optional<T>& value) {
  return value ? value->toJson() : Json(nullptr);
}
template <typename T>
Json recordList(const ReadOnlyList<T>& list) {
  Json out = Json::array();
  for (const T& item : list) out.push_back(item.toJson());
  return out;
}
template <typename T>
Json orNullRecords(const std::optional<ReadOnlyList<T>>& list) {
  return list ? recordList(*list) : Json(nullptr);
}
Json textList(const ReadOnlyList<QString>& list);
Json str(const QString& text);

// "Name(a: 1, b: x)" built field by field.
using TextForm = RecordTextForm;

}  // namespace oklavo::basketjson
