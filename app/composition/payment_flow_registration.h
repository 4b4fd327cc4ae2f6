#pragma once
// The take-payment flow in the registry: the payment handler over the basket
// engine, the alerts and the hubs, and the steps after every successful sale.

#include <memory>

namespace oklavo {
class Locator;
namespace hub {
class SalesPersistentHubEvents;
}
}

namespace oklavo::payment_flow_registration {

// The payment without a terminal and the payment handler, after the basket
// engine.
void registerPaymentHandler(Locator& locator);
// The terminal payments' recovery coordinator and its reconciliation timer.
void registerRecoveryCoordinator(Locator& locator);

// The terminal gateways the factory hands out by id ("pavo"): the PAVO
// terminal app over its intent channel.
void installTerminalGateways();

// The collection hub's message layer (its registry place, before the basket
// hub's events).
void registerCollectionHubEvents(Locator& locator);

// The sale pushes of the sales hub and its sale-result time-out, on the
// registry's sales hub events.
void installSalesHubSaleFlow(const std::shared_ptr<hub::SalesPersistentHubEvents>& events);

// The suspended sales of the PAVO terminal (`PavoSuspendedSaleFlow`), with
// its handlers on the registry's sales hub events (registered before it).
void registerPavoSuspendedSales(Locator& locator);

}  // namespace oklavo::payment_flow_registration
