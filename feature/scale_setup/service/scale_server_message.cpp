/*
 * Digs a text fit for display out of a failed call's reply, and reads the raw body only when it is
 * not a JSON object.
 */
#include "feature/scale_setup/service/scale_server_message.h"

#include <nlohmann/json.hpp>

#include "core/http/http_types.h"

namespace oklavo {

namespace {

// Trimming makes a blank string count as none, so the search goes on; a number or null gives an
// empty text too.
QString messageText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed() : QString();
}

}  // namespace

std::optional<QString> scaleServerMessage(const http::HttpFailure& failure) {
  if (!failure.response()) return std::nullopt;
  const http::Response& response = *failure.response();
  if (const std::optional<Json> body = response.json(); body && body->is_object()) {
    for (const char* metaKey : {"meta", "Meta"}) {
      const auto meta = body->find(metaKey);
      if (meta == body->end() || !meta->is_object()) continue;
      for (const char* listKey : {"messages", "Messages"}) {
        const auto list = meta->find(listKey);
        if (list == meta->end() || !list->is_array() || list->empty()) continue;
        const Json& first = list->front();
        QString text;
        if (first.is_object()) {
          for (const char* key : {"message", "Message"}) {
            // The null default turns a missing key into an empty text instead of an exception.
            if (text.isEmpty()) text = messageText(first.value(key, Json()));
          }
        } else {
          text = messageText(first);
        }
        if (!text.isEmpty()) return text;
      }
    }
    for (const char* key : {"message", "title"}) {
      const auto it = body->find(key);
      if (it != body->end()) {
        if (const QString text = messageText(*it); !text.isEmpty()) return text;
      }
    }
    // A JSON object without a usable text ends the search here, so its raw source is not shown.
    return std::nullopt;
  }
  // At most 500 bytes are decoded, and a start with { or < is taken for JSON or markup, not for a
  // message.
  const QString plain = QString::fromUtf8(response.body.left(500)).trimmed();
  if (!plain.isEmpty() && !plain.startsWith(u'{') && !plain.startsWith(u'<')) return plain;
  return std::nullopt;
}

}  // namespace oklavo
