#pragma once
// The failure of a request that a linked till forwarded through its master.

#include <exception>
#include <string>

#include "core/local_network/api_gateway_error_code.h"

namespace oklavo {

class ApiGatewayTransportException : public std::exception {
 public:
  // `outcomeUncertain`: the request was not safe to repeat and may have been
  // carried out before the link failed.
  explicit ApiGatewayTransportException(ApiGatewayErrorCode code, bool outcomeUncertain = false);

  ApiGatewayErrorCode code() const { return code_; }
  bool outcomeUncertain() const { return outcomeUncertain_; }
  // "ApiGatewayTransportException(<wire code>)", with ", outcome_uncertain"
  // before the closing parenthesis when the outcome is uncertain.
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  ApiGatewayErrorCode code_;
  bool outcomeUncertain_;
  std::string what_;
};

}  // namespace oklavo
