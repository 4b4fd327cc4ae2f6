// Pairing a linked till by its QR over the cloud relay of the simulated
// back-end, against the real master side: the master's pairing service
// approves the scanned QR, registers the till with the back-end and wakes it
// in its standby room through the master's relay client; the till's pairing
// flow believes the wake, claims the relay pairing with its verifier and
// sends PAIR through the relay to the master's session server, which grants
// it. A listener in the same room that claims with a verifier of its own
// making is refused by the hub and takes nothing from the till.

#include <gtest/gtest.h>

#include "core/till_link/master/local_master_server.h"
#include "core/till_link/master/master_pairing_service.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master_relay_coordinator.h"
#include "core/till_link/master_relay_registrar.h"
#include "core/till_link/message_signer.h"
#include "core/till_link/signed_message_codec.h"
#include "core/till_link/slave_relay_paths.h"
#include "core/till_link/standby_session.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/core/till_link/slave/fake_slave_link.h"
#include "tests/core/till_link/slave/pairing_test_master.h"
#include "tests/support/manual_clock.h"
#include "tests/core/till_link/slave/slave_link_test_stores.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

struct RelayRoadPairingWorld {
  relay::testworld::RelayWorld relayWorld;
  std::shared_ptr<relay::RelayBaseUrlSource> baseUrl =
      std::make_shared<relay::testworld::FixedBaseUrl>(relayWorld.server.baseUrl() + QStringLiteral("/"));

  // The master: its registry and settings, the registrar that opens relay
  // pairings with its user's token, its relay client and session server.
  testing::MasterTestWorld master;
  std::shared_ptr<relay::MasterRelayRegistrar> registrar;
  std::shared_ptr<relay::HubMasterRelayCoordinator> coordinator;
  std::shared_ptr<QrMasterPairingService> pairing;
  std::shared_ptr<LocalMasterServer> server;
  std::unique_ptr<EventSubscription> boundPairings;

  // The till: its stores, a stand-in master link, the real flow.
  std::shared_ptr<CacheService> settings = testing::slaveLinkSettings();
  std::shared_ptr<testing::YieldingSecretStore> secrets = std::make_shared<testing::YieldingSecretStore>();
  std::shared_ptr<SlaveIdentityStore> identity;
  std::shared_ptr<SlavePairingStore> store;
  std::shared_ptr<testing::FakeSlaveLink> link;
  std::shared_ptr<relay::SecureSlaveRelayCredentialSource> credentials;
  std::shared_ptr<SlavePairingFlow> flow;
  std::vector<SlavePairingState> seen;
  std::unique_ptr<EventSubscription> states;
  QCoro::Task<void> starting;

  relay::RelayTimings fastTimings() const {
    relay::RelayTimings timings;
    timings.backoffBase = 40ms;
    timings.backoffCap = 200ms;
    timings.joinRetry = 100ms;
    return timings;
  }

  std::shared_ptr<relay::SlaveStandbySession> standbyRoom(relay::StandbyJoin join) {
    relay::SlaveStandbySession::Options room;
    room.join = std::move(join);
    room.baseUrls = baseUrl;
    room.connectionFactory = relay::testworld::RelayWorld::connections();
    room.timings = fastTimings();
    room.random = [] { return 0.5; };
    return std::make_shared<relay::SlaveStandbySession>(std::move(room));
  }

