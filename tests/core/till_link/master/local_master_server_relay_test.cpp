// The session server over the cloud relay of the simulated back-end: a
// paired till signs in over its relay pairing; its API calls are not
// forwarded (a till on the relay has its own back-end session), the relay's
// larger frame limit applies, and a refused sign-in is told by the notice
// the relay carries in place of a close code.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/till_link/master/master_api_request_handler.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/relay_hub_transport.h"
#include "tests/core/till_link/master/master_test_peers.h"
#include "tests/core/till_link/master/master_test_world.h"
#include "tests/core/till_link/relay_hub_test_world.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::master_peers;

// Signs tills in to the session server through the simulated relay and checks what comes back to
// them. The fixture connects one relay client for the master and one for each of two tills, and
// passes every endpoint the master's client announces to the server's relay port. A test then
// opens a transport on a till's client and exchanges protocol frames over it with a TestSlave. The
// API handler here counts the calls that reach it, and both tests expect that count to stay at
// zero.
class NeverCalledApi final : public MasterApiRequestHandler {
 public:
  QCoro::Task<ApiResponsePayload> handle(ApiRequestPayload) override {
    ++calls;
    // A forwarded call would come back to the till as a 200, so it would show in the answer as
    // well as in the count.
    co_return ApiResponsePayload{200, {}, {}, std::nullopt};
  }
  int calls = 0;
};

class LocalMasterServerRelayTest : public ::testing::Test {
 protected:
  LocalMasterServerRelayTest() {
    relayWorld.reassembleChunks = true;
    pairing = relayWorld.pair(QStringLiteral("slave-1"));
    // A relay pairing is not a registration with the master: slave-9 can reach the server over the
    // relay, but no test registers it as a device.
    stranger = relayWorld.pair(QStringLiteral("slave-9"), QStringLiteral("qr-secret-of-the-third-till-000000000009"));
    LocalMasterServer::Options options;
    options.registry = world.registry;
    options.settings = world.settings;
    options.api = api;
    options.deduplicator = std::make_shared<MasterRequestDeduplicator>(world.records, &world.clock, &world.clock);
    options.clock = &world.clock;
    options.timers = &world.clock;
    server = std::make_shared<LocalMasterServer>(std::move(options));
    masterClient = relayWorld.master();
    // Subscribed before the client starts, so an endpoint announced while it is still connecting
    // is not missed.
    sessions = masterClient->sessions().listen(
        [port = server->relayPort()](const std::shared_ptr<relay::RelayPairingEndpoint>& endpoint) {
          port->serveTransport(endpoint);
        });
    masterClient->start();
    slaveClient = relayWorld.slave(pairing);
    slaveClient->start();
    strangerClient = relayWorld.slave(stranger);
    strangerClient->start();
    for (const auto& client : {masterClient, slaveClient, strangerClient}) awaitTask(client->waitConnected(10s));
    // Connected clients are not enough: the master must also have joined both pairings before a
    // till opens a transport on one.
    EXPECT_TRUE(waitUntil([&] { return masterClient->joinedPairingIds().size() == 2; }, 10s));
  }
  ~LocalMasterServerRelayTest() override { awaitTask(server->dispose()); }

  testing::MasterTestWorld world;
  std::shared_ptr<NeverCalledApi> api = std::make_shared<NeverCalledApi>();
  std::shared_ptr<LocalMasterServer> server;
  relay::testworld::RelayWorld relayWorld;
  relay::testworld::Paired pairing;
  relay::testworld::Paired stranger;
  std::shared_ptr<relay::RelayHubClient> masterClient;
  std::shared_ptr<relay::RelayHubClient> slaveClient;
  std::shared_ptr<relay::RelayHubClient> strangerClient;
  // Declared last and so destroyed first: the subscription ends while the clients and the relay
  // world still exist.
  std::unique_ptr<EventSubscription> sessions;
};

TEST_F(LocalMasterServerRelayTest, ATillOnTheRelaySignsInAndItsApiCallsAreNotForwarded) {
  awaitTask(world.registry->registerDevice(QStringLiteral("slave-1"), QStringLiteral("Kasa"), QStringLiteral("tok")));
  const QString masterId = awaitTask(world.settings->load()).masterId;
  TestSlave slave("slave-1", MessageSigner::deriveKey("slave-1", masterId.toStdString(), "tok"));
  slave.use(relay::RelayHubTransport::open(*slaveClient, pairing.pairingId));
  slave.auth();
  const auto ok = slave.next(10s);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->type, LocalMessageType::authOk);
  EXPECT_TRUE(server->hasRelayConnection());

  // Above the LAN limit, within the relay's: taken, and answered.
  ApiRequestPayload big{QStringLiteral("POST"), QStringLiteral("/App/Upload"), {}, QByteArray(200'000, 'x')};
  const std::string frame = slave.frame(LocalMessageType::apiRequest, big.toJson(), "big");
  // Guards the case itself: if the 200,000-byte body no longer passed the LAN limit, the answer
  // below would say nothing about the relay's.
  ASSERT_GT(QString::fromStdString(frame).size(), LocalMasterServer::kMaxLanFrame);
  slave.sendText(frame);
  const auto answer = slave.next(10s);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->type, LocalMessageType::apiResponse);
  EXPECT_EQ(ApiResponsePayload::tryParse(answer->payload)->error, ApiGatewayErrorCode::GatewayUnavailable);
  EXPECT_EQ(api->calls, 0);
}

TEST_F(LocalMasterServerRelayTest, AnUnpairedTillOnTheRelayGetsTheNoticeOfItsRefusal) {
  TestSlave slave("slave-9", MessageSigner::deriveKey("slave-9", "m", "t"));
  slave.use(relay::RelayHubTransport::open(*strangerClient, stranger.pairingId));
  slave.auth();
  ASSERT_TRUE(waitUntil([&] { return !slave.inbox.empty(); }, 10s));
  // The code is read out of the first frame received; it is the same 4403 that an unpaired till
  // gets on the LAN.
  EXPECT_EQ(AuthRejectNotice::closeCodeOf(slave.inbox.front(), "n-2"), 4403);
  EXPECT_EQ(api->calls, 0);
  EXPECT_FALSE(server->hasRelayConnection());
}

}  // namespace
}  // namespace oklavo
