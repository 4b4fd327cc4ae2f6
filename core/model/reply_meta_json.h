#pragma once
// The camelCase meta object of a reply and its messages, read and written by
// the strict rules of basket_json.h, for every meta record with the fields
//   {"responseDateTime", "elapsedTime", "statusCode", "messages", "errorCode"}
// and every message record with {"type", "message"}. The error code is read
// as the record declares it: a text, or a number cut to an integer.
// Also the reply envelope {"result", "meta"} of such records.

#include <type_traits>

#include "core/model/api_result.h"
#include "core/model/basket_json.h"

namespace oklavo::basketjson {

template <typename Message>
Message readReplyMessage(const Json& json, const char* typeName) {
  jsonread::requireObject(json, typeName);
  return Message{integer(json, "type"), text(json, "message")};
}

template <typename Message>
Json replyMessageJson(const Message& message) {
  Json out = Json::object();
  out["type"] = orNull(message.type);
  out["message"] = orNull(message.message);
  return out;
}

template <typename Message>
QString replyMessageTextForm(const char* typeName, const Message& message) {
  return TextForm(typeName).field("type", message.type).field("message", message.message).str();
}

template <typename Meta>
Meta readReplyMeta(const Json& json, const char* typeName) {
  jsonread::requireObject(json, typeName);
  using Message = typename decltype(Meta::messages)::value_type::value_type;
  Meta out;
  out.responseDateTime = text(json, "responseDateTime");
  out.elapsedTime = text(json, "elapsedTime");
  out.statusCode = integer(json, "statusCode");
  out.messages = records<Message>(json, "messages", &Message::fromJson);
  if constexpr (std::is_same_v<decltype(out.errorCode), std::optional<QString>>) {
    out.errorCode = text(json, "errorCode");
  } else {
    out.errorCode = integer(json, "errorCode");
  }
  return out;
}

template <typename Meta>
Json replyMetaJson(const Meta& meta) {
  Json out = Json::object();
  out["responseDateTime"] = orNull(meta.responseDateTime);
  out["elapsedTime"] = orNull(meta.elapsedTime);
  out["statusCode"] = orNull(meta.statusCode);
  out["messages"] = orNullRecords(meta.messages);
  out["errorCode"] = orNull(meta.errorCode);
  return out;
}

// A reply record {result, meta}: both read by their records' own readers.
template <typename Reply>
Reply readReply(const Json& json, const char* typeName) {
  jsonread::requireObject(json, typeName);
  using Result = typename decltype(Reply::result)::value_type;
  using Meta = typename decltype(Reply::meta)::value_type;
  return Reply{record<Result>(json, "result", &Result::fromJson), record<Meta>(json, "meta", &Meta::fromJson)};
}

template <typename Reply>
Json replyJson(const Reply& reply) {
  Json out = Json::object();
  out["result"] = orNullRecord(reply.result);
  out["meta"] = orNullRecord(reply.meta);
  return out;
}

template <typename Reply>
QString replyTextForm(const char* typeName, const Reply& reply) {
  return TextForm(typeName).field("result", reply.result).field("meta", reply.meta).str();
}

}  // namespace oklavo::basketjson