  // The flow's clock and timers (the system's when none) and the masters on
  // the LAN (none when empty).
  explicit RelayRoadPairingWorld(testing::ManualClock* flowClock = nullptr,
                                 std::vector<testing::PairingTestMaster*> lanMasters = {}) {
    relay::MasterRelayRegistrar::Options jobs;
    jobs.settings = relayWorld.settings;
    jobs.pairings = relayWorld.pairings;
    jobs.openPairingClient = [this] {
      return std::make_shared<relay::HttpRelayRestClient>(
          baseUrl, std::make_shared<relay::testworld::ScriptedTokenSource>(relay::RelayTokenGranted{relayWorld.masterToken, std::nullopt}));
    };
    registrar = std::make_shared<relay::MasterRelayRegistrar>(std::move(jobs));

    coordinator = relay::testworld::fastMasterCoordinator(
        baseUrl, std::make_shared<relay::testworld::ScriptedTokenSource>(relay::RelayTokenGranted{relayWorld.masterToken, std::nullopt}),
        relayWorld.pairings);

    QrMasterPairingService::Deps deps;
    deps.registry = master.registry;
    deps.settings = master.settings;
    deps.registrar = registrar;
    deps.standbyWaker = [this] { return relay::testworld::standbyWakerOver(coordinator); };
    pairing = std::make_shared<QrMasterPairingService>(std::move(deps));

    LocalMasterServer::Options served;
    served.registry = master.registry;
    served.settings = master.settings;
    served.pairing = pairing;
    served.deduplicator = std::make_shared<MasterRequestDeduplicator>(master.records, &master.clock, &master.clock);
    server = std::make_shared<LocalMasterServer>(std::move(served));
    // A pairing the registrar bound is joined by the master's relay client.
    boundPairings = registrar->changes().listen([this](const bool&) {
      unawaited(coordinator->startIfPaired(server->relayPort()));
    });
    awaitTask(coordinator->startIfPaired(server->relayPort()));

    SlaveIdentityNameSources names;
    names.deviceModelName = [] { return QString(); };
    names.hostname = [] { return QStringLiteral("bahce-kasasi"); };
    identity = std::make_shared<SlaveIdentityStore>(settings, names);
    store = std::make_shared<SlavePairingStore>(settings, secrets, identity);
    link = std::make_shared<testing::FakeSlaveLink>(store);
    credentials = std::make_shared<relay::SecureSlaveRelayCredentialSource>(relay::SlavePairingAccess{}, secrets);

    SlavePairingFlowOptions options;
    options.retryDelay = 200ms;
    options.clock = flowClock;
    options.timers = flowClock;
    options.relay.standbyRoom = [this](relay::StandbyJoin join) { return standbyRoom(std::move(join)); };
    relay::SlaveRelayPathOptions path;
    relay::StandbyHubOptions hub;
    hub.baseUrls = baseUrl;
    hub.connections = relay::testworld::RelayWorld::connections();
    hub.timings = fastTimings();
    hub.random = [] { return 0.5; };
    path.standby = relay::standbyHubSessionFactory(hub);
    path.baseUrls = baseUrl;
    path.connections = relay::testworld::RelayWorld::connections();
    path.reassembler = relay::boundedChunkReassemblerFactory();
    path.timings = fastTimings();
    path.random = [] { return 0.5; };
    path.connectWait = 10s;
    options.relay.pairingPath = std::make_shared<relay::HubSlaveRelayPairingPath>(path);
    const LanMasterFinder onTheLan = [lanMasters]() -> QCoro::Task<std::vector<SlavePairingCandidate>> {
      std::vector<SlavePairingCandidate> found;
      for (testing::PairingTestMaster* m : lanMasters) found.push_back({QString::fromStdString(m->masterId), m->address()});
      co_return found;
    };
    flow = std::make_shared<SlavePairingFlow>(identity, store, onTheLan, std::make_shared<SlavePairingClient>(), link,
                                              credentials, options);
    states = flow->states().listen([this](const SlavePairingState& s) { seen.push_back(s); });
  }
  ~RelayRoadPairingWorld() {
    flow->dispose();
    awaitTask(coordinator->stop(), 10s);
    awaitTask(registrar->stop(), 10s);
    awaitTask(server->dispose(), 10s);
    testing::drainEvents();
  }

  PairingQrPayload startFlow() {
    starting = flow->start();
    EXPECT_TRUE(waitUntil([&] { return !seen.empty() && std::holds_alternative<SlavePairingWaiting>(seen.back()); }));
    return std::get<SlavePairingWaiting>(seen.back()).qr;
  }
  QString secret(const QString& key) const {
    const auto it = secrets->entries.find(key);
    return it == secrets->entries.end() ? QString() : it->second;
  }
};

