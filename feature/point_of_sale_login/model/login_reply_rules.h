#pragma once
// Field rules shared by the till's sign-in and identity replies. Only the
// records' .cpp files include this header: it brings <nlohmann/json.hpp>.

#include <cctype>
#include <string>
#include <type_traits>
#include <vector>

#include "core/model/wire_fields.h"

namespace oklavo::login_reply {

// "type" -> "Type": the sign-in reply may send either; the camelCase key
// wins unless it is missing or null.
inline std::string pascalKey(const char* key) {
  std::string out(key);
  if (!out.empty()) out[0] = char(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

// The value under the key, or under its PascalCase twin as well.
inline const Json* find(const Json& object, const char* key, bool eitherCase) {
  if (!eitherCase) return jsonread::firstPresent(object, {key});
  const std::string pascal = pascalKey(key);
  return jsonread::firstPresent(object, {key, pascal.c_str()});
}

// A value read by `Read(object, keys)` (a `jsonread` reader) under the key
// or its PascalCase twin.
template <auto Read>
struct EitherCase {
  auto read(const Json& object, const char* key) const {
    const std::string pascal = pascalKey(key);
    return Read(object, {key, pascal.c_str()});
  }
};

// The text form of any value under the key or its PascalCase twin.
inline std::optional<QString> anyAsText(const Json& object, jsonread::Keys keys) {
  const Json* value = jsonread::firstPresent(object, keys);
  return value ? std::optional<QString>(jsonread::textForm(*value)) : std::nullopt;
}

// The meta record's messages: a list of texts, or of message records read
// by their own `fromJson`. Anything else throws naming `record`.
template <typename Message>
struct Messages {
  const char* record;
  bool eitherCase = false;

  std::optional<ReadOnlyList<Message>> read(const Json& object, const char* key) const {
    const Json* list = find(object, key, eitherCase);
    if (!list) return std::nullopt;
    const std::string what = std::string(record) + '.' + key;
    if (!list->is_array()) throw JsonReadError(what + ": list expected");
    std::vector<Message> out;
    for (const Json& entry : *list) {
      if constexpr (std::is_same_v<Message, QString>) {
        if (!entry.is_string()) throw JsonReadError(what + ": text entries expected");
        out.push_back(QString::fromStdString(entry.get_ref<const std::string&>()));
      } else {
        out.push_back(Message::fromJson(entry));
      }
    }
    return ReadOnlyList<Message>(std::move(out));
  }
  Json write(const ReadOnlyList<Message>& list) const { return wire::DefaultRule<ReadOnlyList<Message>>{}.write(list); }
};

// A part of the reply ("result", "meta"): an object read by R's own
// `fromJson`; another kind throws naming "<record>.<key>".
template <typename R>
struct Part {
  const char* record;
  bool eitherCase = false;

  std::optional<R> read(const Json& object, const char* key) const {
    const Json* part = find(object, key, eitherCase);
    if (!part) return std::nullopt;
    jsonread::requireObject(*part, (std::string(record) + '.' + key).c_str());
    return R::fromJson(*part);
  }
  Json write(const R& value) const { return value.toJson(); }
};

}  // namespace oklavo::login_reply
