#include "testing/backend/hub_endpoints.h"

namespace oklavo::sim {

SimHubs& registerHubEndpoints(BackendServer& server, std::shared_ptr<SimBasketBook> book) {
  return *new SimHubs(server, std::move(book), &server);
}

}  // namespace oklavo::sim
