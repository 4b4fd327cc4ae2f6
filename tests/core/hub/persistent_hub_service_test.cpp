/*
 * Drives a sales hub service against a simulated back-end on loopback, and a basket hub against a
 * fake channel of the linked till. Heartbeats, time-outs and retries run on a manual clock, but
 * sockets and coroutines need the real event loop. So a test first advances the clock to fire a
 * timer and then waits with waitUntil or awaitTask for the answer; checking straight after the
 * advance could see the state before it. The fixture records state changes, losses and token
 * renewals, the back-end what reached it, and the tests compare the two sides.
 */
#include "core/hub/persistent_hub_service.h"

#include <gtest/gtest.h>

#include "core/hub/pinging_web_socket_transport.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "tests/core/hub/hub_test_world.h"

namespace oklavo::hub {
namespace {

using S = PersistentHubConnectionState;

class PersistentHubServiceTest : public ::testing::Test {
 protected:
  // The token and base URL are looked up through this fixture at each use, so a test can change
  // either after SetUp has built the service.
  PersistentHubEnvironment environment() {
    PersistentHubEnvironment env = world.environment(
        [this]() -> std::optional<QString> {
          if (token.isEmpty()) return std::nullopt;
          return token;
        },
        &clock, &clock);
    env.refreshToken = [this]() -> QCoro::Task<bool> {
      // Counted before the refusal check, so a refused renewal shows in the count as well.
      ++refreshes;
      if (!refreshSucceeds) co_return false;
      token = sim::SimSessions::of(world.server).issueUserSession(QStringLiteral("user-1")).token;
      co_return true;
    };
    env.baseUrl = [this] { return baseUrl.isEmpty() ? world.server.baseUrl() : baseUrl; };
    env.random = [] { return 0.5; };
    return env;
  }

  void SetUp() override {
    token = world.token;
    service = std::make_unique<SalesPersistentHubService>(environment());
    QObject::connect(service.get(), &PersistentHubService::connectionStateChanged, [this](S s) { states.push_back(s); });
    QObject::connect(service.get(), &ManagedHub::connectionLost, [this] { ++losses; });
  }

  void connectNow() {
    awaitTask(service->connect(), 5s);
    ASSERT_EQ(service->connectionState(), S::connected);
  }

  HubWorld world;
  ManualClock clock;
  QString token;
  QString baseUrl;
  int refreshes = 0;
  bool refreshSucceeds = true;
  std::unique_ptr<SalesPersistentHubService> service;
  std::vector<S> states;
  int losses = 0;
};

TEST_F(PersistentHubServiceTest, ConnectsOnceAndSendsEnvelopes) {
  connectNow();
  EXPECT_EQ(states, (std::vector<S>{S::connecting, S::connected}));
  EXPECT_TRUE(service->heartbeatRunning());
  EXPECT_TRUE(service->connectionId().has_value());
  // Single flight: a connected hub builds no second connection.
  awaitTask(service->connect(), 5s);
  EXPECT_EQ(world.hubs->negotiationCount(SimHub::sales), 1);
  awaitTask(service->sendDeviceMessage(SalesPersistentMessage::getSuspendedSale().toJson()), 5s);
  const auto sent = world.hubs->invocationsOf(SimHub::sales, "SendDeviceMessage");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].arguments[0]["type"], "GetSuspendedSale");
  EXPECT_TRUE(sent[0].arguments[0]["payload"].is_null());
  // Completion errors reach the caller.
  world.hubs->failNextCompletion("SendDeviceMessage", "HubException: NotFoundConnectedDevice");
  EXPECT_THROW(awaitTask(service->sendDeviceMessage(SalesPersistentMessage::getSuspendedSale().toJson()), 5s),
               std::exception);
}

