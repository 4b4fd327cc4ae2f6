#pragma once
// What would bring this till up as a master: read the device role and, when
// the till may and should be master, start the session server with its LAN
// listener, advertise it (DNS-SD), start the relay coordinator and the relay
// jobs, and make the server the process's active one; `shutdownServerOnly`
// stops all of it again.
//
// In the program the role decision always says slave, so
// `startIfConfigured` only writes its diagnostic line. Tests, and the
// developer option of scripts/run (`--link-master`, see docs/till-link.md),
// give the runtime a role source of their own that says master.
//
// The active server is held for the process (outside any instance), so the
// master's screens reach it across a reset of the registry.

#include <QCoroTask>
#include <QHostAddress>
#include <functional>
#include <memory>
#include <optional>

#include "core/local_network/local_network_role.h"
#include "core/till_link/master/local_master_server.h"

namespace oklavo {

class MasterLanListener;
class MasterServiceAdvertiser;
namespace relay {
class HubMasterRelayCoordinator;
class MasterRelayRegistrar;
}  // namespace relay

class LocalNetworkMasterRuntime {
 public:
  // Where the runtime reads the role: the program's role store and
  // capability resolver, or a source of a test's or the developer option's.
  struct RoleSource {
    std::function<QCoro::Task<std::optional<LocalNetworkRole>>()> readStored;
    std::function<DeviceCapabilities()> capabilities;
  };

  struct Options {
    RoleSource role;
    // Everything the server is built from (its registry, pairing, settings,
    // handlers, de-duplicator, identity and slave limit); clock and timers
    // too.
    LocalMasterServer::Options server;
    std::shared_ptr<MasterServiceAdvertiser> advertiser;
    // Built when the master starts; none: no relay.
    std::function<std::shared_ptr<relay::HubMasterRelayCoordinator>()> relayCoordinator;
    // Called once the relay coordinator is in the registry, before it
    // starts: the hubs that serve linked tills listen to it from here on.
    std::function<void()> relayRegistered;
    std::shared_ptr<relay::MasterRelayRegistrar> registrar;
    // Where the listener listens; the port is the settings' port, else this
    // one (0: one the system chooses).
    QHostAddress address = QHostAddress::Any;
    quint16 fallbackPort = 0;
  };

  explicit LocalNetworkMasterRuntime(Options options);
  ~LocalNetworkMasterRuntime();

  // The program's role source (always slave in this build).
  static RoleSource programRoleSource(std::shared_ptr<LocalNetworkRoleStore> store,
                                      std::shared_ptr<LocalNetworkCapabilityResolver> capabilities);

  QCoro::Task<void> startIfConfigured(bool headless = false);
  QCoro::Task<void> shutdownServerOnly();

  // The running server, for the master's screens.
  static std::shared_ptr<LocalMasterServer> activeServer();
  // An active server with a bound listener.
  static bool isRunning();
  // Fired when the active server is replaced and on each of its events.
  static relay::RelayStream<bool>& serverChanges();
  // The listener's port while running, else 0.
  static quint16 listeningPort();

 private:
  QCoro::Task<void> startAsMaster();
  static void setActiveServer(std::shared_ptr<LocalMasterServer> server);

  Options options_;
  std::shared_ptr<relay::HubMasterRelayCoordinator> coordinator_;
  // A pairing the registrar binds while the master runs is joined at once:
  // the linked till that claimed it sends its PAIR over it next.
  std::unique_ptr<EventSubscription> boundPairings_;
  bool starting_ = false;
};

}  // namespace oklavo
