#pragma once
// A simulated back-end on loopback with its relay hub, a signed-in master
// user, and relay clients of both roles built the way the program builds
// them, only with short back-off delays.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <vector>

#include "core/config/diagnostic_switches.h"
#include "core/diagnostics/relay_file_log.h"
#include "core/service/cache_service.h"
#include "core/till_link/master_relay_coordinator.h"
#include "core/till_link/message_signer.h"
#include "core/till_link/relay_hub_client.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/sim_relay_hub.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/async.h"

namespace oklavo::relay::testworld {

// The waits every test of this world uses, beside the world's own names: a
// test takes them all with `using namespace testworld;`.
using testing::awaitTask;
using testing::waitUntil;

class ScriptedTokenSource final : public RelayTokenSource {
 public:
  explicit ScriptedTokenSource(RelayTokenResult first) : answer(std::move(first)) {}
  RelayTokenResult answer;
  int calls = 0;
  QCoro::Task<RelayTokenResult> acquire() override {
    ++calls;
    co_return RelayTokenResult(answer);
  }
};

class FixedBaseUrl final : public RelayBaseUrlSource {
 public:
  explicit FixedBaseUrl(std::optional<QString> url) : url_(std::move(url)) {}
  QCoro::Task<std::optional<QString>> resolve() override { co_return std::optional<QString>(url_); }

 private:
  std::optional<QString> url_;
};

inline std::shared_ptr<CacheService> memorySettings() {
  auto store = std::make_shared<InMemoryKeyValueStore>();
  return std::make_shared<CacheService>([store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return store; });
}

// What one endpoint received, and whether it was closed.
struct Received {
  std::shared_ptr<RelayPairingEndpoint> endpoint;
  std::shared_ptr<QStringList> frames = std::make_shared<QStringList>();
  std::shared_ptr<bool> closed = std::make_shared<bool>(false);

  static Received watch(std::shared_ptr<RelayPairingEndpoint> endpoint) {
    Received r;
    r.endpoint = endpoint;
    endpoint->setFrameHandler([frames = r.frames](const QString& frame) { frames->append(frame); });
    endpoint->setClosedHandler([closed = r.closed] { *closed = true; });
    return r;
  }
};

struct Paired {
  QString pairingId;
  QString deviceKey;
  QString slaveToken;
};

struct RelayWorld {
  sim::BackendServer server;
  std::shared_ptr<sim::SimBasketBook> book;
  sim::SimHubs* hubs = nullptr;
  sim::SimRelayHub* relay = nullptr;
  QString masterToken;
  std::shared_ptr<CacheService> settings = memorySettings();
  std::shared_ptr<StoredRelayPairingSource> pairings = std::make_shared<StoredRelayPairingSource>(settings);
  std::vector<std::shared_ptr<RelayHubClient>> clients;
  // Whether the clients put chunked frames back together (the program
  // always does; some tests look at a client without).
  bool reassembleChunks = false;

  RelayWorld() {
    book = sim::registerBasketEndpoints(server);
    hubs = &sim::registerHubEndpoints(server, book);
    relay = &sim::SimRelayHub::of(*hubs);
    server.listen(0);
    masterToken = sim::SimSessions::of(server).issueUserSession(QStringLiteral("master-user")).token;
    testing::awaitTask(settings->init());
  }
  ~RelayWorld() {
    for (auto& client : clients) {
      try {
        testing::awaitTask(client->dispose(), std::chrono::seconds(10));
      } catch (...) {
      }
    }
  }

  static RelayHubConnectionFactory connections() {
    // No socket pings: the hub's own keep-alive is enough on loopback.
    return [](QString url, RelayHubConnection::TokenFactory tokens) -> std::shared_ptr<RelayHubConnection> {
      return SignalRRelayHubConnection::create(std::move(url), std::move(tokens),
                                               {std::chrono::milliseconds(0), std::chrono::milliseconds(8000),
                                                std::chrono::milliseconds(45000)});
    };
  }