TEST_F(PersistentHubServiceTest, NoTokenNoAttemptAndNoRetry) {
  token.clear();
  awaitTask(service->connect(), 5s);
  EXPECT_EQ(service->connectionState(), S::disconnected);
  EXPECT_FALSE(service->reconnectController().retryPending());
  EXPECT_EQ(world.hubs->negotiationCount(SimHub::sales), 0);
  try {
    awaitTask(service->sendDeviceMessage(Json::object()), 5s);
    FAIL();
  } catch (const std::exception& error) {
    // Without force the state check refuses first. With force, below, that check is skipped and
    // the missing connection object is the error, hence the other text.
    EXPECT_STREQ(error.what(), "SalesPersistentHub not connected");
  }
  // forceInvoke without a connection object.
  try {
    awaitTask(service->sendDeviceMessage(Json::object(), true), 5s);
    FAIL();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "SalesPersistentHub connection not initialized");
  }
  // Confirming while down sends nothing and does not fail.
  awaitTask(service->confirmReceipt("id-1"), 5s);
}

TEST_F(PersistentHubServiceTest, UnansweredHeartbeatLeadsToAReconnectByTheTable) {
  connectNow();
  // A beat that is answered keeps the hub.
  clock.advance(12s);
  // The answer comes over a real socket. Moving the clock before it is in would let the 6 s
  // time-out of this beat fire and break the connection.
  ASSERT_TRUE(waitUntil([&] { return !service->heartbeatInFlight(); }));
  clock.advance(6s);
  EXPECT_EQ(service->connectionState(), S::connected);
  // The back-end stops answering: the next beat times out after 6 s.
  world.hubs->setSilent(true);
  clock.advance(6s);
  // Beats go out every 12 s: one at 12 s, this one at 24 s, with the 6 s step at 18 s between
  // them. The silent back-end still records it, and its time-out is due at 30 s.
  ASSERT_TRUE(waitUntil([&] { return world.hubs->invocationsOf(SimHub::sales, "Heartbeat").size() == 2; }));
  const int generation = service->generation();
  clock.advance(6s);
  ASSERT_TRUE(waitUntil([&] { return service->connectionState() == S::disconnected; }));
  EXPECT_EQ(losses, 1);
  EXPECT_EQ(service->generation(), generation + 1);
  // heartbeatFailure while idle: a retry after the first back-off delay.
  EXPECT_TRUE(service->reconnectController().retryPending());
  EXPECT_EQ(service->reconnectController().retryCount(), 1);
  EXPECT_EQ(clock.nextDueIn(), 500);
  world.hubs->setSilent(false);
  clock.advance(500ms);
  ASSERT_TRUE(waitUntil([&] { return service->connectionState() == S::connected; }));
  EXPECT_EQ(world.hubs->negotiationCount(SimHub::sales), 2);
  EXPECT_EQ(losses, 1);
}

TEST_F(PersistentHubServiceTest, UnauthorizedCloseRenewsTheTokenOnceAndReconnectsAtOnce) {
  connectNow();
  world.hubs->closeAll(SimHub::sales, "Unauthorized");
  // Both conditions are needed: right after closeAll the service may still say connected for the
  // old connection, and only the renewal shows that the close has been handled.
  ASSERT_TRUE(waitUntil([&] { return refreshes == 1 && service->connectionState() == S::connected; }));
  // The clock has not moved, so the new connection cannot have come from a retry timer.
  EXPECT_FALSE(service->reconnectController().retryPending());
  EXPECT_EQ(losses, 1);
  EXPECT_EQ(world.hubs->upgradeAuthorizations().back(), QStringLiteral("Bearer ") + token);
  // A refused renewal leaves it to the back-off instead.
  refreshSucceeds = false;
  world.hubs->closeAll(SimHub::sales, "Status code '401'");
  ASSERT_TRUE(waitUntil([&] { return refreshes == 2 && service->reconnectController().retryPending(); }));
  EXPECT_EQ(service->connectionState(), S::disconnected);
}

