/*
 * Creates the hubs as a child of the server, then lets the relay hub register itself on them.
 */
#include "testing/backend/hub_endpoints.h"

#include "testing/backend/sim_relay_hub.h"

namespace oklavo::sim {

SimHubs& registerHubEndpoints(BackendServer& server, std::shared_ptr<SimBasketBook> book) {
  auto* hubs = new SimHubs(server, std::move(book), &server);
  SimRelayHub::registerOn(server, *hubs);
  return *hubs;
}

}  // namespace oklavo::sim
