// The relay client's timed rules on a manual clock, over a hub connection the
// test plays: the back-off table, the renewal ahead of expiry and the
// hand-over to a second connection (frames that arrive over both delivered
// once), the master's silence watch, a failed heartbeat, and a chunked frame
// that stops at its first refused chunk.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/till_link/relay_hub_client.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo::relay {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::drainEvents;
using testing::ManualClock;
using testworld::Received;
using testworld::ScriptedTokenSource;

// A hub connection the test plays: records what is called, answers from a
// script, and lets the test push events and close it.
class PlayedConnection final : public RelayHubConnection {
 public:
  QString token;
  bool failStart = false;
  bool started = false;
  bool stopped = false;
  QStringList calls;  // "<method> <args>"
  // Both scripts are queues per method, and one entry is used up per call. A queued failure goes
  // before a queued answer, and once both are empty invoke falls back to its own answers.
  std::map<QString, std::deque<Json>> answers;
  std::map<QString, std::deque<QString>> failures;
  // Calls of these methods wait until the test releases them.
  std::set<QString> held;
  std::vector<std::pair<QString, Completer<bool>>> waiting;
  std::map<QString, std::function<void(const Json&)>> handlers;
  std::vector<std::function<void(std::optional<QString>)>> closeHandlers;

  QCoro::Task<void> start() override {
    if (failStart) throw RelayHubStateError();
    started = true;
    co_return;
  }
  QCoro::Task<void> stop() override {
    stopped = true;
    co_return;
  }
  // Plays one call to the hub: it is noted first, so held and failing calls count too, then waits
  // if its method is held, then takes the next scripted failure or answer. The method is looked up
  // in held just once, on entry; releasing the waiting calls does not lift the hold for later
  // ones.
  QCoro::Task<Json> invoke(QString method, Json args) override {
    calls << method + QLatin1Char(' ') + QString::fromStdString(args.dump());
    if (held.count(method)) {
      Completer<bool> release;
      waiting.emplace_back(method, release);
      co_await release.task();
    }
    if (auto f = failures.find(method); f != failures.end() && !f->second.empty()) {
      const QString error = f->second.front();
      f->second.pop_front();
      throw std::runtime_error(error.toStdString());
    }
    if (auto a = answers.find(method); a != answers.end() && !a->second.empty()) {
      Json answer = a->second.front();
      a->second.pop_front();
      co_return answer;
    }
    if (method == QLatin1String("JoinPairing")) co_return Json("joined");
    if (method == QLatin1String("RelaySend")) co_return Json("delivered");
    co_return Json(nullptr);
  }
  void on(const QString& event, std::function<void(const Json&)> handler) override { handlers[event] = std::move(handler); }
  void onClose(std::function<void(std::optional<QString>)> handler) override { closeHandlers.push_back(std::move(handler)); }

  // The handler runs inside this call, which is why the tests can check its effect on the next
  // line without moving the clock.
  void fire(const QString& event, Json args) {
    if (auto h = handlers.find(event); h != handlers.end()) h->second(args);
  }
  void close() {
    for (auto& h : closeHandlers) h(std::nullopt);
  }
  // The list is emptied before the first completion, because a call that goes on may make a
  // further held call and add to the list while it is being walked.
  void releaseAll() {
    auto all = std::move(waiting);
    waiting.clear();
    for (auto& [method, release] : all) release.complete(true);
  }
  int count(const QString& method) const {
    int n = 0;
    for (const QString& call : calls) n += call.startsWith(method + QLatin1Char(' '));
    return n;
  }
};