TEST_F(PersistentHubServiceTest, SilentDropAndServerRestartAreRetriedWithGrowingDelays) {
  connectNow();
  world.hubs->dropAll();
  ASSERT_TRUE(waitUntil([&] { return service->connectionState() == S::disconnected; }));
  EXPECT_EQ(losses, 1);
  ASSERT_TRUE(service->reconnectController().retryPending());
  // The back-end comes back only after two refused negotiations.
  world.hubs->refuseNegotiations(2);
  // Each round fires the pending timer, is refused and schedules the next retry: counts 1, 2 and
  // 3, with delays 500, 750 and 1500 ms as the midpoints picked by the random value 0.5.
  for (qint64 delay : {500, 750}) {
    EXPECT_EQ(clock.nextDueIn(), delay);
    clock.advance(delay);
    ASSERT_TRUE(waitUntil([&] { return service->reconnectController().retryPending(); }));
  }
  EXPECT_EQ(service->reconnectController().retryCount(), 3);
  EXPECT_EQ(clock.nextDueIn(), 1500);
  clock.advance(1500ms);
  ASSERT_TRUE(waitUntil([&] { return service->connectionState() == S::connected; }));
  // A network change while connected only probes.
  clock.advance(1s);
  service->verifyLiveness(HubTrigger::networkPath);
  // Only 1 s has passed since the connection, less than the 12 s to the first regular beat, so
  // this Heartbeat is the probe's.
  ASSERT_TRUE(waitUntil([&] { return world.hubs->invocationsOf(SimHub::sales, "Heartbeat").size() == 1; }));
  EXPECT_EQ(world.hubs->negotiationCount(SimHub::sales), 4);
}

TEST_F(PersistentHubServiceTest, ARestartedBackEndIsReachedAgainOnItsPort) {
  // A back-end of its own, so that the test can stop and start it.
  auto first = std::make_unique<HubWorld>();
  const quint16 port = first->server.port();
  token = first->token;
  baseUrl = first->server.baseUrl();
  connectNow();
  first.reset();
  ASSERT_TRUE(waitUntil([&] { return service->connectionState() == S::disconnected; }));
  EXPECT_EQ(losses, 1);
  // While it is down every retry fails and the next one waits longer.
  clock.advance(500ms);
  // The loss scheduled retry 1; its failure at 500 ms schedules retry 2, due 750 ms later. The
  // clock stands still meanwhile, so the second back-end is up before that retry fires.
  ASSERT_TRUE(waitUntil([&] { return service->reconnectController().retryCount() == 2; }));
  // Back on the same port; the tokens it gave out stay good.
  HubWorld second(port);
  ASSERT_EQ(second.server.port(), port);
  second.hubs->tokenCheck = [this](const QString& t) { return t == token; };
  clock.advance(750ms);
  ASSERT_TRUE(waitUntil([&] { return service->connectionState() == S::connected; }));
  EXPECT_EQ(second.hubs->connectionCount(SimHub::sales), 1);
}

TEST_F(PersistentHubServiceTest, ALateResultOfASupersededAttemptChangesNothing) {
  // The first attempt's start is still on its way when the user asks again
  // 2 s later: the attempt is restarted and its own late result is dropped.
  auto first = service->connect();
  // A QCoro task starts running when called, so the attempt is already under way, but no event
  // loop has turned since and it cannot complete. 2 s is the age at which a button trigger
  // restarts an attempt rather than joining it.
  clock.advance(2s);
  service->reconnectNow();
  // One for the restart, one for the new attempt.
  EXPECT_EQ(service->generation(), 3);
  awaitTask(std::move(first), 5s);
  ASSERT_TRUE(waitUntil([&] { return service->connectionState() == S::connected; }));
  EXPECT_EQ(service->generation(), 3);
  // The restart goes from connecting to connecting, so listeners see no second change, and the
  // late result of generation 1 adds none.
  EXPECT_EQ(states, (std::vector<S>{S::connecting, S::connected}));
  EXPECT_FALSE(service->reconnectController().retryPending());
  EXPECT_EQ(world.hubs->connectionCount(SimHub::sales), 1);
}

