/*
 * Looks up values in simulated requests and builds the replies. envelope() and refusal() both add
 * the object from meta() and pass the document to json(), which dumps it and hands it to raw(),
 * where the SimResponse is filled. The status code goes into both the HTTP status and the Meta
 * object, so the two agree.
 */
#include "testing/backend/sim_http.h"

#include <QDateTime>

namespace oklavo::sim {

std::optional<QString> SimRequest::header(const QString& name) const {
  for (const auto& [key, value] : headers) {
    // With repeated headers the first match wins.
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return std::nullopt;
}

std::optional<QString> SimRequest::queryValue(const QString& name) const {
  for (const auto& [key, value] : query) {
    // Names are case-sensitive here, unlike in header(): "Page" does not find "page".
    if (key == name) return value;
  }
  return std::nullopt;
}

SimResponse& SimResponse::withHeader(const QByteArray& name, const QByteArray& value) {
  // Appends without replacing, so setting a name twice leaves two entries.
  headers.emplace_back(name, value);
  return *this;
}

Json SimResponse::meta(int statusCode, const QString& errorCode, Json messages) {
  const QDateTime now = QDateTime::currentDateTime();
  Json out = Json::object();
  // Local time with its offset, for example "2024-05-01T12:00:00.123+03:00".
  out["ResponseDateTime"] = toJson(now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs));
  out["ElapsedTime"] = "00:00:00.0000000";
  out["StatusCode"] = statusCode;
  out["Messages"] = std::move(messages);
  // No error is written as a JSON null, not as an empty text.
  out["ErrorCode"] = errorCode.isEmpty() ? Json() : toJson(errorCode);
  return out;
}

SimResponse SimResponse::envelope(Json result, int statusCode, const QString& errorCode) {
  Json body = Json::object();
  body["Meta"] = meta(statusCode, errorCode);
  body["result"] = std::move(result);
  return json(statusCode, body);
}

SimResponse SimResponse::refusal(const QString& errorCode, int statusCode, const QString& message) {
  Json messages = Json::array();
  if (!message.isEmpty()) messages.push_back({{"Type", kErrorMessageType}, {"Message", toJson(message)}});
  Json body = Json::object();
  body["Meta"] = meta(statusCode, errorCode, std::move(messages));
  body["result"] = nullptr;
  return json(statusCode, body);
}

SimResponse SimResponse::json(int status, const Json& body) {
  return raw(status, QByteArray::fromStdString(body.dump()), "application/json; charset=utf-8");
}

SimResponse SimResponse::raw(int status, QByteArray body, const QByteArray& contentType) {
  SimResponse out;
  out.status = status;
  out.body = std::move(body);
  // An empty content type leaves the header out altogether.
  if (!contentType.isEmpty()) out.headers.emplace_back("Content-Type", contentType);
  return out;
}

}  // namespace oklavo::sim
