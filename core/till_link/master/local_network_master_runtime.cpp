/*
 * Starts and stops one master server with its LAN listener, keeping both in process-wide state
 * that the static accessors read without an instance. `startIfConfigured` checks the role and
 * hands over to `startAsMaster`, which binds the port before it publishes the server, then
 * advertises it and starts the relay parts. `shutdownServerOnly` first silences what could start
 * the relay again, then stops the relay, unpublishes the server and disposes of it last. Only the
 * relay coordinator, its pairing subscription and the `starting_` flag belong to the instance.
 */
#include "core/till_link/master/local_network_master_runtime.h"

#include "core/utils/unawaited.h"

#include "core/config/locator.h"
#include "core/diagnostics/log_categories.h"
#include "core/till_link/master/master_lan_listener.h"
#include "core/till_link/master/master_service_advertiser.h"
#include "core/till_link/master/master_settings_repository.h"
#include "core/till_link/master_relay_coordinator.h"
#include "core/till_link/master_relay_registrar.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// `changes` outlives each server, so a subscriber stays connected across a stop and a new start.
// `serverEvents` belongs to the current `server` and has to be replaced together with it.
struct ProcessState {
  std::shared_ptr<LocalMasterServer> server;
  std::unique_ptr<EventSubscription> serverEvents;
  std::unique_ptr<MasterLanListener> listener;
  relay::RelayStream<bool> changes;
};

ProcessState& process() {
  static ProcessState state;
  return state;
}

}  // namespace

LocalNetworkMasterRuntime::LocalNetworkMasterRuntime(Options options) : options_(std::move(options)) {}

LocalNetworkMasterRuntime::~LocalNetworkMasterRuntime() = default;

LocalNetworkMasterRuntime::RoleSource LocalNetworkMasterRuntime::programRoleSource(
    std::shared_ptr<LocalNetworkRoleStore> store, std::shared_ptr<LocalNetworkCapabilityResolver> capabilities) {
  // The coroutine reads `store` through its closure, so the RoleSource must stay alive until the
  // task has finished; the runtime keeps it in `options_`.
  return {[store]() -> QCoro::Task<std::optional<LocalNetworkRole>> { co_return co_await store->readStored(); },
          [capabilities] { return capabilities->resolve(); }};
}

std::shared_ptr<LocalMasterServer> LocalNetworkMasterRuntime::activeServer() { return process().server; }

bool LocalNetworkMasterRuntime::isRunning() {
  return process().server && process().listener && process().listener->isListening();
}

relay::RelayStream<bool>& LocalNetworkMasterRuntime::serverChanges() { return process().changes; }

quint16 LocalNetworkMasterRuntime::listeningPort() {
  return process().listener && process().listener->isListening() ? process().listener->port() : 0;
}

void LocalNetworkMasterRuntime::setActiveServer(std::shared_ptr<LocalMasterServer> server) {
  ProcessState& state = process();
  // Setting the same server again keeps the subscription and emits nothing. Otherwise the old
  // server's subscription goes first, and the final emit comes after the swap, so a subscriber
  // that calls `activeServer` sees the new one.
  if (state.server == server) return;
  state.serverEvents.reset();
  state.server = std::move(server);
  if (state.server) {
    state.serverEvents = state.server->events().listen([](const MasterServerEvent&) { process().changes.emit(true); });
  }
  state.changes.emit(true);
}

QCoro::Task<void> LocalNetworkMasterRuntime::startIfConfigured(bool headless) {
  // `starting_` covers the awaits below, before `isRunning` can be true. A second call in that
  // time returns at once and does not wait for the first to finish.
  if (starting_ || isRunning()) co_return;
  starting_ = true;
  try {
    const std::optional<LocalNetworkRole> stored = co_await options_.role.readStored();
    const DeviceCapabilities capabilities = options_.role.capabilities();
    // An empty `stored` also differs from `master`, so a till with no stored role stays down just
    // as one with another role does.
    if (!capabilities.canBeMaster || stored != LocalNetworkRole::master) {
      const QString role = stored ? localNetworkRoleName(*stored) : QStringLiteral("null");
      ProjectLogger::diagnostic(lcTillLink(), QStringLiteral("RelayDiag: runtime master degil rol=%1 canBeMaster=%2 headless=%3")
                                                  .arg(role, boolText(capabilities.canBeMaster), boolText(headless)));
      starting_ = false;
      co_return;
    }
    co_await startAsMaster();
  } catch (...) {
    // Cleared on a throw as well; otherwise this instance would refuse every later start.
    starting_ = false;
    throw;
  }
  starting_ = false;
}

