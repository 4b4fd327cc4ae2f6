// The relay hub client against the simulated back-end's relay hub on
// loopback: two tills paired through the hub exchange frames both ways, the
// client reconnects and joins again after the hub drops it, halts for good on
// a permanent refusal, and every refusal of the hub reaches the caller.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/hub/hub_timeout.h"
#include "tests/core/till_link/relay_hub_test_world.h"

namespace oklavo::relay {
namespace {

using namespace std::chrono_literals;
using namespace testworld;

// An AUTH starts a new session at the master even while an older one is open, so this text goes
// out wherever a test needs a session.
const QString kAuthFrame = QStringLiteral(R"({"type":"AUTH","v":1,"nonce":"n-1"})");

// Awaits the send and turns the RelaySendException it must throw into its failure, so that a
// refusal can be compared as a value. Other exceptions pass through and fail the test. A send that
// succeeds records a failure here; the returned error is then just a filler, which matters for
// callers that expect that very value.
RelaySendFailure relayHubFailureOf(QCoro::Task<void> task) {
  try {
    awaitTask(std::move(task), 10s);
  } catch (const RelaySendException& e) {
    return e.failure();
  }
  ADD_FAILURE() << "the send went through";
  return RelaySendFailure::error;
}

TEST(RelayHubClient, PairedTillsCarryFramesBothWaysInOrder) {
  RelayWorld world;
  const auto paired = world.pair();
  auto master = world.master();
  auto slave = world.slave(paired);
  std::vector<Received> sessions;
  // Listening starts before the client does, so the first session cannot be missed. The handlers
  // are set inside the listener, which is early enough for the new endpoint to receive the very
  // frame that opened it. Received holds shared pointers, so its copies stay in step when the
  // vector grows.
  auto subscription = master->sessions().listen([&](const auto& endpoint) { sessions.push_back(Received::watch(endpoint)); });

  EXPECT_TRUE(master->joinedPairingIds().isEmpty());
  master->start();
  slave->start();
  awaitTask(master->waitConnected(10s));
  awaitTask(slave->waitConnected(10s));
  // Connected does not yet mean joined: the master joins its stored pairings with calls of their
  // own once the connection is up. A frame sent before that would find no master in the pairing.
  ASSERT_TRUE(waitUntil([&] { return master->joinedPairingIds().contains(paired.pairingId); }, 10s));

  // Nothing reaches the slave before it opened its pairing.
  Received atSlave = Received::watch(slave->openTransport(paired.pairingId));
  awaitTask(atSlave.endpoint->send({kAuthFrame}));
  ASSERT_TRUE(waitUntil([&] { return sessions.size() == 1 && sessions[0].frames->size() == 1; }, 10s));
  EXPECT_EQ(sessions[0].endpoint->pairingId(), paired.pairingId);
  EXPECT_EQ(sessions[0].frames->first(), kAuthFrame);

  // The master answers; several frames keep the order they were sent in.
  awaitTask(sessions[0].endpoint->send({QStringLiteral(R"({"type":"AUTH_OK"})")}));
  ASSERT_TRUE(waitUntil([&] { return atSlave.frames->size() == 1; }, 10s));
  EXPECT_EQ(atSlave.frames->first(), QStringLiteral(R"({"type":"AUTH_OK"})"));
  std::vector<QCoro::Task<void>> sends;
  // All five sends are under way before the first one is awaited, since a QCoro task starts
  // running when it is called. The order checked below is therefore kept by the client and the
  // hub, not by the awaiting.
  for (int i = 0; i < 5; ++i) sends.push_back(atSlave.endpoint->send({QStringLiteral(R"({"type":"PING","n":%1})").arg(i)}));
  for (auto& send : sends) awaitTask(std::move(send));
  // Six frames: the AUTH that opened the session at index 0, then the five PINGs, which is why
  // PING i is looked up at i + 1.
  ASSERT_TRUE(waitUntil([&] { return sessions[0].frames->size() == 6; }, 10s));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sessions[0].frames->at(i + 1), QStringLiteral(R"({"type":"PING","n":%1})").arg(i));

  // A second AUTH on the pairing opens a new session and ends the old one.
  awaitTask(atSlave.endpoint->send({kAuthFrame}));
  ASSERT_TRUE(waitUntil([&] { return sessions.size() == 2 && sessions[1].frames->size() == 1; }, 10s));
  EXPECT_TRUE(*sessions[0].closed);
  EXPECT_TRUE(sessions[0].endpoint->isTerminated());
  EXPECT_FALSE(sessions[1].endpoint->isTerminated());