  std::shared_ptr<RelayHubClient> client(RelayRole role, std::shared_ptr<RelayTokenSource> tokens,
                                         std::function<void(RelayHaltReason)> onHalted = {}) {
    RelayHubClient::Options options;
    options.role = role;
    options.baseUrls = std::make_shared<FixedBaseUrl>(server.baseUrl() + QStringLiteral("/"));
    options.tokens = std::move(tokens);
    if (role == RelayRole::master) options.pairings = pairings;
    options.onHalted = std::move(onHalted);
    options.connectionFactory = connections();
    options.timings.backoffBase = std::chrono::milliseconds(40);
    options.timings.backoffCap = std::chrono::milliseconds(200);
    options.timings.joinRetry = std::chrono::milliseconds(100);
    options.random = [] { return 0.5; };
    if (reassembleChunks) options.reassemblerFactory = boundedChunkReassemblerFactory();
    auto made = std::make_shared<RelayHubClient>(std::move(options));
    clients.push_back(made);
    return made;
  }

  std::shared_ptr<RelayHubClient> master() {
    return client(RelayRole::master, std::make_shared<ScriptedTokenSource>(RelayTokenGranted{masterToken, std::nullopt}));
  }

  // Registers, claims and binds a pairing the way both tills do it.
  Paired pair(const QString& slaveDeviceId = QStringLiteral("slave-1"),
              const QString& qrSecret = QStringLiteral("qr-secret-qr-secret-qr-secret-qr-secret-1")) {
    const QString verifier = QString::fromStdString(
        MessageSigner::deriveRelayVerifier(slaveDeviceId.toStdString(), qrSecret.toStdString()));
    Paired paired;
    paired.pairingId = relay->openPairing(QStringLiteral("master-user"), QStringLiteral("master-1"), slaveDeviceId,
                                          QStringLiteral("Kasa 2"), verifier);
    const auto claim = relay->claim(slaveDeviceId, verifier);
    paired.deviceKey = std::get<sim::SimRelayClaim>(claim).deviceKey;
    paired.slaveToken = relay->issueSlaveToken(paired.pairingId, slaveDeviceId, paired.deviceKey).value_or(QString());
    testing::awaitTask(pairings->bind(slaveDeviceId, paired.pairingId));
    return paired;
  }

  std::shared_ptr<RelayHubClient> slave(const Paired& paired) {
    return client(RelayRole::slave, std::make_shared<ScriptedTokenSource>(RelayTokenGranted{paired.slaveToken, std::nullopt}));
  }
};

// A test whose relay diagnostics log is switched on and written into its own
// temporary folder, and switched off again afterwards.
class RelayLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    RelayFileLog::setFolder(dir_.filePath(QStringLiteral("log")));
    QDir().mkpath(dir_.filePath(QStringLiteral("log")));
    DiagnosticSwitches::setRelayFileLog(true);
  }
  void TearDown() override {
    DiagnosticSwitches::setRelayFileLog(false);
    RelayFileLog::flushPending();
    RelayFileLog::setFolder(std::nullopt);
  }
  // The log as written so far.
  static QString logText() {
    RelayFileLog::flushPending();
    QFile file(RelayFileLog::filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir_;
};

// A master's relay client for its bound pairings, built the way the program
// builds it, only with short back-off delays; and the standby waker of a
// master's pairing service over it.
inline std::shared_ptr<HubMasterRelayCoordinator> fastMasterCoordinator(std::shared_ptr<RelayBaseUrlSource> baseUrls,
                                                                        std::shared_ptr<RelayTokenSource> tokens,
                                                                        std::shared_ptr<StoredRelayPairingSource> pairings) {
  RelayHubClient::Options client;
  client.role = RelayRole::master;
  client.baseUrls = std::move(baseUrls);
  client.tokens = std::move(tokens);
  client.pairings = std::move(pairings);
  client.connectionFactory = RelayWorld::connections();
  client.reassemblerFactory = boundedChunkReassemblerFactory();
  client.timings.backoffBase = std::chrono::milliseconds(40);
  client.timings.backoffCap = std::chrono::milliseconds(200);
  client.timings.joinRetry = std::chrono::milliseconds(100);
  client.random = [] { return 0.5; };
  return std::make_shared<HubMasterRelayCoordinator>(std::move(client));
}
inline std::function<QCoro::Task<bool>(QString, QString)> standbyWakerOver(
    std::shared_ptr<HubMasterRelayCoordinator> coordinator) {
  return [coordinator](QString roomId, QString frame) -> QCoro::Task<bool> {
    const bool delivered = co_await coordinator->wakeStandby(std::move(roomId), std::move(frame));
    co_return delivered;
  };
}

}  // namespace oklavo::relay::testworld