TEST(SlavePairingOverTheRelay, TheScannedQrPairsThroughTheRelayAndAVerifierOfAnotherIsRefused) {
  RelayRoadPairingWorld w;
  const PairingQrPayload qr = w.startFlow();
  const QString deviceId = QString::fromStdString(qr.deviceId);
  const QString roomId = QString::fromStdString(MessageSigner::deriveRelayRoomId(qr.deviceId, qr.secret));
  ASSERT_TRUE(waitUntil([&] { return w.relayWorld.relay->standbyConnections() == 1; }, 10s))
      << "the till did not wait in its standby room";

  // Someone who learnt the room id listens in and claims with a verifier of
  // its own making when the wake comes.
  auto listener = w.standbyRoom(relay::StandbyJoin{deviceId, relay::StandbyRoomJoin{roomId}});
  auto refused = std::make_shared<std::optional<relay::StandbyFailure>>();
  auto claimedByListener = std::make_shared<bool>(false);
  auto heard = listener->wakes().listen([listener, refused, claimedByListener](const QString&) {
    if (*refused || *claimedByListener) return;
    unawaited([](std::shared_ptr<relay::SlaveStandbySession> session, std::shared_ptr<std::optional<relay::StandbyFailure>> out,
                 std::shared_ptr<bool> claimed) -> QCoro::Task<void> {
      const QString made = QString::fromStdString(MessageSigner::deriveRelayVerifier("listener", "a-secret-it-guessed"));
      try {
        co_await session->claim(made);
        *claimed = true;
      } catch (const relay::StandbyException& e) {
        *out = e.failure();
      }
    }(listener, refused, claimedByListener));
  });
  listener->start();
  ASSERT_TRUE(waitUntil([&] { return listener->isJoined(); }, 10s));

  // The master scans the QR.
  w.pairing->approve(qr);
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SlavePairingSucceeded>(w.flow->state()); }, 30s))
      << "the till never paired over the relay";
  ASSERT_TRUE(waitUntil([&] { return refused->has_value() || *claimedByListener; }, 10s));
  EXPECT_FALSE(*claimedByListener) << "the hub gave the pairing to a verifier it was never given";
  EXPECT_EQ(*refused, relay::StandbyFailure::rejected);
  EXPECT_TRUE(w.relayWorld.relay->refusals().contains(QStringLiteral("ClaimPairing Error.LinkedDevicePairingClaimRejected")));

  // The till saved the master without a LAN address, with the token the
  // master registered and the relay pairing it claimed.
  const MasterSettings masterSettings = awaitTask(w.master.settings->load());
  const std::vector<SlavePairingRecord> saved = awaitTask(w.store->loadAll());
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].masterId, masterSettings.masterId);
  EXPECT_EQ(saved[0].host, QString());
  EXPECT_EQ(saved[0].port, 0);
  const std::optional<SlavePairing> active = awaitTask(w.store->load());
  ASSERT_TRUE(active.has_value());
  const auto registered = awaitTask(w.master.registry->credentialsFor(deviceId));
  ASSERT_TRUE(registered.has_value());
  EXPECT_EQ(registered->currentKey, MessageSigner::deriveKey(qr.deviceId, masterSettings.masterId.toStdString(),
                                                           active->token.toStdString()))
      << "the till keeps another token than the master registered";
  const QString pairingId = w.secret(relay::SecureSlaveRelayCredentialSource::pairingIdKey(masterSettings.masterId));
  ASSERT_FALSE(pairingId.isEmpty()) << "the claimed relay pairing was not kept";
  const sim::SimRelayPairing* onTheHub = w.relayWorld.relay->pairing(pairingId);
  ASSERT_NE(onTheHub, nullptr);
  EXPECT_TRUE(onTheHub->claimed);
  EXPECT_EQ(onTheHub->slaveDeviceId, deviceId);
  EXPECT_EQ(w.secret(relay::SecureSlaveRelayCredentialSource::deviceKeyKey(masterSettings.masterId)), onTheHub->deviceKey);
  EXPECT_GE(w.link->starts, 1) << "the master link was not started";

  // The standby room and the relay pairing path are given up.
  EXPECT_TRUE(waitUntil([&] { return w.relayWorld.relay->standbyConnections() == 1; }, 10s))
      << "standby connections: " << w.relayWorld.relay->standbyConnections();
  awaitTask(listener->dispose());
}

