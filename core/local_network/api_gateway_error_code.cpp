/*
 * Maps each failure code to its text on the link and back. The reverse way searches with the
 * forward mapping, so the texts are written down once.
 */
#include "core/local_network/api_gateway_error_code.h"

namespace oklavo {

QString apiGatewayWireCode(ApiGatewayErrorCode code) {
  switch (code) {
    case ApiGatewayErrorCode::BadRequest: return QStringLiteral("bad_request");
    case ApiGatewayErrorCode::RequestTooLarge: return QStringLiteral("request_too_large");
    case ApiGatewayErrorCode::UpstreamUnreachable: return QStringLiteral("upstream_unreachable");
    case ApiGatewayErrorCode::UpstreamTimeout: return QStringLiteral("upstream_timeout");
    case ApiGatewayErrorCode::GatewayUnavailable: return QStringLiteral("gateway_unavailable");
    case ApiGatewayErrorCode::Internal: return QStringLiteral("internal");
  }
  // Reached only by a value outside the enumeration.
  return {};
}

std::optional<ApiGatewayErrorCode> apiGatewayErrorCodeFromWire(const QString& wire) {
  // A new code must also join this array, or its text is never recognised here.
  for (ApiGatewayErrorCode code : kApiGatewayErrorCodes) {
    if (apiGatewayWireCode(code) == wire) return code;
  }
  return std::nullopt;
}

}  // namespace oklavo