TEST_F(PersistentHubServiceTest, DisconnectBlocksReconnectionUntilTheNextConnect) {
  connectNow();
  awaitTask(service->disconnect(), 5s);
  EXPECT_EQ(service->connectionState(), S::disconnected);
  // A deliberate disconnect is announced as a loss too.
  EXPECT_EQ(losses, 1);
  service->verifyLiveness(HubTrigger::networkPath);
  service->verifyLiveness(HubTrigger::resumed);
  // Longer than the 30 s cap of a retry delay, so any retry left behind would fire; draining the
  // event loop then lets such an attempt show itself before the counts are checked.
  clock.advance(60s);
  oklavo::testing::drainEvents();
  EXPECT_EQ(service->connectionState(), S::disconnected);
  EXPECT_EQ(world.hubs->negotiationCount(SimHub::sales), 1);
  connectNow();
}

}  // namespace
}  // namespace oklavo::hub

namespace oklavo::hub {
namespace {

// A channel the test steers by hand. Setting connected notifies nobody; the stored watcher must be
// called for that.
class FakeSlaveChannel : public SlaveHubChannel {
 public:
  bool connected = false;
  std::vector<Json> sent;
  std::function<void(bool)> watcher;
  std::function<void(const Json&)> handler;
  QStringList types;
  QCoro::Task<bool> connect() override { co_return connected; }
  bool isConnected() const override { return connected; }
  QCoro::Task<void> send(Json envelope) override {
    if (!connected) throw std::runtime_error("RelaySendException: notConnected");
    sent.push_back(std::move(envelope));
    co_return;
  }
  QCoro::Task<void> confirmReceipt(QString) override { co_return; }
  void registerHandler(const QString&, const QStringList& t, std::function<void(const Json&)> h) override {
    types = t;
    handler = std::move(h);
  }
  void watchConnection(std::function<void(bool)> onChange) override { watcher = std::move(onChange); }
};

TEST(PersistentHubBridgeTest, ABridgedHubUsesTheLinkedTillsChannel) {
  oklavo::testing::ManualClock clock;
  auto channel = std::make_shared<FakeSlaveChannel>();
  // Captured by reference below, so that the test can end slave mode while the service is alive.
  bool bridged = true;
  bool slave = true;
  PersistentHubEnvironment env;
  env.userToken = [] { return std::optional<QString>("t"); };
  env.bridgeActive = [&] { return bridged; };
  env.slaveMode = [&] { return slave; };
  env.slaveChannel = [channel] { return channel; };
  env.baseUrl = [] { return QStringLiteral("http://127.0.0.1:1"); };
  env.clock = &clock;
  env.timers = &clock;
  BasketPersistentHubService service(env);
  int connectedRuns = 0;
  service.onConnected = [&]() -> QCoro::Task<void> {
    ++connectedRuns;
    co_return;
  };
  service.registerMethodHandler([](const Json&) {});
  EXPECT_TRUE(channel->types.contains("AddedBasketItem"));

  // The channel is down: the attempt fails without any connection of its own.
  oklavo::testing::awaitTask(service.connect(), 5s);
  EXPECT_EQ(service.connectionState(), PersistentHubConnectionState::disconnected);
  EXPECT_FALSE(service.apiHubConnectionState().has_value());
  EXPECT_THROW(oklavo::testing::awaitTask(service.sendDeviceMessage(Json::object()), 5s), std::exception);

  // The channel reports connected: so is the hub.
  channel->connected = true;
  // Flag first, then the callback: the callback runs the service's state change, while the flag is
  // what a later send checks.
  channel->watcher(true);
  EXPECT_EQ(service.connectionState(), PersistentHubConnectionState::connected);
  EXPECT_TRUE(service.isConnected());
  EXPECT_EQ(connectedRuns, 1);
  oklavo::testing::awaitTask(service.sendDeviceMessage(Json{{"type", "GetActiveBasket"}}), 5s);
  EXPECT_EQ(channel->sent.size(), 1u);

  // Slave mode ends while the bridge had reported connected.
  slave = false;
  bridged = false;
  // Both flags are cleared before this call, since the service reads them through the environment.
  // The channel itself still says connected, yet the bridged state must not carry over to the
  // hub's own connection.
  service.onSlaveModeChanged();
  EXPECT_EQ(service.connectionState(), PersistentHubConnectionState::disconnected);
}

}  // namespace
}  // namespace oklavo::hub