struct PlayedWorld {
  ManualClock clock{QDateTime::fromSecsSinceEpoch(1'800'000'000)};
  std::vector<std::shared_ptr<PlayedConnection>> connections;
  std::vector<qint64> openedAtMs;
  std::function<void(PlayedConnection&)> prepare;
  std::shared_ptr<CacheService> settings = testworld::memorySettings();
  std::shared_ptr<StoredRelayPairingSource> pairings = std::make_shared<StoredRelayPairingSource>(settings);
  std::shared_ptr<ScriptedTokenSource> tokens =
      std::make_shared<ScriptedTokenSource>(RelayTokenGranted{QStringLiteral("token-1"), std::nullopt});
  std::shared_ptr<RelayHubClient> client;

  explicit PlayedWorld(RelayRole role) {
    awaitTask(settings->init());
    RelayHubClient::Options options;
    options.role = role;
    options.baseUrls = std::make_shared<testworld::FixedBaseUrl>(QStringLiteral("https://api.example/"));
    options.tokens = tokens;
    if (role == RelayRole::master) options.pairings = pairings;
    // The connection is listed before it is returned and started, so attempts whose start fails
    // are counted as well, and openedAtMs has the same index as connections. prepare runs before
    // start, which is what makes failStart work; changing it later touches new connections alone.
    options.connectionFactory = [this](QString, RelayHubConnection::TokenFactory factory) {
      auto connection = std::make_shared<PlayedConnection>();
      connection->token = awaitTask(factory());
      if (prepare) prepare(*connection);
      connections.push_back(connection);
      openedAtMs.push_back(clock.steadyMs());
      return connection;
    };
    options.random = [] { return 0.5; };
    options.clock = &clock;
    options.timers = &clock;
    client = std::make_shared<RelayHubClient>(std::move(options));
  }
  ~PlayedWorld() {
    // The disposal is begun but not awaited here: its waits hang on the manual clock, which stands
    // still unless this loop moves it. A hundred rounds of 1 s give it the time to finish.
    auto stopping = client->dispose();
    for (int i = 0; i < 100; ++i) {
      drainEvents();
      clock.advance(1000);
    }
  }
  // Moves time forward in small steps, letting the event loop run between.
  void run(std::chrono::milliseconds span, std::chrono::milliseconds step = 100ms) {
    // Pending work runs before the clock moves, so timers it sets count from the right moment. A
    // timer can be seen late by up to one step, hence the smaller steps where a test measures
    // delays. A span that is no multiple of the step is rounded up: 250 ms in steps of 100 ms
    // moves the clock by 300 ms.
    for (auto done = 0ms; done < span; done += step) {
      drainEvents();
      clock.advance(step);
    }
    drainEvents();
  }
  // Needs at least one opened connection. The reference stays valid when more are opened, since
  // the vector holds pointers.
  PlayedConnection& last() { return *connections.back(); }
};

TEST(RelayHubTiming, BackOffGrowsToItsCapAndStartsOverAfterAConnection) {
  PlayedWorld world(RelayRole::slave);
  world.prepare = [](PlayedConnection& c) { c.failStart = true; };
  world.client->start();
  world.run(120s, 50ms);
  // Six delays need seven attempts. The delays add up to 78 s, so the 120 s above are enough.
  ASSERT_GE(world.openedAtMs.size(), 7u);
  // Jitter 0.5: 1.5 s after the first failure, then 4.5, 9, 18, 22.5, 22.5 s.
  const qint64 expected[] = {1500, 4500, 9000, 18000, 22500, 22500};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    // A start that fails takes no time on the manual clock, so the gap between two openings is the
    // back-off delay itself.
    EXPECT_NEAR(double(world.openedAtMs[i + 1] - world.openedAtMs[i]), double(expected[i]), 100.0);
  }
  // A connection that was up resets the count: the next delay is short.
  world.prepare = nullptr;
  world.run(30s, 50ms);
  ASSERT_TRUE(world.client->isConnected());
  const std::size_t opened = world.connections.size();
  const qint64 closedAt = world.clock.steadyMs();
  world.last().close();
  world.run(3s, 50ms);
  ASSERT_EQ(world.connections.size(), opened + 1);
  EXPECT_NEAR(double(world.openedAtMs.back() - closedAt), 1500.0, 200.0);
}

TEST(RelayHubTiming, RenewsAheadOfExpiryAndHandsOverWithoutLosingOrDoublingFrames) {
  PlayedWorld world(RelayRole::slave);
  world.tokens->answer = RelayTokenGranted{QStringLiteral("token-1"), world.clock.now().addSecs(100)};
  world.client->start();
  world.run(200ms);
  ASSERT_TRUE(world.client->isConnected());
  Received received = Received::watch(world.client->openTransport(QStringLiteral("p-1")));
  PlayedConnection& first = world.last();
  EXPECT_EQ(first.token, QStringLiteral("token-1"));
  EXPECT_EQ(world.tokens->calls, 1);

  // 100 s left: renewed after the shortest delay, 15 s. The same token
  // again opens nothing and is tried again 15 s later.
  world.run(14600ms);
  // The clock stands at 14.8 s here and at 15.4 s after the next run, which puts the first renewal
  // between the two.
  EXPECT_EQ(world.tokens->calls, 1);
  world.run(600ms);
  EXPECT_EQ(world.tokens->calls, 2);
  EXPECT_EQ(world.connections.size(), 1u);
  world.run(15s);
  EXPECT_EQ(world.tokens->calls, 3);

  // A new token: a second connection; the old one stays until the frame
  // it was sending went out.
  world.tokens->answer = RelayTokenGranted{QStringLiteral("token-2"), world.clock.now().addSecs(3600)};
  world.run(14s);
  ASSERT_EQ(world.connections.size(), 1u);
  // The next renewal is due at about 45 s and the clock stands at 44.4 s. Holding RelaySend now
  // keeps a frame under way on the old connection while the new one is opened.
  first.held.insert(QStringLiteral("RelaySend"));
  auto sending = world.client->sendFrame(QStringLiteral("p-1"), {QStringLiteral(R"({"type":"PING"})")});
  world.run(100ms);
  ASSERT_EQ(first.waiting.size(), 1u);
  std::vector<bool> changes;
  auto watch = world.client->connectionChanges().listen([&](bool up) { changes.push_back(up); });
  world.run(1s);
  ASSERT_EQ(world.connections.size(), 2u);
  PlayedConnection& second = world.last();
  EXPECT_EQ(second.token, QStringLiteral("token-2"));
  EXPECT_FALSE(first.stopped);

  // While both are live: a frame over both connections arrives once, a
  // frame repeated over one connection every time.
  const Json dup = Json::array({"p-1", R"({"type":"PONG","n":1})"});
  first.fire(QStringLiteral("ReceiveFrame"), dup);
  second.fire(QStringLiteral("ReceiveFrame"), dup);
  const Json twice = Json::array({"p-1", R"({"type":"PONG","n":2})"});
  second.fire(QStringLiteral("ReceiveFrame"), twice);
  first.fire(QStringLiteral("ReceiveFrame"), Json::array({"p-1", R"({"type":"PONG","n":3})"}));
  second.fire(QStringLiteral("ReceiveFrame"), Json::array({"p-1", R"({"type":"PONG","n":3})"}));
  second.fire(QStringLiteral("ReceiveFrame"), Json::array({"p-1", R"({"type":"PONG","n":3})"}));
  // Six events, four deliveries. The text with n 3 comes once over the first connection and twice
  // over the second: the second's first copy is matched with the one already delivered, its next
  // copy has no match left and is delivered. Comparing texts alone would lose it.
  EXPECT_EQ(*received.frames, (QStringList{QStringLiteral(R"({"type":"PONG","n":1})"), QStringLiteral(R"({"type":"PONG","n":2})"),
                                           QStringLiteral(R"({"type":"PONG","n":3})"), QStringLiteral(R"({"type":"PONG","n":3})")}));

  first.releaseAll();
  awaitTask(std::move(sending));
  world.run(200ms);
  EXPECT_TRUE(first.stopped);
  EXPECT_FALSE(second.stopped);
  EXPECT_TRUE(changes.empty()) << "the hand-over is not seen as a drop";
  EXPECT_FALSE(received.endpoint->isTerminated());
  // With one connection again, a repeated text is no duplicate.
  second.fire(QStringLiteral("ReceiveFrame"), dup);
  // Four before and this one: what was matched during the hand-over must not swallow a later frame
  // with the same text.
  EXPECT_EQ(received.frames->size(), 5);
  // Frames now leave over the new connection.
  awaitTask(world.client->sendFrame(QStringLiteral("p-1"), {QStringLiteral("{}")}));
  EXPECT_EQ(second.count(QStringLiteral("RelaySend")), 1);
  // Next renewal: 120 s before the new token's expiry.
  const int calls = world.tokens->calls;
  // The expiry of token-2 was set at 30.4 s to 3600 s later, so it ends at 3630.4 s and is due for
  // renewal at 3510.4 s. This run takes the clock from 45.7 s to 3495.7 s, just before that, and
  // the next one to 3515.7 s, just past it.
  world.run(3450s, 1000ms);
  EXPECT_EQ(world.tokens->calls, calls);
  world.run(20s, 1000ms);
  EXPECT_EQ(world.tokens->calls, calls + 1);
}

TEST(RelayHubTiming, ARevocationAtRenewalHaltsTheClient) {
  PlayedWorld world(RelayRole::slave);
  world.tokens->answer = RelayTokenGranted{QStringLiteral("token-1"), world.clock.now().addSecs(200)};
  std::vector<bool> changes;
  auto watch = world.client->connectionChanges().listen([&](bool up) { changes.push_back(up); });
  world.client->start();
  world.run(200ms);
  world.tokens->answer = RelayTokenRevoked{};
  // 200 s less the 120 s ahead of expiry puts the renewal at 80 s; the clock is at 81.2 s after
  // this run.
  world.run(81s);
  EXPECT_EQ(world.client->haltReason(), RelayHaltReason::pairingRevoked);
  EXPECT_FALSE(world.client->isRunning());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  world.run(60s);
  EXPECT_EQ(world.connections.size(), 1u);
}

TEST(RelayHubTiming, AFailedHeartbeatEndsTheConnectionAndTheLoopReconnects) {
  PlayedWorld world(RelayRole::slave);
  world.client->start();
  world.run(200ms);
  PlayedConnection& first = world.last();
  Received received = Received::watch(world.client->openTransport(QStringLiteral("p-1")));
  first.failures[QStringLiteral("Heartbeat")].push_back(QStringLiteral("secret server text"));
  world.run(59s);
  EXPECT_EQ(first.count(QStringLiteral("Heartbeat")), 0);
  // No heartbeat by 59.2 s and one by 60.4 s: the first is due a minute after connecting.
  world.run(1200ms);
  EXPECT_EQ(first.count(QStringLiteral("Heartbeat")), 1);
  world.run(2s);
  EXPECT_TRUE(first.stopped);
  EXPECT_TRUE(*received.closed);
  ASSERT_EQ(world.connections.size(), 2u);
  EXPECT_TRUE(world.client->isConnected());
}

TEST(RelayHubTiming, TheMasterDropsASilentPeerAfterElevenSeconds) {
  PlayedWorld world(RelayRole::master);
  awaitTask(world.pairings->bind(QStringLiteral("slave-1"), QStringLiteral("p-1")));
  std::vector<Received> sessions;
  auto subscription = world.client->sessions().listen([&](const auto& e) { sessions.push_back(Received::watch(e)); });
  world.client->start();
  world.run(200ms);
  EXPECT_EQ(world.last().count(QStringLiteral("JoinPairing")), 1);
  EXPECT_EQ(world.client->joinedPairingIds(), QStringList{QStringLiteral("p-1")});
  world.last().fire(QStringLiteral("ReceiveFrame"), Json::array({"p-1", R"({"type":"AUTH"})"}));
  ASSERT_EQ(sessions.size(), 1u);
  // A frame every 10 s keeps it.
  for (int i = 0; i < 3; ++i) {
    world.run(10s);
    world.last().fire(QStringLiteral("ReceiveFrame"), Json::array({"p-1", R"({"type":"PING"})"}));
  }
  EXPECT_FALSE(*sessions[0].closed);
  // Eleven seconds after the last frame the session still stands; the closing comes in the 4 s
  // that follow. The frames above were 10 s apart, so the session outlived 30 s, and it is the
  // silence that counts, not the age.
  world.run(11s);
  EXPECT_FALSE(*sessions[0].closed);
  world.run(4s);
  EXPECT_TRUE(*sessions[0].closed);
  EXPECT_EQ(world.client->transportFor(QStringLiteral("p-1")), nullptr);
  // A frame afterwards opens a new session.
  world.last().fire(QStringLiteral("ReceiveFrame"), Json::array({"p-1", R"({"type":"PING"})"}));
  // No AUTH is needed for this: with no session open, a PING opens one too.
  EXPECT_EQ(sessions.size(), 2u);
}

TEST(RelayHubTiming, FailedJoinsAreRetriedUntilTheJoinPeriodEnds) {
  PlayedWorld world(RelayRole::master);
  awaitTask(world.pairings->bind(QStringLiteral("slave-1"), QStringLiteral("pairing-long-id")));
  world.prepare = [](PlayedConnection& c) {
    // More answers than the whole join period uses up, so the default joined is not reached while
    // the script stands.
    for (int i = 0; i < 1000; ++i) c.answers[QStringLiteral("JoinPairing")].push_back("busy");
  };
  world.client->start();
  world.run(200ms);
  ASSERT_TRUE(world.client->isConnected());
  world.run(30s);
  // One join at once and one every 3 s: 30 / 3 + 1 = 11. By the same count the 61 further down are
  // the first join and 60 retries over 180 s, which is the length of the join period.
  EXPECT_NEAR(world.last().count(QStringLiteral("JoinPairing")), 11, 1);
  world.run(170s);
  const int atDeadline = world.last().count(QStringLiteral("JoinPairing"));
  EXPECT_NEAR(atDeadline, 61, 2);
  world.run(30s);
  EXPECT_EQ(world.last().count(QStringLiteral("JoinPairing")), atDeadline);
  EXPECT_TRUE(world.client->joinedPairingIds().isEmpty());
  // A refresh opens a new join period.
  world.last().answers[QStringLiteral("JoinPairing")].clear();
  awaitTask(world.client->refreshPairings());
  EXPECT_EQ(world.client->joinedPairingIds(), QStringList{QStringLiteral("pairing-long-id")});
}

TEST(RelayHubTiming, StopCutsTheBackOffShortAndDisposeClosesTheStreams) {
  PlayedWorld world(RelayRole::master);
  awaitTask(world.pairings->bind(QStringLiteral("slave-1"), QStringLiteral("p-1")));
  std::vector<bool> changes;
  auto watch = world.client->connectionChanges().listen([&](bool up) { changes.push_back(up); });
  world.client->start();
  world.run(200ms);
  ASSERT_EQ(world.client->joinedPairingIds(), QStringList{QStringLiteral("p-1")});
  // A drop forgets what was joined, and the next connection joins again.
  world.prepare = [](PlayedConnection& c) { c.failStart = true; };
  // With each new start failing, the drop sends the client into its back-off: attempts follow
  // after 1.5 s and after another 4.5 s, so three connections exist at 10 s, and the third delay
  // of 9 s is still running when stop is called.
  world.last().close();
  world.run(100ms);
  EXPECT_TRUE(world.client->joinedPairingIds().isEmpty());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  world.run(10s);
  const std::size_t attempts = world.connections.size();
  ASSERT_GE(attempts, 3u);

  // Stopped while sleeping between attempts: it returns without waiting
  // for the delay, and no attempt follows.
  auto stopping = world.client->stop();
  world.run(100ms);
  awaitTask(std::move(stopping), 1s);
  EXPECT_FALSE(world.client->isRunning());
  world.run(60s, 1000ms);
  EXPECT_EQ(world.connections.size(), attempts);

  // Started again it connects; disposed, its streams say nothing more.
  world.prepare = nullptr;
  world.client->start();
  world.run(200ms);
  ASSERT_TRUE(world.client->isConnected());
  EXPECT_EQ(changes.back(), true);
  const std::size_t seen = changes.size();
  auto disposing = world.client->dispose();
  world.run(5s);
  awaitTask(std::move(disposing), 1s);
  // The stop tells its drop; the streams are closed after it.
  ASSERT_EQ(changes.size(), seen + 1);
  EXPECT_FALSE(changes.back());
  EXPECT_FALSE(world.client->isConnected());
  EXPECT_TRUE(world.client->connectionChanges().isClosed());
  EXPECT_TRUE(world.client->sessions().isClosed());
  // A closed stream can still be listened to but delivers nothing, even though the client is
  // started again and the event is fired by hand.
  auto late = world.client->pairingClosed().listen([&](const QString&) { ADD_FAILURE() << "a closed stream spoke"; });
  world.client->start();
  world.run(200ms);
  world.last().fire(QStringLiteral("PairingClosed"), Json::array({"p-1"}));
  EXPECT_EQ(changes.size(), seen + 1) << "a closed stream spoke";
}

TEST(RelayHubTiming, AChunkedFrameStopsAtItsFirstRefusedChunk) {
  PlayedWorld world(RelayRole::slave);
  world.client->start();
  world.run(200ms);
  PlayedConnection& hub = world.last();
  hub.answers[QStringLiteral("RelaySend")] = {"delivered", "peerOffline"};
  // Both frames are handed over before either is awaited, so d1 waits behind the three chunks. The
  // script is used up by c1 and c2; d1 meets the default delivered.
  auto frame = world.client->sendFrame(QStringLiteral("p-1"), {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")});
  auto next = world.client->sendFrame(QStringLiteral("p-1"), {QStringLiteral("d1")});
  try {
    awaitTask(std::move(frame));
    ADD_FAILURE() << "the frame went through";
  } catch (const RelaySendException& e) {
    EXPECT_EQ(e.failure(), RelaySendFailure::peerOffline);
  }
  awaitTask(std::move(next));
  // Three calls, c1, c2 and d1: c3 is left out, and the failed frame does not hold up the one
  // after it.
  ASSERT_EQ(hub.count(QStringLiteral("RelaySend")), 3);
  EXPECT_TRUE(hub.calls[hub.calls.size() - 3].contains(QStringLiteral("\"c1\"")));
  EXPECT_TRUE(hub.calls[hub.calls.size() - 2].contains(QStringLiteral("\"c2\"")));
  EXPECT_TRUE(hub.calls[hub.calls.size() - 1].contains(QStringLiteral("\"d1\"")));
  // Malformed events are ignored; a chunk without a reassembler is dropped.
  Received received = Received::watch(world.client->openTransport(QStringLiteral("p-1")));
  // First the frame text is missing, then it is a number. The chunk that follows is one of two,
  // and this client was given no reassembler. For p-2 the slave opened no transport, and a slave
  // opens no session by itself as a master does. An empty pairing id closes nothing.
  hub.fire(QStringLiteral("ReceiveFrame"), Json::array({"p-1"}));
  hub.fire(QStringLiteral("ReceiveFrame"), Json::array({"p-1", 7}));
  hub.fire(QStringLiteral("ReceiveFrame"), Json::array({"p-1", R"({"id":"x","i":0,"n":2,"data":"a"})"}));
  hub.fire(QStringLiteral("ReceiveFrame"), Json::array({"p-2", R"({"type":"PING"})"}));
  hub.fire(QStringLiteral("PairingClosed"), Json::array({""}));
  EXPECT_TRUE(received.frames->isEmpty());
  hub.fire(QStringLiteral("CloseConnection"), Json::array({"p-1"}));
  EXPECT_TRUE(*received.closed);
}

}  // namespace
}  // namespace oklavo::relay
