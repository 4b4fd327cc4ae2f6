// The master's relay coordinator against the simulated relay hub on
// loopback: it starts only with bound pairings, hands relay sessions to the
// session server, passes device messages and closed pairings on, sends to
// joined pairings only, wakes a waiting till, and stop ends everything.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/till_link/master_relay_coordinator.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/support/async.h"

namespace oklavo::relay {
namespace {

using namespace std::chrono_literals;
using namespace testworld;

// Runs the coordinator against the hub of RelayWorld, with a session server that only records the
// endpoints it is given and reports a relay session when a test sets the flag. CoordinatorWorld
// supplies the pairings, base URL, token and connections, and each test binds pairings and starts
// the coordinator itself. Joining, delivery and closing happen after the calls that cause them, so
// the tests poll with waitUntil before they check or go on.
struct RecordingServer final : LocalMasterServer {
  std::vector<std::shared_ptr<RelayPairingEndpoint>> served;
  bool relaySession = false;
  void serveTransport(std::shared_ptr<RelayPairingEndpoint> endpoint) override { served.push_back(std::move(endpoint)); }
  bool hasRelaySession() const override { return relaySession; }
};

struct CoordinatorWorld : RelayWorld {
  std::shared_ptr<HubMasterRelayCoordinator> coordinator;
  std::shared_ptr<RecordingServer> masterServer = std::make_shared<RecordingServer>();

  CoordinatorWorld() {
    HubMasterRelayCoordinator::Options options;
    options.pairings = pairings;
    options.baseUrls = std::make_shared<FixedBaseUrl>(server.baseUrl());
    options.tokens = std::make_shared<ScriptedTokenSource>(RelayTokenGranted{masterToken, std::nullopt});
    options.connectionFactory = connections();
    // Short delays let several reconnects fit into the 10 s waits, and the fixed random value
    // below keeps any delay drawn from it the same in each run.
    options.timings.backoffBase = 40ms;
    options.timings.backoffCap = 200ms;
    options.random = [] { return 0.5; };
    coordinator = std::make_shared<HubMasterRelayCoordinator>(std::move(options));
  }
  // The destructor body runs before the members and the RelayWorld base are destroyed, so the
  // coordinator stops while its hub and pairings still exist.
  ~CoordinatorWorld() { awaitTask(coordinator->stop(), 10s); }