  // Device messages go both ways outside the frames.
  awaitTask(slave->sendDeviceMessage(Json{{"type", "SaleStarted"}, {"messageId", "m-1"}}));
  ASSERT_EQ(world.relay->slaveDeviceMessages().size(), 1u);
  std::vector<Json> atSlaveMessages;
  auto messages = slave->deviceMessages().listen([&](const Json& m) { atSlaveMessages.push_back(m); });
  awaitTask(master->sendMasterDeviceMessage(paired.pairingId, Json{{"type", "SaleConfirmed"}, {"messageId", "m-2"}}));
  ASSERT_TRUE(waitUntil([&] { return atSlaveMessages.size() == 1; }, 10s));
  EXPECT_EQ(atSlaveMessages[0]["messageId"], "m-2");
  awaitTask(slave->confirmReceipt(QStringLiteral("m-2")));
  EXPECT_EQ(world.relay->confirmedReceipts(), QStringList{QStringLiteral("m-2")});
}

TEST(RelayHubClient, EveryRefusalOfTheHubReachesTheCaller) {
  RelayWorld world;
  const auto paired = world.pair();
  // A pairing of another master's user: stored here, never joinable.
  const QString foreign = world.relay->openPairing(QStringLiteral("other-user"), QStringLiteral("master-9"),
                                                   QStringLiteral("slave-9"), QStringLiteral("Kasa 9"), QStringLiteral("v"));
  // Binding puts the foreign pairing into the store the master's client reads, so the client tries
  // to join it and the hub has to turn it down.
  awaitTask(world.pairings->bind(QStringLiteral("slave-9"), foreign));
  auto slave = world.slave(paired);
  slave->start();
  awaitTask(slave->waitConnected(10s));
  auto atSlave = slave->openTransport(paired.pairingId);

  // The master is not there yet.
  EXPECT_EQ(relayHubFailureOf(atSlave->send({kAuthFrame})), RelaySendFailure::peerOffline);

  auto master = world.master();
  master->start();
  awaitTask(master->waitConnected(10s));
  ASSERT_TRUE(waitUntil([&] { return master->joinedPairingIds().contains(paired.pairingId); }, 10s));
  EXPECT_FALSE(master->joinedPairingIds().contains(foreign));
  EXPECT_TRUE(world.relay->refusals().contains(QStringLiteral("JoinPairing notFound")));

  struct Case {
    const char* name;
    // A function rather than a task, because a task would start as soon as the table is built.
    // This way each send starts in the loop, after the one before it has ended.
    std::function<QCoro::Task<void>()> send;
    RelaySendFailure expected;
  };
  world.relay->maxFrameChars = 4096;
  const Case cases[] = {
      {"master: a pairing it did not join", [&] { return master->sendFrame(foreign, {kAuthFrame}); }, RelaySendFailure::notPaired},
      {"master: an unknown pairing", [&] { return master->sendFrame(QStringLiteral("no-such-pairing"), {kAuthFrame}); },
       RelaySendFailure::notPaired},
      {"slave: another till's pairing", [&] { return slave->sendFrame(foreign, {kAuthFrame}); }, RelaySendFailure::notPaired},
      {"slave: a frame above the hub's limit", [&] { return atSlave->send({QString(5000, QLatin1Char('x'))}); },
       RelaySendFailure::tooLarge},
      {"master: a device message for a pairing it did not join",
       [&] { return master->sendMasterDeviceMessage(foreign, Json{{"type", "X"}}); }, RelaySendFailure::error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(relayHubFailureOf(c.send()), c.expected);
  }
  // The first chunk that fails stops the frame: nothing after it is sent.
  const int relayedBefore = int(world.relay->relayedFrames().size());
  EXPECT_EQ(relayHubFailureOf(atSlave->send({QStringLiteral("{\"id\":\"a\"}"), QString(5000, QLatin1Char('y')),
                                             QStringLiteral("{\"id\":\"c\"}")})),
            RelaySendFailure::tooLarge);
  // Traced: the chunk with id a is short and is relayed, the 5000 characters are above 4096 and
  // are refused, and the chunk with id c is not sent. The hub's list therefore grows by one, not
  // by two.
  EXPECT_EQ(int(world.relay->relayedFrames().size()), relayedBefore + 1);
  // The pairing still works afterwards.
  awaitTask(atSlave->send({kAuthFrame}));

  // Claims and slave tokens need the right secrets.
  const QString verifier = QString::fromStdString(MessageSigner::deriveRelayVerifier("slave-2", "secret-secret-secret-secret-2"));
  world.relay->openPairing(QStringLiteral("master-user"), QStringLiteral("master-1"), QStringLiteral("slave-2"),
                           QStringLiteral("Kasa 3"), verifier);
  const QString wrong = QString::fromStdString(MessageSigner::deriveRelayVerifier("slave-2", "secret-secret-secret-secret-X"));
  // A claim answers with a variant: text is a refusal, SimRelayClaim a grant. Here the device is
  // right and the verifier comes from another secret; on the next line the verifier is right but
  // belongs to another device.
  EXPECT_TRUE(std::holds_alternative<QString>(world.relay->claim(QStringLiteral("slave-2"), wrong)));
  EXPECT_TRUE(std::holds_alternative<QString>(world.relay->claim(QStringLiteral("slave-3"), verifier)));
  const auto claim = world.relay->claim(QStringLiteral("slave-2"), verifier);
  ASSERT_TRUE(std::holds_alternative<sim::SimRelayClaim>(claim));
  EXPECT_TRUE(std::holds_alternative<QString>(world.relay->claim(QStringLiteral("slave-2"), verifier)));
  const auto& granted = std::get<sim::SimRelayClaim>(claim);
  // Pairing, device and key must belong together. First the key of the other pairing is offered,
  // then the right key under the name of slave-1, and last the matching three, which bring a
  // token.
  EXPECT_FALSE(world.relay->issueSlaveToken(granted.pairingId, QStringLiteral("slave-2"), paired.deviceKey).has_value());
  EXPECT_FALSE(world.relay->issueSlaveToken(granted.pairingId, QStringLiteral("slave-1"), granted.deviceKey).has_value());
  EXPECT_TRUE(world.relay->issueSlaveToken(granted.pairingId, QStringLiteral("slave-2"), granted.deviceKey).has_value());

  // A token the hub never issued opens no connection.
  auto stranger = world.client(RelayRole::slave,
                               std::make_shared<ScriptedTokenSource>(RelayTokenGranted{QStringLiteral("relay-forged"), std::nullopt}));
  stranger->start();
  // The inner wait of 800 ms has to run out well before the outer 5 s, so that HubTimeout comes
  // from the client. Since waitConnected returns normally for a halted client, the exception also
  // shows that a refused token leaves the client trying.
  EXPECT_THROW(awaitTask(stranger->waitConnected(800ms), 5s), hub::HubTimeout);
  EXPECT_FALSE(stranger->isConnected());
  EXPECT_EQ(world.relay->slaveConnections(paired.pairingId), 1);
}

TEST(RelayHubClient, ReconnectsAfterTheHubDropsAndJoinsThePairingsAgain) {
  RelayWorld world;
  const auto paired = world.pair();
  auto master = world.master();
  auto slave = world.slave(paired);
  std::vector<bool> masterChanges;
  auto watch = master->connectionChanges().listen([&](bool up) { masterChanges.push_back(up); });
  std::vector<Received> sessions;
  auto subscription = master->sessions().listen([&](const auto& endpoint) { sessions.push_back(Received::watch(endpoint)); });
  master->start();
  slave->start();
  awaitTask(master->waitConnected(10s));
  awaitTask(slave->waitConnected(10s));
  ASSERT_TRUE(waitUntil([&] { return master->joinedPairingIds().contains(paired.pairingId); }, 10s));
  Received before = Received::watch(slave->openTransport(paired.pairingId));
  awaitTask(before.endpoint->send({kAuthFrame}));
  ASSERT_TRUE(waitUntil([&] { return sessions.size() == 1; }, 10s));

  world.hubs->dropAll();
  // Three changes are awaited, not the connected state: right after dropAll the client may still
  // report itself connected, and the wait would end before the drop was noticed.
  ASSERT_TRUE(waitUntil([&] { return masterChanges.size() >= 3; }, 15s));
  EXPECT_EQ(masterChanges, (std::vector<bool>{true, false, true}));
  // A drop ends every open pairing on both sides.
  EXPECT_TRUE(*before.closed);
  EXPECT_TRUE(*sessions[0].closed);
  ASSERT_TRUE(waitUntil([&] { return master->joinedPairingIds().contains(paired.pairingId) && slave->isConnected(); }, 15s));
  EXPECT_EQ(world.relay->masterConnections(), 1);

  Received after = Received::watch(slave->openTransport(paired.pairingId));
  awaitTask(after.endpoint->send({kAuthFrame}));
  ASSERT_TRUE(waitUntil([&] { return sessions.size() == 2 && sessions[1].frames->size() == 1; }, 10s));
  awaitTask(sessions[1].endpoint->send({QStringLiteral(R"({"type":"AUTH_OK"})")}));
  ASSERT_TRUE(waitUntil([&] { return after.frames->size() == 1; }, 10s));
}

TEST(RelayHubClient, ARevokedPairingIsClosedAndNotJoinedAgain) {
  RelayWorld world;
  const auto paired = world.pair();
  auto master = world.master();
  auto slave = world.slave(paired);
  QStringList closed;
  auto watch = master->pairingClosed().listen([&](const QString& id) { closed << id; });
  master->start();
  slave->start();
  awaitTask(master->waitConnected(10s));
  awaitTask(slave->waitConnected(10s));
  ASSERT_TRUE(waitUntil([&] { return master->joinedPairingIds().contains(paired.pairingId); }, 10s));

  world.relay->revoke(paired.pairingId);
  ASSERT_TRUE(waitUntil([&] { return closed.size() == 1; }, 10s));
  EXPECT_EQ(closed.first(), paired.pairingId);
  EXPECT_TRUE(master->joinedPairingIds().isEmpty());
  // The slave's connection and its token are gone with the pairing.
  ASSERT_TRUE(waitUntil([&] { return !slave->isConnected(); }, 10s));
  EXPECT_EQ(world.relay->slaveConnections(paired.pairingId), 0);

  // Joining it again is answered "revoked", which closes it once more and is
  // no failure to retry.
  awaitTask(master->refreshPairings());
  // The binding is still in the settings, as the hub's revocation does not remove it there, so the
  // refresh asks to join once more. The second notice has been given by the time refreshPairings
  // ends.
  EXPECT_EQ(closed.size(), 2);
  EXPECT_TRUE(world.relay->refusals().contains(QStringLiteral("JoinPairing revoked")));
  EXPECT_EQ(relayHubFailureOf(master->sendFrame(paired.pairingId, {kAuthFrame})), RelaySendFailure::notPaired);
}

TEST(RelayHubClient, APermanentRefusalHaltsUntilTheNextStart) {
  struct Case {
    const char* name;
    RelayTokenResult refusal;
    RelayHaltReason expected;
  };
  // The second member of RelayTokenUnavailable decides: true makes a refusal permanent and halts
  // the client. Two texts have a halt reason of their own; another text, such as gone, falls under
  // permanentRejection. A revocation halts without such a flag and counts as a revoked pairing.
  const Case cases[] = {
      {"key invalid", RelayTokenUnavailable{QStringLiteral("keyInvalid"), true}, RelayHaltReason::keyInvalid},
      {"pairing revoked", RelayTokenUnavailable{QStringLiteral("pairingRevoked"), true}, RelayHaltReason::pairingRevoked},
      {"other permanent reason", RelayTokenUnavailable{QStringLiteral("gone"), true}, RelayHaltReason::permanentRejection},
      {"revocation", RelayTokenRevoked{}, RelayHaltReason::pairingRevoked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RelayWorld world;
    const auto paired = world.pair();
    auto tokens = std::make_shared<ScriptedTokenSource>(c.refusal);
    std::vector<RelayHaltReason> halts;
    auto slave = world.client(RelayRole::slave, tokens, [&](RelayHaltReason reason) { halts.push_back(reason); });
    slave->start();
    ASSERT_TRUE(waitUntil([&] { return !halts.empty(); }, 10s));
    EXPECT_EQ(halts, std::vector<RelayHaltReason>{c.expected});
    EXPECT_EQ(slave->haltReason(), c.expected);
    EXPECT_FALSE(slave->isRunning());
    // A halted client will not connect by itself, so waitConnected returns normally instead of
    // using up its 10 s; the outer limit of 1 s would catch a real wait.
    awaitTask(slave->waitConnected(10s), 1s);  // at once
    // A condition that stays false turns waitUntil into a pause with the event loop running. The
    // 300 ms are longer than the 200 ms cap of the back-off, so a retry would show up as a second
    // token request.
    testing::waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(tokens->calls, 1);

    // The client shares this source, so a changed answer is what its next request gets. The halt
    // reason is cleared by start itself, before a connection is made.
    tokens->answer = RelayTokenGranted{paired.slaveToken, std::nullopt};
    slave->start();
    EXPECT_FALSE(slave->haltReason().has_value());
    awaitTask(slave->waitConnected(10s));
    EXPECT_TRUE(slave->isConnected());
    EXPECT_EQ(halts.size(), 1u);
  }
}

TEST(RelayHubClient, TemporaryTroubleIsRetriedWithoutHalting) {
  RelayWorld world;
  const auto paired = world.pair();
  struct Case {
    const char* name;
    std::optional<QString> baseUrl;
    RelayTokenResult token;
  };
  const Case cases[] = {
      {"no token yet", world.server.baseUrl(), RelayTokenUnavailable{QStringLiteral("noToken"), false}},
      {"no base address", std::nullopt, RelayTokenGranted{paired.slaveToken, std::nullopt}},
      {"empty base address", QString(), RelayTokenGranted{paired.slaveToken, std::nullopt}},
      {"nothing listening", QStringLiteral("http://127.0.0.1:1"), RelayTokenGranted{paired.slaveToken, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tokens = std::make_shared<ScriptedTokenSource>(c.token);
    RelayHubClient::Options options;
    options.role = RelayRole::slave;
    options.baseUrls = std::make_shared<testworld::FixedBaseUrl>(c.baseUrl);
    options.tokens = tokens;
    options.connectionFactory = RelayWorld::connections();
    options.timings.backoffBase = 20ms;
    options.timings.backoffCap = 40ms;
    options.random = [] { return 0.0; };
    auto client = std::make_shared<RelayHubClient>(std::move(options));
    world.clients.push_back(client);
    client->start();
    // Token requests count the rounds of the loop, in the cases without a usable address as well.
    // The client therefore has to ask for the token in each round, whether or not it has somewhere
    // to connect to.
    ASSERT_TRUE(waitUntil([&] { return tokens->calls >= 3; }, 10s));
    EXPECT_TRUE(client->isRunning());
    EXPECT_FALSE(client->haltReason().has_value());
    EXPECT_FALSE(client->isConnected());
    awaitTask(client->stop());
    const int calls = tokens->calls;
    testing::waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(tokens->calls, calls);
  }
}

TEST(RelayHubClient, AWakeReachesTheStandbyRoomOnlyFromAMaster) {
  RelayWorld world;
  const auto paired = world.pair();
  QStringList woken;
  world.relay->joinRoom(QStringLiteral("room-1"), [&](const QString& frame) { woken << frame; });
  auto master = world.master();
  auto slave = world.slave(paired);
  master->start();
  slave->start();
  awaitTask(master->waitConnected(10s));
  awaitTask(slave->waitConnected(10s));
  const QString wake = QStringLiteral(R"({"type":"STANDBY_WAKE"})");
  EXPECT_EQ(awaitTask(master->wakeStandby(wake, QStringLiteral("room-1"))), QStringLiteral("delivered"));
  EXPECT_EQ(woken, QStringList{wake});
  EXPECT_EQ(awaitTask(master->wakeStandby(wake, QStringLiteral("room-2"))), QStringLiteral("roomNotFound"));
  try {
    awaitTask(slave->wakeStandby(wake, QStringLiteral("room-1")));
    ADD_FAILURE() << "a slave woke a room";
  } catch (const RelaySendException& e) {
    EXPECT_EQ(e.failure(), RelaySendFailure::error);
  }
  EXPECT_EQ(woken.size(), 1);
  // Without a connection nothing is tried.
  awaitTask(master->stop());
  // The lambda drops the returned text so that the helper can take the task. Its captures sit in a
  // temporary, which lives until the whole expression ends, and the helper has awaited the
  // coroutine by then. Storing the task for later would leave it with a destroyed lambda.
  EXPECT_EQ(relayHubFailureOf([&]() -> QCoro::Task<void> { co_await master->wakeStandby(wake, QStringLiteral("room-1")); }()),
            RelaySendFailure::notConnected);
  EXPECT_EQ(relayHubFailureOf(master->sendDeviceMessage(Json{{"type", "X"}})), RelaySendFailure::notConnected);
}

TEST(RelayHubClient, HubAddressLosesOneTrailingSlash) {
  EXPECT_EQ(RelayHubClient::hubUrlFor(QStringLiteral("https://api.example")), QStringLiteral("https://api.example/linkedDeviceRelayHub"));
  EXPECT_EQ(RelayHubClient::hubUrlFor(QStringLiteral("https://api.example/")), QStringLiteral("https://api.example/linkedDeviceRelayHub"));
  // One slash is cut and the path brings its own: two at the end leave one, and so two stand
  // before the hub's name. The clients of RelayWorld pass an address with one trailing slash, so
  // they depend on this rule.
  EXPECT_EQ(RelayHubClient::hubUrlFor(QStringLiteral("https://api.example//")), QStringLiteral("https://api.example//linkedDeviceRelayHub"));
}

}  // namespace
}  // namespace oklavo::relay
