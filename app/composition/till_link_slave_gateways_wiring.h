#pragma once
// The linked till's work on its master in the registry: the payment
// gateway (the payment flow's `MasterTillPayment`) with its store of open
// payments, the card collection gateway, the sales relay, and the device
// message channel the persistent hubs use while the link runs over the
// relay (`hub::SlaveHubChannel`). Each is made at its first use over the
// registered master link; without one (a till that is no linked till) they
// answer that the master is not connected.

#include <QCoroTask>

#include "core/config/locator.h"

namespace oklavo::till_link_slave_gateways_wiring {

void registerServices(Locator& locator);

// The sales relay's start (it listens to the master's sales events) and
// stop, for the linked-till runtime's start-up and shutdown.
void startSalesRelay();
QCoro::Task<void> stopSalesRelay();

}  // namespace oklavo::till_link_slave_gateways_wiring
