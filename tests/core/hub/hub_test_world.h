#pragma once
// A simulated back-end with its basket book and hubs on loopback, and a
// signed-in user whose token the hubs accept.

#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "core/hub/persistent_hub_service.h"
#include "core/hub/pinging_web_socket_transport.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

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

  // What a hub service of a test sees: `userToken` as the stored token, a
  // token that is always fresh, this back-end, and the pinging transport
  // without socket pings (a manual clock would fire them without the event
  // loop turning; the transport's own test covers them).
  hub::PersistentHubEnvironment environment(std::function<std::optional<QString>()> userToken, Clock* clock = nullptr,
                                            TimerSource* timers = nullptr) {
    hub::PersistentHubEnvironment env;
    env.userToken = std::move(userToken);
    env.ensureFreshToken = []() -> QCoro::Task<bool> { co_return true; };
    env.baseUrl = [this] { return server.baseUrl(); };
    env.transportFactory = [timers](std::function<QCoro::Task<QString>()> factory) -> std::unique_ptr<hub::HubTransport> {
      return std::make_unique<hub::PingingWebSocketTransport>(std::chrono::milliseconds(0), std::move(factory), timers);
    };
    env.clock = clock;
    env.timers = timers;
    return env;
  }
};

// A transport the test feeds by hand (`onReceive`): it answers the
// handshake one turn of the event loop later and keeps every text sent.
class FedHubTransport final : public hub::HubTransport {
 public:
  QCoro::Task<void> connect(QString) override { co_return; }
  QCoro::Task<void> send(QString data) override {
    if (data.contains(QStringLiteral("\"protocol\""))) {
      QTimer::singleShot(0, [this] {
        if (onReceive) onReceive(QStringLiteral("{}\x1e"));
      });
    }
    sent.push_back(std::move(data));
    co_return;
  }
  QCoro::Task<void> stop() override {
    if (onClose) onClose(std::nullopt);
    co_return;
  }

  QStringList sent;
};

}  // namespace oklavo::testing

// The names every test of the hub's own code uses.
namespace oklavo::hub {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;
using oklavo::testing::HubWorld;
using oklavo::testing::ManualClock;
using oklavo::testing::waitUntil;
using sim::SimHub;

}  // namespace oklavo::hub
