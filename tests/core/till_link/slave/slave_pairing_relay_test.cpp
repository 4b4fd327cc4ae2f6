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
#include "core/till_link/slave_relay_paths.h"
#include "core/till_link/standby_session.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/core/till_link/slave/fake_slave_link.h"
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

  RelayRoadPairingWorld() {
    relay::MasterRelayRegistrar::Options jobs;
    jobs.settings = relayWorld.settings;
    jobs.pairings = relayWorld.pairings;
    jobs.openPairingClient = [this] {
      return std::make_shared<relay::HttpRelayRestClient>(
          baseUrl, std::make_shared<relay::testworld::ScriptedTokenSource>(relay::RelayTokenGranted{relayWorld.masterToken, std::nullopt}));
    };
    registrar = std::make_shared<relay::MasterRelayRegistrar>(std::move(jobs));

    relay::RelayHubClient::Options client;
    client.role = relay::RelayRole::master;
    client.baseUrls = baseUrl;
    client.tokens = std::make_shared<relay::testworld::ScriptedTokenSource>(relay::RelayTokenGranted{relayWorld.masterToken, std::nullopt});
    client.pairings = relayWorld.pairings;
    client.connectionFactory = relay::testworld::RelayWorld::connections();
    client.reassemblerFactory = relay::boundedChunkReassemblerFactory();
    client.timings = fastTimings();
    client.random = [] { return 0.5; };
    coordinator = std::make_shared<relay::HubMasterRelayCoordinator>(std::move(client));

    QrMasterPairingService::Deps deps;
    deps.registry = master.registry;
    deps.settings = master.settings;
    deps.registrar = registrar;
    deps.standbyWaker = [this]() -> QrMasterPairingService::StandbyWaker {
      return [coordinator = coordinator](QString roomId, QString frame) -> QCoro::Task<bool> {
        const bool delivered = co_await coordinator->wakeStandby(std::move(roomId), std::move(frame));
        co_return delivered;
      };
    };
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
    // No master on the LAN: only the relay road can pair.
    const LanMasterFinder nobody = []() -> QCoro::Task<std::vector<SlavePairingCandidate>> {
      co_return std::vector<SlavePairingCandidate>();
    };
    flow = std::make_shared<SlavePairingFlow>(identity, store, nobody, std::make_shared<SlavePairingClient>(), link,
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

}  // namespace
}  // namespace oklavo
