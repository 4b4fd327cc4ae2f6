// The master runtime: with the program's role (always slave) it starts
// nothing; with a role source that says master it listens on loopback, where
// a linked till finds /identity and /wake and signs in at /ws, advertises
// itself (here without an Avahi daemon: one line, and the rest still serves),
// and `shutdownServerOnly` ends the sessions with 4503 and frees the port.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <nlohmann/json.hpp>

#include "core/till_link/master/local_network_master_runtime.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master/master_service_advertiser.h"
#include "core/till_link/master_relay_coordinator.h"
#include "core/till_link/master_relay_registrar.h"
#include "tests/core/till_link/master/master_test_peers.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/core/till_link/relay_hub_test_world.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::TestSlave;
using testing::waitUntil;

// A plain HTTP GET on loopback; the status and body.
std::pair<int, Json> get(quint16 port, const QString& target) {
  // Connecting succeeds through the system's listen queue even though the server runs in this same
  // thread; the reply itself needs the event loop, which is why the rest is read inside waitUntil
  // and not with blocking reads.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_TRUE(socket.waitForConnected(3000));
  socket.write("GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  QByteArray reply;
  waitUntil([&] {
    reply += socket.readAll();
    // The wait ends when the peer closes or when a JSON object starts right after the blank line.
    // A body that starts with anything but an opening brace therefore needs the close to end the
    // wait early.
    return socket.state() != QAbstractSocket::ConnectedState || reply.contains("\r\n\r\n{");
  });
  reply += socket.readAll();
  // The status is cut out by position: "HTTP/1.1 " is nine characters, so mid(9, 3) of "HTTP/1.1
  // 404 ..." is "404". An empty reply gives 0, which matches no expected status.
  const int status = reply.mid(9, 3).toInt();
  const qsizetype body = reply.indexOf("\r\n\r\n");
  // The +4 skips the blank line itself. Parsing runs with exceptions off, so a malformed body
  // gives a discarded value and fails the caller's expectation without throwing through the test.
  return {status, body < 0 ? Json() : Json::parse(reply.mid(body + 4).toStdString(), nullptr, false)};
}

// The runtime under test reports its state through static functions, so that state is shared by
// the whole process: a test that starts a master has to shut it down before it ends, or the next
// test would find it running.
class LocalNetworkMasterRuntimeTest : public relay::testworld::RelayLogTest {
 protected:
  std::unique_ptr<LocalNetworkMasterRuntime> runtime(bool master) {
    LocalNetworkMasterRuntime::Options options;
    // The role source is a pair: a coroutine giving the stored role and a function giving the
    // device's capabilities. With false there is no stored role and no capability; with true both
    // say master. The flag is captured by value because the lambdas outlive this call.
    options.role = {[master]() -> QCoro::Task<std::optional<LocalNetworkRole>> {
                      co_return master ? std::optional(LocalNetworkRole::master) : std::nullopt;
                    },
                    [master] { return DeviceCapabilities{master}; }};
    options.server.registry = world.registry;
    options.server.settings = world.settings;
    // The deduplicator and the server hold plain pointers to the fixture's clock. That holds
    // because the tests keep the runtime in a local variable, which is destroyed before the
    // fixture's members.
    options.server.deduplicator = std::make_shared<MasterRequestDeduplicator>(world.records, &world.clock, &world.clock);
    options.server.clock = &world.clock;
    options.server.timers = &world.clock;
    options.advertiser = advertiser;
    options.address = QHostAddress::LocalHost;
    return std::make_unique<LocalNetworkMasterRuntime>(std::move(options));
  }

  testing::MasterTestWorld world;
  std::shared_ptr<NsdMasterServiceAdvertiser> advertiser = std::make_shared<NsdMasterServiceAdvertiser>();
};

TEST_F(LocalNetworkMasterRuntimeTest, WithTheProgramsRoleNothingStarts) {
  auto slaveRuntime = runtime(false);
  awaitTask(slaveRuntime->startIfConfigured(true));
  // The count must be exactly one: the refusal is logged once for the start, and the line carries
  // the inputs of the decision, with headless=true coming from the argument passed above.
  EXPECT_EQ(logText().count(QStringLiteral("RelayDiag: runtime master degil rol=null canBeMaster=false headless=true")), 1)
      << logText().toStdString();
  EXPECT_FALSE(LocalNetworkMasterRuntime::isRunning());
  EXPECT_EQ(LocalNetworkMasterRuntime::activeServer(), nullptr);
  // Shutting down a runtime that never started must also complete and leave the state unchanged.
  awaitTask(slaveRuntime->shutdownServerOnly());
  EXPECT_FALSE(LocalNetworkMasterRuntime::isRunning());
}

TEST_F(LocalNetworkMasterRuntimeTest, AMasterServesItsListenerUntilItIsShutDown) {
  auto masterRuntime = runtime(true);
  int changes = 0;
  auto sub = LocalNetworkMasterRuntime::serverChanges().listen([&](const bool&) { ++changes; });
  // A second start while the first runs returns at once.
  auto first = masterRuntime->startIfConfigured();
  awaitTask(masterRuntime->startIfConfigured());
  // The first start is still awaited after the second has returned, since an early return of the
  // second says nothing about the listener being up.
  awaitTask(std::move(first));
  ASSERT_TRUE(LocalNetworkMasterRuntime::isRunning());
  EXPECT_GE(changes, 1);
  // No port is set in the options, so the number has to be asked from the running server; 0 would
  // mean that nothing listens.
  const quint16 port = LocalNetworkMasterRuntime::listeningPort();
  ASSERT_NE(port, 0);
  EXPECT_FALSE(advertiser->isRegistered());  // no Avahi daemon here

  const QString masterId = awaitTask(world.settings->load()).masterId;
  const auto [identityStatus, identity] = get(port, QStringLiteral("/identity"));
  EXPECT_EQ(identityStatus, 200);
  EXPECT_EQ(identity["master_id"], masterId.toStdString());
  // The wake is requested for an id with a space and asked for as slave%201, so this also checks
  // that the query is decoded before the ids are compared. Another device must not see the wake.
  LocalNetworkMasterRuntime::activeServer()->requestWake(QStringLiteral("slave 1"));
  EXPECT_EQ(get(port, QStringLiteral("/wake?device=slave%201")).second["wake"], true);
  EXPECT_EQ(get(port, QStringLiteral("/wake?device=other")).second["wake"], false);
  EXPECT_EQ(get(port, QStringLiteral("/nothing")).first, 404);

  awaitTask(world.registry->registerDevice(QStringLiteral("slave-1"), QStringLiteral("Kasa"), QStringLiteral("tok")));
  // Both ends must derive the same signing key from device id, master id and token, so the id and
  // token here have to equal those just registered, and the master id has to come from the stored
  // settings.
  TestSlave slave("slave-1", MessageSigner::deriveKey("slave-1", masterId.toStdString(), "tok"));
  slave.connect({QStringLiteral("127.0.0.1"), int(port)});
  slave.auth();
  const auto ok = slave.next();
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->type, LocalMessageType::authOk);

  awaitTask(masterRuntime->shutdownServerOnly());
  EXPECT_EQ(slave.closedWith(), 4503);
  EXPECT_FALSE(LocalNetworkMasterRuntime::isRunning());
  EXPECT_EQ(LocalNetworkMasterRuntime::activeServer(), nullptr);
  QTcpSocket again;
  again.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_FALSE(again.waitForConnected(1000));
}

