#pragma once
// The take-payment flow in the registry: the payment handler over the basket
// engine, the alerts and the hubs, and the steps after every successful sale.

namespace oklavo {
class Locator;
}

namespace oklavo::payment_flow_registration {

// The payment without a terminal and the payment handler, after the basket
// engine.
void registerPaymentHandler(Locator& locator);

}  // namespace oklavo::payment_flow_registration
