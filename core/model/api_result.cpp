/*
 * Reads and writes the messages and meta data of an API reply. Two field tables tie JSON keys to
 * members, and the fromJson and toJson methods go through them. Keys are accepted with a capital
 * or a small first letter, and a value of the wrong kind raises JsonReadError instead of being
 * skipped.
 */
#include "core/model/api_result.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "core/model/wire_fields.h"

namespace oklavo {

namespace {

using wire::field;
using wire::shownAs;

// The value under "Key", else under "key": `read` is given both keys, so a
// message names them as "Key|key".
template <typename V, std::optional<V> (*Read)(const Json&, jsonread::Keys)>
std::optional<V> eitherCase(const Json& object, const char* key) {
  // Only the first letter changes: "ResponseDateTime" also finds "responseDateTime", but not
  // "responsedatetime".
  std::string camel(key);
  camel[0] = char(std::tolower(static_cast<unsigned char>(camel[0])));
  // The second key points into the local string, so it is valid only during this call.
  return Read(object, {key, camel.c_str()});
}

// A message's "Type|type": an integer becomes its decimal text, a text is kept.
std::optional<QString> messageType(const Json& object, jsonread::Keys keys) {
  const Json* type = jsonread::firstPresent(object, keys);
  if (!type) return std::nullopt;
  // The number 3 becomes "3"; 3.5 is no integer and falls through to the error below.
  if (type->is_number_integer()) return jsonread::textForm(*type);
  if (type->is_string()) return QString::fromStdString(type->get_ref<const std::string&>());
  throw JsonReadError(std::string("Type|type: expected an integer or text, got ") + type->type_name());
}

// The meta's "Messages|messages".
std::optional<ReadOnlyList<ApiMessage>> messageList(const Json& object, jsonread::Keys keys) {
  const Json* list = jsonread::firstPresent(object, keys);
  // An absent list stays none, while an empty one is kept as an empty list.
  if (!list) return std::nullopt;
  if (!list->is_array()) throw JsonReadError(std::string("Messages|messages: expected a list, got ") + list->type_name());
  std::vector<ApiMessage> messages;
  messages.reserve(list->size());
  // One unreadable message makes the whole list fail, since its exception is not caught here.
  for (const Json& item : *list) messages.push_back(ApiMessage::fromJson(item));
  return ReadOnlyList<ApiMessage>(std::move(messages));
}

using EitherText = wire::Keyed<eitherCase<QString, jsonread::optText>, basketjson::str>;

// Reading, writing and the text form all follow this table, so a new member of ApiMessage must be
// entered here to take part.
constexpr auto kApiMessage = wire::model<ApiMessage>(
    "ApiMessage",
    shownAs(field("Type", &ApiMessage::type, wire::Keyed<eitherCase<QString, messageType>, basketjson::str>{}), "type"),
    shownAs(field("Message", &ApiMessage::message, EitherText{}), "message"));

// The status code is read as an integer, unlike the date, elapsed time and error code, which are
// kept as texts.
constexpr auto kApiMeta = wire::model<ApiMeta>(
    "ApiMeta", field("ResponseDateTime", &ApiMeta::responseDateTime, EitherText{}),
    field("ElapsedTime", &ApiMeta::elapsedTime, EitherText{}),
    field("StatusCode", &ApiMeta::statusCode,
          wire::Keyed<eitherCase<int, jsonread::optInt>, [](int code) { return Json(code); }>{}),
    field("Messages", &ApiMeta::messages,
          wire::Keyed<eitherCase<ReadOnlyList<ApiMessage>, messageList>, basketjson::recordList<ApiMessage>>{}),
    field("ErrorCode", &ApiMeta::errorCode, EitherText{}));

}  // namespace

ApiMessage ApiMessage::fromJson(const Json& json) { return kApiMessage.read(json); }
Json ApiMessage::toJson() const { return kApiMessage.write(*this); }
QString ApiMessage::toString() const { return kApiMessage.textForm(*this); }

ApiMeta ApiMeta::fromJson(const Json& json) { return kApiMeta.read(json); }
Json ApiMeta::toJson() const { return kApiMeta.write(*this); }
// Uses metaTextForm rather than the table's own text form, so a change to the table alone need not
// show here.
QString ApiMeta::toString() const { return metaTextForm("ApiMeta", *this); }

namespace detail {

std::optional<ApiMeta> readEnvelopeMeta(const Json& envelope) {
  const Json* meta = jsonread::firstPresent(envelope, {"Meta", "meta"});
  // An envelope without meta data is valid and gives none; one whose "meta" is a list, say, is
  // refused below.
  if (!meta) return std::nullopt;
  if (!meta->is_object()) {
    throw JsonReadError(std::string("Meta|meta: expected an object or null, got ") + meta->type_name());
  }
  return ApiMeta::fromJson(*meta);
}

}  // namespace detail
}  // namespace oklavo
