#pragma once
// Requests and replies of the simulated back-end, and the reply envelope it
// writes: {"Meta": {"ResponseDateTime", "ElapsedTime", "StatusCode",
// "Messages", "ErrorCode"}, "result": ...}.

#include <QByteArray>
#include <QString>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

namespace oklavo::sim {

using Json = nlohmann::ordered_json;

// Message type the simulated back-end gives its refusal messages.
inline constexpr int kErrorMessageType = 2;

struct SimRequest {
  QString method;  // upper case: "GET", "POST", ...
  QString path;    // decoded, without query
  // The path as sent, percent-encoding kept; routes are matched on its
  // segments, each decoded on its own, so "%2F" inside a segment stays there.
  QString encodedPath;
  std::vector<std::pair<QString, QString>> query;
  std::vector<std::pair<QString, QString>> headers;
  QByteArray body;
  // The body was above the server's limit and left out.
  bool bodyTooLarge = false;
  // The correlation id the reply named ("x-correlation-id"): the request's
  // own, else one the server made.
  QString correlationId;
  // The body parsed as JSON, member order kept; absent when empty, not JSON
  // or nested deeper than the JSON limits allow.
  std::optional<Json> json;
  // Values of the {name} segments of the matched route.
  std::map<QString, QString> pathParams;

  // Case-insensitive header look-up.
  std::optional<QString> header(const QString& name) const;
  std::optional<QString> queryValue(const QString& name) const;
};

struct SimResponse {
  int status = 200;
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;

  SimResponse& withHeader(const QByteArray& name, const QByteArray& value);

  // The standard envelope; `result` may be null. HTTP status = `statusCode`.
  static SimResponse envelope(Json result, int statusCode = 200, const QString& errorCode = {});
  // An envelope without result, carrying the error code and, when not empty,
  // one message.
  static SimResponse refusal(const QString& errorCode, int statusCode, const QString& message);
  static SimResponse json(int status, const Json& body);
  static SimResponse raw(int status, QByteArray body, const QByteArray& contentType);

  // The "Meta" object as the back-end writes it.
  static Json meta(int statusCode, const QString& errorCode, Json messages = Json::array());
};

// QString <-> JSON text helpers.
inline Json toJson(const QString& text) { return text.toStdString(); }
inline QString toQString(const Json& text) { return QString::fromStdString(text.get<std::string>()); }

}  // namespace oklavo::sim
