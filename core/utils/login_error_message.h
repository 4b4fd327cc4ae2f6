#pragma once
// Texts of the two sign-in steps (till and user).

#include <QString>
#include <optional>

#include "core/http/http_types.h"

namespace oklavo {

class LoginErrorMessage {
 public:
  LoginErrorMessage() = delete;

  // The error code's text when the trimmed code has a row; else the failure
  // kind's text for a kind other than BadResponse; else the sign-in generic
  // text.
  static QString resolve(const std::optional<QString>& errorCode = std::nullopt,
                         std::optional<http::FailureKind> exceptionType = std::nullopt);

  // The wrong-PIN text for a 401 without an error code; `resolve` otherwise.
  static QString resolveSalesPointPin(const std::optional<QString>& errorCode,
                                      std::optional<int> statusCode,
                                      std::optional<http::FailureKind> exceptionType = std::nullopt);
};

}  // namespace oklavo
