#pragma once
// The linked-till ("slave") side of the till link in the registry: the
// master link with its real parts (the pairing store, the resolver over the
// saved address and Avahi's DNS-SD browser, the LAN and relay transports,
// the wake polls and the network watch), the relay paths, the saved-master
// opener and the relay pairing forgetter, and the runtime that starts them.
//
// The runtime is registered eagerly but started only at the end of start-up
// (`startRuntime`, not awaited) and after every registry reset; the reset
// awaits its shutdown (the registration's dispose function) first.

#include <QCoroTask>

#include "core/config/locator.h"

namespace oklavo::till_link_slave_wiring {

// MasterDiscovery, MasterIdentityProbe, MasterLocator and MasterResolver,
// SlaveRelayCredentialSource, SlaveRelayLinkPath, SavedMasterRelayOpener,
// SlavePairingForgetter (lazy); SlaveMasterLink (eager) and its views
// SlaveLinkControl and SlavePairingMasterFinder.
void registerLink(Locator& locator);

// LocalNetworkSlaveRuntime, eager; its dispose function is its shutdown.
void registerRuntime(Locator& locator);

// Starts the registered runtime without waiting for it; the runtime is kept
// alive until its start has run.
void startRuntime();

}  // namespace oklavo::till_link_slave_wiring
