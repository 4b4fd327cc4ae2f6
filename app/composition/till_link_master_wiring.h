#pragma once
// The master side of the till link in the registry: its link settings
// record, its local database with the paired tills and the request records,
// and the de-duplication of linked tills' requests. This till never runs as
// a master, so nothing here opens the database or reads the settings at
// start-up; the services are only built, ready for the master's session
// server and its pairing.

#include "core/config/locator.h"

namespace oklavo::till_link_master_wiring {

// MasterSettingsRepository, LocalNetworkDatabase, PairedDeviceStore,
// PairedDeviceRegistry and MasterRequestDeduplicator, singletons.
void registerServices(Locator& locator);

// The master runtime, once everything it builds the server from is
// registered, and its start (not awaited): in the program it only writes its
// diagnostic line, as the role says slave. With the developer option
// OKLAVO_LINK_MASTER=1 (scripts/run's OKLAVO_RUN_LINK_MASTER=1) its role
// source says master and it listens on OKLAVO_LINK_MASTER_PORT (default
// 5090). A registry reset stops it first.
void registerRuntime(Locator& locator);

}  // namespace oklavo::till_link_master_wiring
