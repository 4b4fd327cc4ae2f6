#pragma once
// The master side of the till link in the registry: the services a master
// till's request services hand a linked till's requests to. This till never
// runs as a master (its role is always slave), so nothing calls them here;
// the master runtime, when a test or the developer option starts one, finds
// them registered.

#include "core/config/locator.h"

namespace oklavo::till_link_master_wiring {

// MasterApiBaseUrlProvider, MasterSessionProvider, MasterApiRequestHandler
// (the forwarder), MasterPaymentRequestHandler (the payment executor over
// the till's own payment flow), MasterCollectionRequestHandler (over the
// card collection runner), MasterSalesRequestExecutor (the sales requests on
// this till's terminal), MasterSalesEventPublisher (detached until a
// master runtime attaches its server), singletons; MasterPairingService,
// made when a master runtime first asks for it.
void registerServices(Locator& locator);

}  // namespace oklavo::till_link_master_wiring