  void startJoined(const QString& pairingId) {
    awaitTask(coordinator->startIfPaired(masterServer));
    // A finished start does not mean that the pairing is joined. A failed ASSERT here returns from
    // this helper only, and the calling test goes on.
    ASSERT_TRUE(waitUntil([&] { return coordinator->joinedPairingIds().contains(pairingId); }, 10s));
  }
};

// True only for the notConnected reason. A send that succeeds or fails for another reason gives
// false, and an exception of another type passes through to the test.
bool throwsNotConnected(CoordinatorWorld& world, const QString& pairingId) {
  try {
    awaitTask(world.coordinator->sendMasterDeviceMessageToPairing(pairingId, Json{{"type", "x"}}));
  } catch (const oklavo::RelaySendException& e) {
    return e.reason() == oklavo::RelaySendException::Reason::notConnected;
  }
  return false;
}

TEST(HubMasterRelayCoordinator, StartsOnlyWithBoundPairingsAndAtMostOneClient) {
  CoordinatorWorld world;
  awaitTask(world.coordinator->startIfPaired(world.masterServer));
  EXPECT_FALSE(world.coordinator->isRunning()) << "no pairing bound yet";
  EXPECT_TRUE(world.coordinator->joinedPairingIds().isEmpty());

  const auto first = world.pair(QStringLiteral("slave-1"));
  // Two starts at once share one client.
  auto a = world.coordinator->startIfPaired(world.masterServer);
  // The second start is made before the first is awaited, so the two can overlap.
  auto b = world.coordinator->startIfPaired(world.masterServer);
  awaitTask(std::move(a));
  awaitTask(std::move(b));
  ASSERT_TRUE(waitUntil([&] { return world.coordinator->joinedPairingIds().contains(first.pairingId); }, 10s));
  // The condition is never true, so this just waits 200 ms and gives a surplus second connection
  // time to appear before the count.
  testing::waitUntil([] { return false; }, 200ms);
  EXPECT_EQ(world.relay->masterConnections(), 1);

  // A pairing bound later is joined by the next start, on the same client.
  const auto second = world.pair(QStringLiteral("slave-2"), QStringLiteral("qr-secret-qr-secret-qr-secret-qr-secret-2"));
  awaitTask(world.coordinator->startIfPaired(world.masterServer));
  ASSERT_TRUE(waitUntil([&] { return world.coordinator->joinedPairingIds().contains(second.pairingId); }, 10s));
  EXPECT_EQ(world.relay->masterConnections(), 1);

  awaitTask(world.coordinator->stop());
  EXPECT_FALSE(world.coordinator->isRunning());
  EXPECT_TRUE(world.coordinator->joinedPairingIds().isEmpty());
  // The hub may notice the end of the connection later than the coordinator does, so its count is
  // polled.
  ASSERT_TRUE(waitUntil([&] { return world.relay->masterConnections() == 0; }, 10s));
  EXPECT_TRUE(throwsNotConnected(world, first.pairingId));
}

TEST(HubMasterRelayCoordinator, RelaySessionsReachTheServerAndMessagesPassBothWays) {
  CoordinatorWorld world;
  const auto paired = world.pair();
  std::vector<Json> messages;
  QStringList closed;
  // Both listeners are in place before the start, so no early message or closing is missed. The
  // lists they write to are declared first and therefore outlive them.
  auto messagesSub = world.coordinator->deviceMessages([&](const Json& m) { messages.push_back(m); });
  auto closedSub = world.coordinator->pairingClosed([&](const QString& id) { closed << id; });
  world.startJoined(paired.pairingId);

  auto slave = world.slave(paired);
  slave->start();
  ASSERT_TRUE(waitUntil([&] { return slave->isConnected(); }, 10s));
  auto endpoint = slave->openTransport(paired.pairingId);
  awaitTask(endpoint->send(QStringList{QStringLiteral(R"({"type":"AUTH","payload":{"nonce":"n"}})")}));
  ASSERT_TRUE(waitUntil([&] { return world.masterServer->served.size() == 1; }, 10s));
  EXPECT_EQ(world.masterServer->served[0]->pairingId(), paired.pairingId);
  // One endpoint has already been served, yet the bridge counts as inactive: the answer comes from
  // the server's hasRelaySession, as the changed flag shows next.
  EXPECT_FALSE(world.coordinator->bridgeActive()) << "the server's sessions all run on the LAN";
  world.masterServer->relaySession = true;
  EXPECT_TRUE(world.coordinator->bridgeActive());

  // The linked till's device message comes through and is acknowledged.
  awaitTask(slave->sendDeviceMessage(Json{{"messageId", "m-1"}, {"type", "SalesRequest"}}));
  ASSERT_TRUE(waitUntil([&] { return messages.size() == 1; }, 10s));
  // The receipt is confirmed by the messageId of the message, and the hub then lists that same id.
  awaitTask(world.coordinator->confirmReceipt(QStringLiteral("m-1")));
  ASSERT_TRUE(waitUntil([&] { return world.relay->confirmedReceipts().contains(QStringLiteral("m-1")); }, 10s));

  // The master's message reaches the joined pairing only.
  std::vector<Json> atSlave;
  auto atSlaveSub = slave->deviceMessages().listen([&](const Json& m) { atSlave.push_back(m); });
  awaitTask(world.coordinator->sendMasterDeviceMessageToPairing(paired.pairingId, Json{{"type", "SalesEvent"}}));
  ASSERT_TRUE(waitUntil([&] { return atSlave.size() == 1; }, 10s));
  // A pairing that is not joined makes the send throw, so the caller learns that the message did
  // not go out.
  EXPECT_TRUE(throwsNotConnected(world, QStringLiteral("not-joined")));

  // The pairing is revoked at the hub, and the coordinator passes the closing on with the id of
  // that pairing.
  world.relay->revoke(paired.pairingId);
  ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }, 10s));
  EXPECT_EQ(closed[0], paired.pairingId);
}

TEST(HubMasterRelayCoordinator, WakesAWaitingTillOnlyWhenTheHubDeliversIt) {
  CoordinatorWorld world;
  // Before any start the coordinator has no server to run a client for, so the wake answers false
  // and does not throw.
  EXPECT_FALSE(awaitTask(world.coordinator->wakeStandby(QStringLiteral("room-1"), QStringLiteral("wake"))))
      << "no server, no client";
  // Started while nothing was bound: the server is remembered, no client.
  awaitTask(world.coordinator->startIfPaired(world.masterServer));
  ASSERT_FALSE(world.coordinator->isRunning());
  // From here on a pairing is bound, which is what the wake needs to start a client with the
  // remembered server.
  world.pair();
  QStringList woken;
  world.relay->joinRoom(QStringLiteral("room-1"), [&](const QString& frame) { woken << frame; });
  // The wake starts the client itself.
  EXPECT_TRUE(awaitTask(world.coordinator->wakeStandby(QStringLiteral("room-1"), QStringLiteral("wake")), 15s));
  EXPECT_EQ(woken, QStringList{QStringLiteral("wake")});
  // Nobody joined room-2, so the wake is answered with false even though the client is connected.
  EXPECT_FALSE(awaitTask(world.coordinator->wakeStandby(QStringLiteral("room-2"), QStringLiteral("wake")), 15s))
      << "roomNotFound is no delivery";
  // The failed wake does not end the client that the earlier one started.
  EXPECT_TRUE(world.coordinator->isRunning());
}

}  // namespace
}  // namespace oklavo::relay
