#pragma once
// The payment terminal gateway of a sales point's POS integration.

#include <memory>

#include "core/enum/pos_integration_type.h"

namespace oklavo {

class PaymentDeviceGateway;

// None for tesvo (the partner payment app); the installed PAVO or KPay
// gateway otherwise (none while that integration installed none).
std::shared_ptr<const PaymentDeviceGateway> paymentGatewayForIntegration(PosIntegrationType integration);

}  // namespace oklavo
