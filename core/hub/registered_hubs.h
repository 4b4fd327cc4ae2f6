#pragma once
// The three hub services of the service registry, as the start-up, the
// token renewal, the registry reset and the environment selector reach
// them. Hubs the registry has not built yet are left alone.

#include <QCoroTask>

namespace oklavo::hub {

// Sales, basket, collection, in that order; completes when all three are
// down. Never throws.
QCoro::Task<void> disconnectRegisteredHubs();
// Every hub checks its connection (trigger tokenAvailable); returns at once.
void connectRegisteredHubsIfNeeded();

}  // namespace oklavo::hub
