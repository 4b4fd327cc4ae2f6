#pragma once
// The master side of the till link in the registry. This till never runs as
// a master, so nothing here opens the database, reads the settings or takes
// a request at start-up; the services are only built, ready for the master's
// session server, its pairing and its request services.

#include "core/config/locator.h"

namespace oklavo::till_link_master_wiring {

// MasterSettingsRepository, LocalNetworkDatabase, PairedDeviceStore,
// PairedDeviceRegistry and MasterRequestDeduplicator, singletons.
void registerServices(Locator& locator);

// MasterApiBaseUrlProvider, MasterSessionProvider, MasterApiRequestHandler
// (the forwarder), MasterPaymentRequestHandler (the payment executor over
// the till's own payment flow), MasterCollectionRequestHandler (over the
// card collection runner), MasterSalesRequestExecutor (the sales requests on
// this till's terminal), MasterSalesEventPublisher (detached until a
// master runtime attaches its server), singletons; MasterPairingService,
// made when a master runtime first asks for it.
void registerRequestServices(Locator& locator);

}  // namespace oklavo::till_link_master_wiring
