#pragma once
// Failure codes of a request that a linked till sends through its master.

#include <QString>
#include <array>
#include <optional>

namespace oklavo {

enum class ApiGatewayErrorCode {
  BadRequest,
  RequestTooLarge,
  UpstreamUnreachable,
  UpstreamTimeout,
  GatewayUnavailable,
  Internal,
};

inline constexpr std::array<ApiGatewayErrorCode, 6> kApiGatewayErrorCodes = {
    ApiGatewayErrorCode::BadRequest,          ApiGatewayErrorCode::RequestTooLarge,
    ApiGatewayErrorCode::UpstreamUnreachable, ApiGatewayErrorCode::UpstreamTimeout,
    ApiGatewayErrorCode::GatewayUnavailable,  ApiGatewayErrorCode::Internal,
};

// The code as it travels on the link ("bad_request", "upstream_timeout", ...).
QString apiGatewayWireCode(ApiGatewayErrorCode code);

// The code whose wire form equals `wire` exactly (case-sensitive), or none.
std::optional<ApiGatewayErrorCode> apiGatewayErrorCodeFromWire(const QString& wire);

}  // namespace oklavo
