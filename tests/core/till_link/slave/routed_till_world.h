/*
 * Builds the two ends of a link that a test joins over loopback. RealMaster registers slave-1,
 * listens on a free port and hands accepted transports to its session server, whose forwarder gets
 * the back-end URL and the master's header. RoutedTill stores a pairing and stacks link, session
 * modes, gateway and HTTP client on it; startConnected then brings them up in order. Build the
 * master first when the till is to reach it, because its generated masterId goes into the till's
 * constructor.
 */
#pragma once
// A linked till whose back-end calls go through the shared HTTP client as
// the program builds it (the authorisation interceptor over the session
// modes, the gateway adapter as its transport), paired with a real master
// built from the master's own parts (session server, API forwarder,
// de-duplication, LAN listener on loopback) that forwards to the simulated
// back-end with its own credentials.

#include <QTemporaryDir>
#include <memory>

#include "core/cache/key_value_store.h"
#include "core/cache/secure_storage.h"
#include "core/cache/token_cache.h"
#include "core/interceptor/auth_interceptor.h"
#include "core/service/network_module.h"
#include "core/service/token_refresh_service.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/till_link/master/local_master_server.h"
#include "core/till_link/master/master_api_forwarder.h"
#include "core/till_link/master/master_lan_listener.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/slave/slave_api_gateway.h"
#include "core/till_link/slave/slave_session_mode_link.h"
#include "testing/backend/backend_server.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/core/till_link/slave_link_test_peers.h"
#include "tests/support/async.h"

namespace oklavo::testing {

class FixedBackEnd final : public MasterApiBaseUrlProvider {
 public:
  explicit FixedBackEnd(QString url) : url_(std::move(url)) {}
  std::optional<QString> resolve() const override { return url_; }

 private:
  QString url_;
};

// Gives the same header whichever device is asked about, and refresh reports false, so the header
// stays the same for the whole test.
class FixedMasterSession final : public MasterSessionProvider {
 public:
  explicit FixedMasterSession(QString header) : header_(std::move(header)) {}
  std::optional<SlaveSessionSnapshot> snapshot() const override { return std::nullopt; }
  std::optional<QString> authorizationFor(const QString&) const override { return header_; }
  QCoro::Task<bool> refresh() override { co_return false; }

 private:
  QString header_;
};

// The id is a by-value parameter because a coroutine keeps its parameters in its own frame. In a
// capturing lambda that is itself the coroutine, the id would live in the closure, which may be
// gone when the task resumes.
inline QCoro::Task<QString> answerIdentity(std::string masterId) { co_return QString::fromStdString(masterId); }

// The master till: its registry knows "slave-1" with `token`.
struct RealMaster {
  static inline const QString kOwnHeader = QStringLiteral("Bearer master-own-token-5f1c");

  explicit RealMaster(const QString& backEndUrl, const QString& slaveToken) {
    LocalMasterServer::Options options;
    options.registry = world.registry;
    options.settings = world.settings;
    options.api = std::make_shared<MasterApiForwarder>(std::make_shared<FixedBackEnd>(backEndUrl),
                                                       std::make_shared<FixedMasterSession>(kOwnHeader));
    options.deduplicator = std::make_shared<MasterRequestDeduplicator>(world.records);
    options.slaveLimit = []() -> QCoro::Task<std::optional<int>> { co_return 4; };
    server = std::make_shared<LocalMasterServer>(std::move(options));
    // Generated and stored by the master, as in the program.
    masterId = awaitTask(world.settings->load()).masterId;
    awaitTask(world.registry->registerDevice(QStringLiteral("slave-1"), QStringLiteral("Kasa 2"), slaveToken));
    MasterLanListener::Handlers handlers;
    handlers.serve = [this](std::shared_ptr<LinkTransport> transport) { server->serveTransport(std::move(transport)); };
    // Copies the id, so masterId has to be loaded before this line.
    handlers.masterId = [id = masterId.toStdString()] { return answerIdentity(id); };
    handlers.wake = [](const QString&) { return false; };
    listener = std::make_unique<MasterLanListener>(handlers);
    // Port 0 lets the system pick a free port, so tests running side by side don't collide. A
    // failed listen marks the test as failed, but the constructor still finishes.
    EXPECT_TRUE(listener->listen(QHostAddress::LocalHost, 0));
  }
  ~RealMaster() {
    // The listener closes first because its serve handler reaches server through this; no new
    // transport should arrive while the server is being disposed.
    listener->close();
    awaitTask(server->dispose());
  }