// A linked till the master enrols for the relay while it runs (the relay
// road of pairing) sends its PAIR over the new pairing: the master's relay
// client joins it as soon as the registrar has bound it, also when the
// client already runs for another till.
TEST_F(LocalNetworkMasterRuntimeTest, APairingTheRegistrarBindsWhileTheMasterRunsIsJoinedOnTheRelay) {
  relay::testworld::RelayWorld relayWorld;
  // This pairing exists before the master starts, so the relay client already has a till to serve
  // when the second one is enrolled.
  const relay::testworld::Paired earlier = relayWorld.pair(QStringLiteral("slave-1"));
  const auto baseUrl = std::make_shared<relay::testworld::FixedBaseUrl>(relayWorld.server.baseUrl() + QStringLiteral("/"));
  const auto masterToken = std::make_shared<relay::testworld::ScriptedTokenSource>(
      relay::RelayTokenGranted{relayWorld.masterToken, std::nullopt});
  // Stays null until the runtime calls the factory below, so the later assertion on it also proves
  // that the start has built the relay client.
  std::shared_ptr<relay::HubMasterRelayCoordinator> coordinator;
  relay::MasterRelayRegistrar::Options jobs;
  jobs.settings = relayWorld.settings;
  jobs.pairings = relayWorld.pairings;
  jobs.openPairingClient = [baseUrl, masterToken] {
    return std::make_shared<relay::HttpRelayRestClient>(baseUrl, masterToken);
  };
  auto registrar = std::make_shared<relay::MasterRelayRegistrar>(std::move(jobs));

  LocalNetworkMasterRuntime::Options options;
  options.role = {[]() -> QCoro::Task<std::optional<LocalNetworkRole>> { co_return LocalNetworkRole::master; },
                  [] { return DeviceCapabilities{true}; }};
  options.server.registry = world.registry;
  options.server.settings = world.settings;
  options.server.deduplicator = std::make_shared<MasterRequestDeduplicator>(world.records, &world.clock, &world.clock);
  options.advertiser = advertiser;
  options.address = QHostAddress::LocalHost;
  options.registrar = registrar;
  // Captures by reference, which is sound because the runtime is declared after the locals used
  // here and so is destroyed before them.
  options.relayCoordinator = [&] {
    relay::RelayHubClient::Options client;
    client.role = relay::RelayRole::master;
    client.baseUrls = baseUrl;
    client.tokens = masterToken;
    client.pairings = relayWorld.pairings;
    client.connectionFactory = relay::testworld::RelayWorld::connections();
    // Short delays and a fixed random value keep reconnects and join retries quick and repeatable,
    // far inside the ten-second waits below.
    client.timings.backoffBase = std::chrono::milliseconds(40);
    client.timings.backoffCap = std::chrono::milliseconds(200);
    client.timings.joinRetry = std::chrono::milliseconds(100);
    client.random = [] { return 0.5; };
    coordinator = std::make_shared<relay::HubMasterRelayCoordinator>(std::move(client));
    return coordinator;
  };
  LocalNetworkMasterRuntime master(std::move(options));
  awaitTask(master.startIfConfigured());
  ASSERT_TRUE(coordinator);
  // The first join has to be complete before the enrolment; otherwise the second pairing could be
  // picked up by the client's initial start, and joining while already running would go untested.
  ASSERT_TRUE(waitUntil([&] { return coordinator->joinedPairingIds() == QStringList{earlier.pairingId}; }, std::chrono::seconds(10)));

  const QString masterId = awaitTask(world.settings->load()).masterId;
  awaitTask(registrar->enroll(QStringLiteral("slave-2"), masterId, QStringLiteral("Kasa 3"),
                              QStringLiteral("verifier-of-the-second-till-000000000000")));
  const QStringList bound = relayWorld.pairings->pairingIds();
  ASSERT_EQ(bound.size(), 2) << bound.join(u',').toStdString();
  // Binding is finished when enroll returns, but the join goes over the relay connection
  // afterwards and has to be waited for.
  EXPECT_TRUE(waitUntil([&] { return coordinator->joinedPairingIds().size() == 2; }, std::chrono::seconds(10)))
      << "joined: " << coordinator->joinedPairingIds().join(u',').toStdString();

  awaitTask(master.shutdownServerOnly());
  awaitTask(registrar->stop());
}

}  // namespace
}  // namespace oklavo
