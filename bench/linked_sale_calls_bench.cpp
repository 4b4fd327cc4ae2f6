// A sale's REST calls on a linked till, routed through its master over the
// LAN on loopback, against the same calls made directly, in one run.
//
// One sale: GET /App/Basket/GetActiveBasket, three POST
// /App/Basket/AddBasketItem, GET /App/Basket/GetBasket/{id}.
//
// BM_SaleCallsDirect  through the shared HTTP client of a till that is not
//                     linked (authorisation interceptor over the session
//                     modes, gateway adapter around the platform transport)
//                     straight to the simulated back-end
// BM_SaleCallsLinked  the same client on a linked till: each call becomes
//                     an API_REQUEST, signed and sent by the master link to
//                     a master built from its own parts (session server,
//                     de-duplication, API forwarder, LAN listener), which
//                     makes it against the simulated back-end with its own
//                     session and answers with the API_RESPONSE
//
// Goal: linked ≤ 1.5 × direct. Everything, the simulated back-end too,
// runs in this one thread.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QHostAddress>
#include <QTemporaryDir>
#include <memory>

#include "core/cache/key_value_store.h"
#include "core/cache/secure_storage.h"
#include "core/cache/token_cache.h"
#include "core/interceptor/auth_interceptor.h"
#include "core/service/cache_service.h"
#include "core/service/network_module.h"
#include "core/service/token_refresh_service.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/master/local_master_server.h"
#include "core/till_link/master/local_network_database.h"
#include "core/till_link/master/master_api_forwarder.h"
#include "core/till_link/master/master_lan_listener.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master/master_settings_repository.h"
#include "core/till_link/master/paired_device_registry.h"
#include "core/till_link/master/paired_device_store.h"
#include "core/till_link/master/request_record_store.h"
#include "core/till_link/slave/master_resolver.h"
#include "core/till_link/slave/slave_api_gateway.h"
#include "core/till_link/slave/slave_link_pairing_store.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave/slave_session_mode_link.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/sim_basket.h"
#include "testing/backend/sim_sessions.h"

