/*
 * Builds the whole message in the constructor, so that what() can stay noexcept and merely return
 * stored text, for example "ApiGatewayTransportException(bad_request, outcome_uncertain)".
 */
#include "core/local_network/api_gateway_transport_exception.h"

namespace oklavo {

ApiGatewayTransportException::ApiGatewayTransportException(ApiGatewayErrorCode code,
                                                           bool outcomeUncertain)
    : code_(code), outcomeUncertain_(outcomeUncertain) {
  what_ = ("ApiGatewayTransportException(" + apiGatewayWireCode(code_) +
           (outcomeUncertain_ ? QStringLiteral(", outcome_uncertain") : QString()) + ")")
              .toStdString();
}

}  // namespace oklavo
