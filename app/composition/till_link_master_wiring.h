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

// The sales and collection hubs listen to the master relay registered in
// the registry: the runtime calls it once it registered its relay, so the
// hubs take the linked tills' messages whenever they connected.
void attachHubsToMasterRelay();

// The master runtime, once everything it builds the server from is
// registered, and its start (not awaited): in the program it only writes its
// diagnostic line, as the role says slave. With the developer option
// OKLAVO_LINK_MASTER=1 (scripts/run's OKLAVO_RUN_LINK_MASTER=1) its role
// source says master and it listens on OKLAVO_LINK_MASTER_PORT (default
// 5090). A registry reset stops it first.
void registerRuntime(Locator& locator);

}  // namespace oklavo::till_link_master_wiring