namespace {

using namespace oklavo;

// Waits in the event loop as the program's own loop waits (blocked until an
// event comes). The form with a time limit does not wait: Qt drops
// WaitForMoreEvents there, and the thread would spin on empty polls beside
// the threads it waits for (the HTTP thread, the kernel's flushes).
template <typename Done>
void spinUntil(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

template <typename T>
T benchWait(QCoro::Task<T> task) {
  std::optional<T> out;
  auto run = [](QCoro::Task<T> t, std::optional<T>* o) -> QCoro::Task<void> { o->emplace(co_await std::move(t)); };
  run(std::move(task), &out);
  spinUntil([&] { return out.has_value(); });
  return std::move(*out);
}
void benchWait(QCoro::Task<void> task) {
  bool done = false;
  auto run = [](QCoro::Task<void> t, bool* d) -> QCoro::Task<void> {
    co_await std::move(t);
    *d = true;
  };
  run(std::move(task), &done);
  spinUntil([&] { return done; });
}

std::shared_ptr<CacheService> memoryCache() {
  auto store = std::make_shared<InMemoryKeyValueStore>();
  return std::make_shared<CacheService>([store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return store; });
}

class FixedBase final : public MasterApiBaseUrlProvider {
 public:
  explicit FixedBase(QString url) : url_(std::move(url)) {}
  std::optional<QString> resolve() const override { return url_; }

 private:
  QString url_;
};

class FixedSession final : public MasterSessionProvider {
 public:
  explicit FixedSession(QString header) : header_(std::move(header)) {}
  std::optional<SlaveSessionSnapshot> snapshot() const override { return std::nullopt; }
  std::optional<QString> authorizationFor(const QString&) const override { return header_; }
  QCoro::Task<bool> refresh() override { co_return false; }

 private:
  QString header_;
};

// The linked till's one pairing, in memory.
class OnePairing final : public SlaveLinkPairingStore {
 public:
  explicit OnePairing(SlavePairing pairing) : pairing_(std::move(pairing)) {}
  QCoro::Task<std::optional<SlavePairing>> load() override { co_return std::optional<SlavePairing>(pairing_); }
  QCoro::Task<std::vector<SlavePairingRecord>> loadAll() override {
    co_return std::vector<SlavePairingRecord>{pairing_.record};
  }
  QCoro::Task<void> save(SlavePairing pairing) override {
    pairing_ = std::move(pairing);
    co_return;
  }
  QCoro::Task<void> saveRecord(SlavePairingRecord record) override {
    if (record.masterId == pairing_.record.masterId) pairing_.record = std::move(record);
    co_return;
  }
  QCoro::Task<std::optional<SlavePairing>> activate(QString masterId) override {
    if (masterId != pairing_.record.masterId) co_return std::nullopt;
    co_return std::optional<SlavePairing>(pairing_);
  }
  QCoro::Task<void> remove(QString) override { co_return; }
  QCoro::Task<void> saveOutboundCounterFloor(qint64 floor) override {
    floor_ = floor;
    co_return;
  }
  QCoro::Task<qint64> loadOutboundCounterFloor() override {
    const qint64 floor = floor_;
    co_return floor;
  }

 private:
  SlavePairing pairing_;
  qint64 floor_ = 0;
};

QCoro::Task<QString> identityOf() { co_return QStringLiteral("bench-master"); }

// A till's shared client with its session modes.
struct Till {
  std::shared_ptr<TokenCache> tokens;
  std::shared_ptr<SessionModeController> modes;
  std::shared_ptr<http::HttpClient> client;

  Till(const QString& baseUrl, const QString& userToken, SessionModeLink link,
       std::shared_ptr<SlaveApiGateway> gateway) {
    auto cache = memoryCache();
    benchWait(cache->init());
    tokens = std::make_shared<TokenCache>(cache, std::make_shared<InMemorySecureStorage>());
    benchWait(tokens->init());
    benchWait(tokens->setUserToken(userToken));
    modes = std::make_shared<SessionModeController>(tokens, std::move(link));
    auto refresh = std::make_shared<TokenRefreshService>(tokens, modes);
    client = NetworkModule::apiClient(baseUrl, QStringLiteral("1.0.0"), QStringLiteral("POS"),
                                      ApiClientInterceptors{.auth = std::make_shared<AuthInterceptor>(tokens, refresh, modes)},
                                      ApiClientRouting{modes, std::move(gateway)});
  }
};

struct World {
  static inline const QString kDeviceToken = QStringLiteral("bench-device-token-00000000000000000000000");
  sim::BackendServer server;
  std::shared_ptr<sim::SimBasketBook> book;
  QString userToken;
  QStringList productIds;
  // The master.
  // The master's database folder: a temporary one on the disk the system
  // gives, or under OKLAVO_BENCH_MASTER_DB_ROOT (say /dev/shm, to take the
  // master's synchronous counter writes out of the figure).
  QTemporaryDir dir{qEnvironmentVariableIsEmpty("OKLAVO_BENCH_MASTER_DB_ROOT")
                        ? QDir::tempPath() + QStringLiteral("/oklavo-bench-XXXXXX")
                        : qEnvironmentVariable("OKLAVO_BENCH_MASTER_DB_ROOT") + QStringLiteral("/oklavo-bench-XXXXXX")};
  std::shared_ptr<LocalNetworkDatabase> database;
  std::shared_ptr<CacheService> masterCache = memoryCache();
  std::shared_ptr<MasterSettingsRepository> settings = std::make_shared<MasterSettingsRepository>(masterCache);
  std::shared_ptr<PairedDeviceRegistry> registry;
  std::shared_ptr<LocalMasterServer> master;
  std::unique_ptr<MasterLanListener> listener;
  // The linked till.
  std::shared_ptr<SlaveMasterLink> link;
  std::unique_ptr<Till> linked;
  std::unique_ptr<Till> direct;

  World() {
    book = sim::registerBasketEndpoints(server);
    server.listen();
    userToken = sim::SimSessions::of(server).issueUserSession(QStringLiteral("bench")).token;
    for (const auto& product : book->catalogue()) {
      if (product.price > 0 && productIds.size() < 3) productIds << product.id;
    }

    database = std::make_shared<LocalNetworkDatabase>(dir.filePath(LocalNetworkDatabase::kFileName));
    registry = std::make_shared<PairedDeviceRegistry>(
        std::make_shared<SqlitePairedDeviceStore>(database),
        std::make_shared<SecureLocalNetworkSecretStore>(std::make_shared<InMemorySecureStorage>()), settings);
    benchWait(masterCache->init());
    MasterSettings record;
    record.masterId = QStringLiteral("bench-master");
    record.maxSlaves = 4;
    benchWait(masterCache->cacheObject(MasterSettingsRepository::kSettingsKey, record.toJson()));
    benchWait(registry->registerDevice(QStringLiteral("bench-slave"), QStringLiteral("Kasa 2"), kDeviceToken));
    LocalMasterServer::Options options;
    options.registry = registry;
    options.settings = settings;
    options.api = std::make_shared<MasterApiForwarder>(std::make_shared<FixedBase>(server.baseUrl()),
                                                       std::make_shared<FixedSession>(QStringLiteral("Bearer ") + userToken));
    options.deduplicator = std::make_shared<MasterRequestDeduplicator>(std::make_shared<SqliteRequestRecordStore>(database));
    options.slaveLimit = []() -> QCoro::Task<std::optional<int>> { co_return 4; };
    master = std::make_shared<LocalMasterServer>(std::move(options));
    MasterLanListener::Handlers handlers;
    handlers.serve = [this](std::shared_ptr<LinkTransport> transport) { master->serveTransport(std::move(transport)); };
    handlers.masterId = [] { return identityOf(); };
    handlers.wake = [](const QString&) { return false; };
    listener = std::make_unique<MasterLanListener>(handlers);
    listener->listen(QHostAddress::LocalHost, 0);

    SlavePairing pairing{QStringLiteral("bench-slave"),
                         {QStringLiteral("bench-master"), QStringLiteral("127.0.0.1"), int(listener->port())},
                         kDeviceToken};
    SlaveMasterLink::Options linkOptions;
    linkOptions.networkChanges = [](std::function<void()>) { return std::make_unique<EventSubscription>([] {}); };
    link = std::make_shared<SlaveMasterLink>(std::make_shared<OnePairing>(pairing),
                                             std::make_shared<MasterResolver>(std::make_shared<HttpMasterIdentityProbe>(),
                                                                              nullptr),
                                             linkOptions);
    SlaveSessionModeSources sources;
    sources.role = []() -> QCoro::Task<LocalNetworkRole> { co_return LocalNetworkRole::slave; };
    sources.link = [l = link] { return l; };
    // The linked till keeps a placeholder user token; the master signs the calls.
    linked = std::make_unique<Till>(server.baseUrl(), QStringLiteral("oklavo-slave-session"),
                                    slaveSessionModeLink(std::move(sources)), std::make_shared<SlaveApiGateway>(link));
    direct = std::make_unique<Till>(server.baseUrl(), userToken, SessionModeLink{}, nullptr);
    benchWait(link->start());
    spinUntil([&] { return link->status() == SlaveLinkStatus::connected; });
    benchWait(linked->modes->resolve());
  }
  static World& get() {
    static World* world = new World();  // the link and servers live to the process end
    return *world;
  }
};

QCoro::Task<std::size_t> oneSale(std::shared_ptr<http::HttpClient> client, QStringList productIds) {
  std::size_t bytes = 0;
  const http::Response active = co_await client->get(QStringLiteral("/App/Basket/GetActiveBasket"));
  bytes += std::size_t(active.body.size());
  const auto basket = active.json();
  const std::string basketId = basket ? (*basket)["result"].value("id", std::string()) : std::string();
  for (const QString& product : productIds) {
    const http::Json line{{"basketId", basketId}, {"productId", product.toStdString()}, {"quantity", 1}};
    const http::Response added = co_await client->post(QStringLiteral("/App/Basket/AddBasketItem"), line);
    bytes += std::size_t(added.body.size());
  }
  const QString path = QStringLiteral("/App/Basket/GetBasket/") + QString::fromStdString(basketId);
  const http::Response read = co_await client->get(path);
  bytes += std::size_t(read.body.size());
  co_return bytes;
}

void runSales(benchmark::State& state, Till& till, World& world) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = benchWait(oneSale(till.client, world.productIds));
  state.counters["answer_bytes_per_sale"] = double(bytes);
  state.counters["calls_per_sale"] = double(2 + world.productIds.size());
}

void BM_SaleCallsDirect(benchmark::State& state) {
  World& world = World::get();
  runSales(state, *world.direct, world);
}
BENCHMARK(BM_SaleCallsDirect)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_SaleCallsLinked(benchmark::State& state) {
  World& world = World::get();
  if (world.linked->modes->current() != SessionMode::SlaveLocalMode) {
    state.SkipWithError("the linked till is not on the LAN");
    return;
  }
  runSales(state, *world.linked, world);
}
BENCHMARK(BM_SaleCallsLinked)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
