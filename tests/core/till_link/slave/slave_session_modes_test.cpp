// The session modes of a linked till follow its real master link: the local
// slave mode while the master is reached on the LAN (and after a drop of a
// LAN session), the relay slave mode for a pairing made over the relay
// only, the own mode for a till that is not a slave device or whose user
// disconnected the link (announced once). A call waiting for the LAN when
// the link comes back over the relay goes straight to the back-end with the
// slave API session, body and all.

#include <gtest/gtest.h>

#include "core/payment_flow/payment_channel_policy.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/core/till_link/slave/routed_till_world.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::slave_peers;
using testing::RoutedTill;

TEST(SlaveSessionModes, TheModeFollowsTheLinkAndSlaveModeEndsOnceWhenTheUserDisconnects) {
  sim::BackendServer backend;
  ASSERT_TRUE(backend.listen());
  TestMaster master;
  master.pair(QStringLiteral("slave-1"), RoutedTill::kToken);
  RoutedTill till(backend.baseUrl(), master.masterId, master.address().host, master.address().port);
  int ends = 0;
  QObject::connect(till.modes.get(), &SessionModeController::modeChanged, [&] { ++ends; });

  till.startConnected();
  EXPECT_EQ(till.modes->current(), SessionMode::SlaveLocalMode);
  EXPECT_TRUE(till.modes->masterEngaged());
  EXPECT_FALSE(till.modes->bridgeActive());
  EXPECT_TRUE(till.modes->hubsBypassed());
  // The hubs stay off, yet the payment rules keep the linked till's own road.
  const PaymentChannelInputs payment = PaymentChannelPolicy(till.tokens, till.modes, ClientType::POS).inputs();
  EXPECT_TRUE(payment.slave);
  EXPECT_FALSE(payment.hubsBypassed);

  // The LAN session drops: still the local mode (saved host, last session on the LAN).
  master.vanish();
  ASSERT_TRUE(waitUntil([&] { return !till.link->transport().has_value(); }, 10s));
  EXPECT_EQ(till.link->lastTransport(), SlaveLinkTransport::local);
  EXPECT_EQ(till.modes->current(), SessionMode::SlaveLocalMode);
  EXPECT_EQ(ends, 0);

  // The user disconnects: the next status event ends slave mode, once.
  awaitTask(till.link->disconnect());
  ASSERT_TRUE(waitUntil([&] { return till.modes->current() == SessionMode::PosMode; }, 10s));
  testing::drainEvents();
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(till.modes->masterEngaged());
  EXPECT_EQ(till.modes->initialRoute(), RequestRoute::direct);
  awaitTask(till.modes->resolve());
  EXPECT_EQ(ends, 1);
}

TEST(SlaveSessionModes, OnlyASlaveDeviceWithASavedPairingIsInASlaveMode) {
  auto store = std::make_shared<testing::MemoryPairingStore>();
  auto link = std::make_shared<SlaveMasterLink>(
      store, std::make_shared<MasterResolver>(std::make_shared<HttpMasterIdentityProbe>(),
                                              std::make_shared<testing::ListedLocator>()));
  struct Case {
    LocalNetworkRole role;
    bool paired;
    SessionMode mode;
  };
  const Case cases[] = {
      {LocalNetworkRole::slave, false, SessionMode::PosMode},
      {LocalNetworkRole::master, true, SessionMode::PosMode},
      {LocalNetworkRole::slave, true, SessionMode::SlaveRelayMode},  // no saved host
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.role) * 10 + int(c.paired));
    store->records.clear();
    store->activeMaster.reset();
    if (c.paired) store->add({QStringLiteral("master-1"), QString(), 0}, RoutedTill::kToken);
    SlaveSessionModeSources sources;
    sources.role = [role = c.role]() -> QCoro::Task<LocalNetworkRole> {
      const LocalNetworkRole answer = role;
      co_return answer;
    };
    sources.link = [link] { return link; };
    SessionModeController modes(nullptr, slaveSessionModeLink(std::move(sources)));
    EXPECT_EQ(awaitTask(modes.resolve()), c.mode);
    awaitTask(modes.dispose());
  }
  awaitTask(link->dispose());
}

TEST(SlaveSessionModes, ACallWaitingForTheLanGoesStraightWithTheSlaveSessionWhenTheLinkComesBackOverTheRelay) {
  relay::testworld::RelayWorld world;
  world.reassembleChunks = true;
  const relay::testworld::Paired paired = world.pair(QStringLiteral("slave-1"));
  world.server.route(QStringLiteral("POST"), QStringLiteral("/App/Basket/AddBasketItem"), [](const sim::SimRequest& r) {
    return sim::SimResponse::envelope(Json{{"echo", r.json.value_or(Json())}});
  });
  TestMaster master;
  master.pair(QStringLiteral("slave-1"), RoutedTill::kToken);
  auto masterClient = world.master();
  master.serveRelay(*masterClient);
  masterClient->start();
  auto slaveClient = world.slave(paired);
  slaveClient->start();
  awaitTask(masterClient->waitConnected(10s));
  awaitTask(slaveClient->waitConnected(10s));
  ASSERT_TRUE(waitUntil([&] { return masterClient->joinedPairingIds().contains(paired.pairingId); }, 10s));

  RoutedTill till(world.server.baseUrl(), master.masterId, master.address().host, master.address().port);
  till.link->setRelayPath(std::make_shared<ClientRelayPath>(slaveClient, paired.pairingId));
  till.slaveSessionHeader = QStringLiteral("Bearer slave-api-session-relay");
  till.startConnected();
  ASSERT_EQ(till.link->transport(), SlaveLinkTransport::local);
  const std::size_t before = world.server.requests().size();

  // The master leaves the LAN; the call starts while the link is down and
  // still counts as local.
  master.vanish();
  ASSERT_TRUE(waitUntil([&] { return till.link->status() != SlaveLinkStatus::connected; }, 10s));
  ASSERT_EQ(till.modes->current(), SessionMode::SlaveLocalMode);
  const Json line{{"productId", 9}, {"quantity", 2}};
  auto answer = launch(till.client->post(QStringLiteral("/App/Basket/AddBasketItem"), line));
  ASSERT_TRUE(waitUntil([&] { return answer->has_value(); }, 20s));
  EXPECT_EQ(till.link->transport(), SlaveLinkTransport::relay);
  EXPECT_EQ((*(*answer)->json())["result"]["echo"], line);
  EXPECT_EQ((*answer)->request.extraValue(QStringLiteral("sessionRoute")).toString(), QStringLiteral("local"));

  std::vector<sim::SimRequest> calls;
  for (std::size_t i = before; i < world.server.requests().size(); ++i) {
    if (world.server.requests()[i].path == QLatin1String("/App/Basket/AddBasketItem")) calls.push_back(world.server.requests()[i]);
  }
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].header(QStringLiteral("Authorization")), QStringLiteral("Bearer slave-api-session-relay"));
  EXPECT_EQ(calls[0].json, line);
  // Nothing went to the master over the relay.
  for (const auto& session : master.sessions) {
    for (const auto& e : session->received) EXPECT_NE(e.type, LocalMessageType::apiRequest);
  }
  awaitTask(slaveClient->dispose());
  awaitTask(masterClient->dispose());
}

}  // namespace
}  // namespace oklavo
