#pragma once
// The HTTP statuses the application names.

#include <QString>
#include <optional>

namespace oklavo {

enum class HttpStatusCode {
  Ok = 200,
  Created = 201,
  Accepted = 202,
  NoContent = 204,
  BadRequest = 400,
  Unauthorized = 401,
  Forbidden = 403,
  NotFound = 404,
  MethodNotAllowed = 405,
  Conflict = 409,
  UnprocessableEntity = 422,
  TooManyRequests = 429,
  InternalServerError = 500,
  BadGateway = 502,
  ServiceUnavailable = 503,
  GatewayTimeout = 504,
};

inline int httpStatusNumber(HttpStatusCode code) { return static_cast<int>(code); }

// "ok", "badRequest", ...
QString httpStatusCodeName(HttpStatusCode code);
// "HttpStatusCode." followed by the name.
QString httpStatusCodeText(HttpStatusCode code);

// None for none, the matching value for a known status; throws
// std::invalid_argument "Unknown status code: <n>" for any other number.
std::optional<HttpStatusCode> httpStatusCodeFromInt(std::optional<int> status);

// Like httpStatusCodeFromInt, but none for an unknown number; never throws.
std::optional<HttpStatusCode> statusCodeOf(std::optional<int> status) noexcept;

}  // namespace oklavo
