#pragma once
// Registers the three persistent hubs on the simulated back-end (see
// sim_hubs.h) and the linked-device relay hub (sim_relay_hub.h). The
// basket hub answers its commands from `book`, the book of the REST basket
// endpoints, so both roads see the same baskets.

#include <memory>

#include "testing/backend/backend_server.h"
#include "testing/backend/sim_basket.h"
#include "testing/backend/sim_hubs.h"

namespace oklavo::sim {

// The hubs live as long as the server (they are its child).
SimHubs& registerHubEndpoints(BackendServer& server, std::shared_ptr<SimBasketBook> book);

}  // namespace oklavo::sim