// After a LAN pairing the standby room stays open for two minutes: a wake
// from the new master within them gives this till that master's relay
// credentials (and ends the room); after them the room is gone and a wake
// reaches nobody.
TEST(SlavePairingOverTheRelay, AWakeAfterALanPairingGivesTheNewMastersRelayCredentialsOnlyWithinTwoMinutes) {
  struct Case {
    const char* name;
    qint64 wakeAfterMs;
    bool credentialsKept;
  };
  for (const Case c : {Case{"a wake within the two minutes", 119'000, true},
                       Case{"a wake after them", 121'000, false}}) {
    SCOPED_TRACE(c.name);
    testing::ManualClock clock{QDateTime::currentDateTime()};
    testing::PairingTestMaster lanMaster("master-7");
    RelayRoadPairingWorld w(&clock, {&lanMaster});
    const PairingQrPayload qr = w.startFlow();
    const QString deviceId = QString::fromStdString(qr.deviceId);
    ASSERT_TRUE(waitUntil([&] { return w.relayWorld.relay->standbyConnections() == 1; }, 10s));
    // The master scans the QR; the next LAN pass pairs.
    ASSERT_TRUE(waitUntil([&] { return lanMaster.pairsReceived == 1; }));
    lanMaster.scan(qr);
    ASSERT_TRUE(waitUntil([&] { return lanMaster.openSessions() == 0; }));
    testing::drainEvents();
    clock.advance(2000);
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SlavePairingSucceeded>(w.flow->state()); }, 10s));
    EXPECT_EQ(awaitTask(w.store->load())->record.host, QStringLiteral("127.0.0.1"));
    testing::drainEvents();
    EXPECT_EQ(w.relayWorld.relay->standbyConnections(), 1) << "the room was not kept after the LAN pairing";

    // The same master then registers the till for the relay and wakes it.
    const QString verifier = QString::fromStdString(MessageSigner::deriveRelayVerifier(qr.deviceId, qr.secret));
    const QString pairingId = w.relayWorld.relay->openPairing(QStringLiteral("master-user"), QStringLiteral("master-7"),
                                                              deviceId, QStringLiteral("Kasa 2"), verifier);
    clock.advance(c.wakeAfterMs);
    testing::drainEvents();
    auto waker = w.relayWorld.master();
    waker->start();
    awaitTask(waker->waitConnected(10s));
    Json nonce = Json::object();
    nonce["nonce"] = MessageSigner::generateNonce();
    const std::string frame = SignedMessageCodec::encode(
        {clock.now().toMSecsSinceEpoch(), qr.deviceId, MessageDirection::masterToSlave, LocalMessageType::standbyWake,
         nonce, std::nullopt},
        MessageSigner::deriveStandbyWakeKey(qr.deviceId, qr.secret));
    const QString roomId = QString::fromStdString(MessageSigner::deriveRelayRoomId(qr.deviceId, qr.secret));
    const QString answer = awaitTask(waker->wakeStandby(QString::fromStdString(frame), roomId));
    const QString pairingKey = relay::SecureSlaveRelayCredentialSource::pairingIdKey(QStringLiteral("master-7"));
    if (!c.credentialsKept) {
      EXPECT_EQ(answer, QStringLiteral("roomNotFound"));
      EXPECT_EQ(w.relayWorld.relay->standbyConnections(), 0);
      testing::drainEvents();
      EXPECT_TRUE(w.secret(pairingKey).isEmpty());
      continue;
    }
    EXPECT_EQ(answer, QStringLiteral("delivered"));
    ASSERT_TRUE(waitUntil([&] { return w.secret(pairingKey) == pairingId; }, 10s))
        << "the relay credentials of the new master were not kept";
    const sim::SimRelayPairing* onTheHub = w.relayWorld.relay->pairing(pairingId);
    ASSERT_NE(onTheHub, nullptr);
    EXPECT_EQ(w.secret(relay::SecureSlaveRelayCredentialSource::deviceKeyKey(QStringLiteral("master-7"))),
              onTheHub->deviceKey);
    EXPECT_TRUE(waitUntil([&] { return w.relayWorld.relay->standbyConnections() == 0; }, 10s))
        << "the room stayed open after its claim";
  }
}

}  // namespace
}  // namespace oklavo