  MasterTestWorld world;
  std::shared_ptr<LocalMasterServer> server;
  std::unique_ptr<MasterLanListener> listener;
  QString masterId;
};

// The linked till's side: pairing store, master link, session modes,
// gateway and the shared client with its interceptor.
struct RoutedTill {
  // The till's store holds this token for the master, so RealMaster needs the same text as
  // slaveToken for both sides to share it.
  static inline const QString kToken = QStringLiteral("device-token-of-slave-1-0000000000000000000");
  static inline const QString kOwnUserToken = QStringLiteral("slaves-own-user-token-77");

  // `host` empty: a pairing made over the relay only.
  RoutedTill(const QString& backEndUrl, const QString& masterId, const QString& host, int port,
             SlaveMasterLink::Options options = {}) {
    store->add({masterId, host, port}, kToken);
    // Unless the test brings its own source, network changes are never reported: the callback is
    // dropped and the subscription has nothing to undo.
    if (!options.networkChanges) {
      options.networkChanges = [](std::function<void()>) { return std::make_unique<EventSubscription>([] {}); };
    }
    link = std::make_shared<SlaveMasterLink>(
        store, std::make_shared<MasterResolver>(std::make_shared<HttpMasterIdentityProbe>(options.timers), locator),
        options);
    awaitTask(cache->init());
    tokens = std::make_shared<TokenCache>(cache, std::make_shared<InMemorySecureStorage>());
    awaitTask(tokens->init());
    awaitTask(tokens->setUserToken(kOwnUserToken));
    SlaveSessionModeSources sources;
    sources.role = []() -> QCoro::Task<LocalNetworkRole> { co_return LocalNetworkRole::slave; };
    sources.link = [l = link] { return l; };
    // Reads the field on each call, so a test can set slaveSessionHeader after construction. The
    // lambda captures this, so the object must stay where it was built.
    sources.slaveSessionHeader = [this]() -> QCoro::Task<std::optional<QString>> {
      const std::optional<QString> header = slaveSessionHeader;
      co_return header;
    };
    modes = std::make_shared<SessionModeController>(tokens, slaveSessionModeLink(std::move(sources)));
    gateway = std::make_shared<SlaveApiGateway>(link, options.timers);
    auto refresh = std::make_shared<TokenRefreshService>(tokens, modes);
    client = NetworkModule::apiClient(backEndUrl, QStringLiteral("1.0.0"), QStringLiteral("POS"),
                                      ApiClientInterceptors{.auth = std::make_shared<AuthInterceptor>(tokens, refresh, modes)},
                                      ApiClientRouting{modes, gateway});
  }
  ~RoutedTill() {
    // Taken down from the top: client, gateway and modes are released before the link they were
    // built on is disposed.
    client.reset();
    gateway.reset();
    awaitTask(modes->dispose());
    modes.reset();
    awaitTask(link->dispose());
    // A use count of 1 means only this object's own pointer is left. The result is not checked, so
    // running out of time here does not fail the test.
    waitUntil([&] { return link.use_count() == 1; }, std::chrono::seconds(10));
  }

  void startConnected() {
    awaitTask(link->start());
    modes->start();
    // ASSERT_TRUE returns from this method only: on failure resolve is skipped, and the caller
    // runs on unless it checks for the failure itself.
    ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::connected; }, std::chrono::seconds(10)))
        << slaveLinkStatusName(link->status()).toStdString();
    awaitTask(modes->resolve());
  }

  std::shared_ptr<MemoryPairingStore> store = std::make_shared<MemoryPairingStore>();
  std::shared_ptr<ListedLocator> locator = std::make_shared<ListedLocator>();
  std::shared_ptr<SlaveMasterLink> link;
  // The factory captures one in-memory store, so each call hands out that same store.
  std::shared_ptr<CacheService> cache = std::make_shared<CacheService>(
      [store = std::make_shared<InMemoryKeyValueStore>()]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
        co_return store;
      });
  std::shared_ptr<TokenCache> tokens;
  std::optional<QString> slaveSessionHeader;
  std::shared_ptr<SessionModeController> modes;
  std::shared_ptr<SlaveApiGateway> gateway;
  std::shared_ptr<http::HttpClient> client;
};

}  // namespace oklavo::testing
