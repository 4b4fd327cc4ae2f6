#pragma once
// The one reader of REST replies: what every REST service does with what the
// shared HTTP client hands back.
//
// The shared client hands back, as an answer, every reply below 500 other
// than 401 and 429, so that its envelope can be read. Whether that answer is
// the call's result or a refusal is decided here, and only here: a status of
// 400 or more, or an envelope whose meta says the call failed (a status code
// of 400 or more, or an error code), is a refusal, unless the call names that
// status as an answer (`RestCall::answers`, say a 404 that means "none"; a
// call that names answers also has a failed envelope handed back whatever
// status came with it, for its caller reads refusals from their envelope). A
// refusal becomes `http::HttpFailure(BadResponse)` carrying the reply, so the
// server's code and text reach the error messages and reports as for every
// other failed call; it never reads as an empty result.
//
// Every service declares the calls it makes, once, in its source:
//   const RestCalls kCalls{{"GET", "/App/Product/ScaleSettings/{salesPointId}"}, ...};
// ("{name}" stands for one path segment that varies). The declarations make
// the list of the till's calls that `RestCalls::all` gives.

#include <QString>
#include <initializer_list>
#include <optional>
#include <vector>

#include "core/http/http_types.h"
#include "core/model/json_read.h"

namespace oklavo {

struct RestCall {
  QString method;
  // The path as the service sends it, "{name}" for a varying segment.
  QString path;
  // Statuses of 400 or more that this call reads as answers.
  std::vector<int> answers = {};

  // "GET /App/Product/ScaleSettings/{salesPointId}"
  QString name() const { return method + QLatin1Char(' ') + path; }
  bool matches(const QString& method, const QString& path) const;
};

class RestCalls {
 public:
  RestCalls(std::initializer_list<RestCall> calls);
  RestCalls(const RestCalls&) = delete;
  RestCalls& operator=(const RestCalls&) = delete;

  // Every call the services of this program declare.
  static std::vector<RestCall> all();
  // The declared call a request is, or none.
  static std::optional<RestCall> of(const http::RequestOptions& request);
};

// The refusal a reply is, or none when it is the call's answer.
std::optional<http::HttpFailure> refusalOf(const http::Response& response);

// Throws the refusal the reply is; does nothing for an answer.
void judgeReply(const http::Response& response);

// The parsed body of an answer. Throws the refusal the reply is, and
// `JsonReadError` when an answer has no body or the body is not JSON, so a
// reply without a body fails like a mistyped one.
Json replyBody(const http::Response& response);

}  // namespace oklavo