QCoro::Task<void> LocalNetworkMasterRuntime::startAsMaster() {
  const MasterSettings settings = co_await options_.server.settings->load();
  auto server = std::make_shared<LocalMasterServer>(options_.server);
  // The listener keeps these handlers, so they hold the server weakly and do not extend its life.
  // Once it is gone, `wake` answers false and `waitingForAuth` answers 0.
  std::weak_ptr<LocalMasterServer> weak = server;
  MasterLanListener::Handlers handlers;
  handlers.serve = [weak](std::shared_ptr<LinkTransport> transport) {
    if (auto s = weak.lock()) s->serveTransport(std::move(transport));
  };
  handlers.masterId = [repository = options_.server.settings]() -> QCoro::Task<QString> {
    const MasterSettings current = co_await repository->load();
    co_return current.masterId;
  };
  handlers.wake = [weak](const QString& deviceId) {
    auto s = weak.lock();
    return s && s->wakePending(deviceId);
  };
  handlers.waitingForAuth = [weak]() -> std::size_t {
    auto s = weak.lock();
    return s ? s->lanTransportsWaitingForAuth() : 0;
  };
  auto listener = std::make_unique<MasterLanListener>(std::move(handlers), options_.server.timers);
  // Only 1 to 65535 is taken from the settings. A stored 70000 gives the fallback port, where the
  // cast alone would wrap it to 4464.
  const quint16 port = settings.port && *settings.port > 0 && *settings.port < 65536 ? quint16(*settings.port)
                                                                                     : options_.fallbackPort;
  // On failure nothing has been published or advertised yet, so disposing of the local server is
  // enough, and a later call can try again.
  if (!listener->listen(options_.address, port)) {
    ProjectLogger::error(lcTillLink(), QStringLiteral("LocalMaster: dinleyici acilamadi port=%1").arg(port));
    co_await server->dispose();
    co_return;
  }
  // Read back from the listener because a requested port of 0 becomes a real one only after
  // binding; this is the number advertised.
  const quint16 bound = listener->port();
  // Stored before `setActiveServer`, whose emit may lead a subscriber to ask `isRunning` or
  // `listeningPort`.
  process().listener = std::move(listener);
  setActiveServer(server);
  ProjectLogger::info(lcTillLink(), QStringLiteral("LocalMaster: dinleniyor port=%1").arg(bound));
  if (options_.advertiser) co_await options_.advertiser->start(settings.masterId, bound);
  if (options_.relayCoordinator) {
    coordinator_ = options_.relayCoordinator();
    if (coordinator_) {
      // The sales hub reaches the linked tills on the relay through it.
      Locator& registry = Locator::instance();
      if (!registry.isRegistered<MasterRelayCoordinator>()) {
        registry.registerSingleton<MasterRelayCoordinator>([c = coordinator_] { return c; });
      }
      if (options_.relayRegistered) options_.relayRegistered();
      co_await coordinator_->startIfPaired(server->relayPort());
      if (options_.registrar) {
        const std::weak_ptr<relay::HubMasterRelayCoordinator> coordinator = coordinator_;
        const std::weak_ptr<relay::LocalMasterServer> port = server->relayPort();
        boundPairings_ = options_.registrar->changes().listen([coordinator, port](const bool&) {
          const auto running = coordinator.lock();
          const auto served = port.lock();
          if (running && served) unawaited(running->startIfPaired(served));
        });
      }
    }
  }
  // Comes after the subscription above, so a pairing bound by this kick already has a listener.
  if (options_.registrar) {
    options_.registrar->setStarted(true);
    co_await options_.registrar->kick();
  }
}

QCoro::Task<void> LocalNetworkMasterRuntime::shutdownServerOnly() {
  // Dropped first, so a change emitted while the registrar stops cannot start the coordinator
  // again.
  boundPairings_.reset();
  if (options_.registrar) {
    options_.registrar->setStarted(false);
    co_await options_.registrar->stop();
  }
  if (coordinator_) {
    co_await coordinator_->stop();
    coordinator_.reset();
  }
  // The local copies keep both objects alive after the process state is cleared. The emit from
  // `setActiveServer` therefore already shows no server and port 0, while closing and disposal
  // follow below.
  std::shared_ptr<LocalMasterServer> server = process().server;
  std::unique_ptr<MasterLanListener> listener = std::move(process().listener);
  setActiveServer(nullptr);
  if (options_.advertiser) co_await options_.advertiser->stop();
  if (listener) listener->close();
  if (server) co_await server->dispose();
}

}  // namespace oklavo
