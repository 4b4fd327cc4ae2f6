#pragma once
// A simulated back-end with its basket book and hubs on loopback, and a
// signed-in user whose token the hubs accept.

#include <QString>
#include <memory>

#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo::testing {

struct HubWorld {
  sim::BackendServer server;
  std::shared_ptr<sim::SimBasketBook> book;
  sim::SimHubs* hubs = nullptr;
  QString token;

  explicit HubWorld(quint16 port = 0) {
    book = sim::registerBasketEndpoints(server);
    hubs = &sim::registerHubEndpoints(server, book);
    server.listen(port);
    token = sim::SimSessions::of(server).issueUserSession(QStringLiteral("user-1")).token;
  }
  QString owner() const { return QStringLiteral("Bearer ") + token; }
  QString hubUrl(sim::SimHub hub) const { return server.baseUrl() + sim::simHubPath(hub); }
};

}  // namespace oklavo::testing
