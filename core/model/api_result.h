#pragma once
// The back-end's reply envelope {Meta, result}.
//
// Reading rules: the meta object comes from "Meta", else "meta"; each meta
// field from its PascalCase key, else its camelCase key; the payload from
// "result" only. Values of the wrong JSON kind make the reader throw
// `JsonReadError`; nothing is defaulted.

#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/model/json_read.h"
#include "core/model/read_only_list.h"
#include "core/model/text_form.h"

namespace oklavo {

struct ApiMessage {
  std::optional<QString> type;
  std::optional<QString> message;

  // "Type" else "type": an integer becomes its decimal text, a text is kept;
  // "Message" else "message": a text. Null leaves a field absent.
  static ApiMessage fromJson(const Json& json);
  // {"Type", "Message"}, null for an absent field.
  Json toJson() const;
  QString toString() const;
  bool operator==(const ApiMessage&) const = default;
};

struct ApiMeta {
  std::optional<QString> responseDateTime;
  std::optional<QString> elapsedTime;
  std::optional<int> statusCode;
  // In the order sent; empty when the reply has none.
  ReadOnlyList<ApiMessage> messages;
  std::optional<QString> errorCode;

  static ApiMeta fromJson(const Json& json);
  // {"ResponseDateTime", "ElapsedTime", "StatusCode", "Messages", "ErrorCode"}
  // in that order; absent values are written as null, "Messages" always as a
  // list.
  Json toJson() const;
  QString toString() const;
  bool operator==(const ApiMeta&) const = default;
};

// "Name(responseDateTime: …, elapsedTime: …, statusCode: …, messages: …,
// errorCode: …)": the text form of a reply's meta record, for every meta type
// with these five fields whatever rules its reader follows.
template <typename Meta>
QString metaTextForm(const char* typeName, const Meta& meta) {
  return RecordTextForm(typeName)
      .field("responseDateTime", meta.responseDateTime)
      .field("elapsedTime", meta.elapsedTime)
      .field("statusCode", meta.statusCode)
      .field("messages", meta.messages)
      .field("errorCode", meta.errorCode)
      .str();
}

template <typename T>
struct ApiResult {
  std::optional<ApiMeta> meta;
  std::optional<T> result;

  // `readPayload` turns the raw "result" value into T; it is not called when
  // "result" is missing or null. What it throws passes through unchanged.
  static ApiResult fromJson(const Json& json, const std::function<T(const Json&)>& readPayload);

  // Status code 200 and a present result.
  bool isSuccess() const { return meta && meta->statusCode == 200 && result.has_value(); }
  bool operator==(const ApiResult&) const = default;

  // "ApiResult<{T}>(meta: {meta}, result: {result})"; the payload's text form
  // is `textForm(T)` and its type name `typeNameOf<T>()`.
  QString toString() const {
    return QStringLiteral("ApiResult<%1>(meta: %2, result: %3)")
        .arg(typeNameOf<T>(), textForm(meta), textForm(result));
  }
};

namespace detail {
// Reads the meta object of an envelope ("Meta", else "meta"); throws on a
// value that is neither an object nor null.
std::optional<ApiMeta> readEnvelopeMeta(const Json& envelope);
}  // namespace detail

template <typename T>
ApiResult<T> ApiResult<T>::fromJson(const Json& json, const std::function<T(const Json&)>& readPayload) {
  if (!json.is_object()) throw JsonReadError("ApiResult: envelope is not a JSON object");
  ApiResult out;
  out.meta = detail::readEnvelopeMeta(json);
  auto it = json.find("result");
  if (it != json.end() && !it->is_null()) out.result = readPayload(*it);
  return out;
}

}  // namespace oklavo
