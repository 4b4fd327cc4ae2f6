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

}  // namespace oklavo::till_link_master_wiring
