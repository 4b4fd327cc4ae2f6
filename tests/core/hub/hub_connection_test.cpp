#include "core/hub/hub_connection.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/hub/hub_protocol.h"
#include "core/hub/pinging_web_socket_transport.h"
#include "tests/core/hub/hub_test_world.h"

namespace oklavo::hub {
namespace {

const QString kSep = QString(QChar(kRecordSeparator));

TEST(HubRecordReaderTest, SplitsFramesIntoRecords) {
  struct Case {
    const char* name;
    std::vector<QString> frames;
    std::vector<QString> records;
    int oversized;
  };
  const std::vector<Case> cases = {
      {"several in one frame", {"{\"a\":1}" + kSep + "{\"b\":2}" + kSep}, {"{\"a\":1}", "{\"b\":2}"}, 0},
      {"one split over frames", {"{\"a\"", ":1}" + kSep + "{\"b\"", ":2}" + kSep}, {"{\"a\":1}", "{\"b\":2}"}, 0},
      {"unfinished record held back", {"{\"a\":1}" + kSep + "{\"b\""}, {"{\"a\":1}"}, 0},
      {"empty frame", {""}, {}, 0},
      {"oversized record dropped whole", {QString(40, 'x'), QString(30, 'y') + kSep + "{}" + kSep}, {"{}"}, 1},
      {"oversized record in one frame", {QString(64, 'z') + kSep + "{}" + kSep}, {"{}"}, 1},
  };
  for (const auto& c : cases) {
    HubRecordReader reader(50);
    std::vector<QString> records;
    int oversized = 0;
    for (const auto& frame : c.frames) {
      auto result = reader.feed(frame);
      records.insert(records.end(), result.records.begin(), result.records.end());
      oversized += result.oversized;
    }
    EXPECT_EQ(records, c.records) << c.name;
    EXPECT_EQ(oversized, c.oversized) << c.name;
  }
}

TEST(PingingWebSocketTransportTest, AddressRules) {
  EXPECT_EQ(PingingWebSocketTransport::webSocketUrl("https://api.example/hub?id=http"), "wss://api.example/hub?id=http");
  EXPECT_EQ(PingingWebSocketTransport::webSocketUrl("http://127.0.0.1:5/h"), "ws://127.0.0.1:5/h");
  EXPECT_TRUE(PingingWebSocketTransport::refusalOf("wss://api.example/h").isEmpty());
  EXPECT_TRUE(PingingWebSocketTransport::refusalOf("ws://127.0.0.1:5/h").isEmpty());
  EXPECT_TRUE(PingingWebSocketTransport::refusalOf("ws://[::1]:5/h").isEmpty());
  EXPECT_FALSE(PingingWebSocketTransport::refusalOf("ws://192.168.1.4:5/h").isEmpty());
  EXPECT_FALSE(PingingWebSocketTransport::refusalOf("ws://api.example/h").isEmpty());
}

class HubConnectionTest : public ::testing::Test {
 protected:
  std::shared_ptr<HubConnection> connection(SimHub hub, QString token = {}, std::chrono::milliseconds keepAlive = 15s) {
    if (token.isNull()) token = world.token;
    HubConnectionOptions options;
    options.url = world.hubUrl(hub);
    auto factory = [token]() -> QCoro::Task<QString> { co_return token; };
    options.accessTokenFactory = factory;
    // The socket's own pings are left to the transport's test; here the
    // manual clock would fire them without the event loop turning.
    options.transport = std::make_unique<PingingWebSocketTransport>(0ms, factory, &clock);
    options.timers = &clock;
    options.keepAliveInterval = keepAlive;
    auto c = std::make_shared<HubConnection>(std::move(options));
    c->onClose([this](std::optional<QString> error) {
      ++closes;
      closeError = error;
    });
    return c;
  }

  HubWorld world;
  ManualClock clock;
  int closes = 0;
  std::optional<QString> closeError;
};

TEST_F(HubConnectionTest, ConnectsInvokesWithCompletionAndReceivesThePush) {
  auto c = connection(SimHub::basket);
  std::vector<Json> pushes;
  c->on("receivedevicemessage", [&](const Json& args) { pushes.push_back(args); });
  awaitTask(c->start(), 5s);
  ASSERT_EQ(c->state(), HubConnectionState::Connected);
  EXPECT_TRUE(c->connectionId().has_value());
  // The token travelled in the upgrade's header.
  EXPECT_EQ(world.hubs->upgradeAuthorizations(), QStringList{world.owner()});

  Json envelope = sim::SimHubs::envelope("AddBasketItem", {{"productId", world.book->catalogue().front().id.toStdString()},
                                                           {"quantity", 2}, {"allowRowMerge", true}, {"correlationId", "c-1"}});
  const Json result = awaitTask(c->invoke("SendDeviceMessage", Json::array({envelope})), 5s);
  EXPECT_TRUE(result.is_null());
  ASSERT_TRUE(waitUntil([&] { return !pushes.empty(); }));
  ASSERT_TRUE(pushes[0].is_array());
  EXPECT_EQ(pushes[0][0]["type"], "AddedBasketItem");
  EXPECT_EQ(pushes[0][0]["payload"]["items"].size(), 1u);
  // The same basket the REST endpoints see.
  EXPECT_EQ(world.book->currentBasketOf(world.owner())->lines.size(), 1u);
  awaitTask(c->stop(), 5s);
  EXPECT_EQ(c->state(), HubConnectionState::Disconnected);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(closeError.has_value());
}

TEST_F(HubConnectionTest, CompletionErrorsReachTheCaller) {
  auto c = connection(SimHub::sales);
  awaitTask(c->start(), 5s);
  world.hubs->failNextCompletion("Heartbeat", "HubException: NotFoundConnectedDevice");
  try {
    awaitTask(c->invoke("Heartbeat", Json::array()), 5s);
    FAIL() << "the invocation should fail";
  } catch (const HubError& error) {
    EXPECT_STREQ(error.what(), "HubException: NotFoundConnectedDevice");
  }
  // An unknown method is the server's error too; the connection stays.
  EXPECT_THROW(awaitTask(c->invoke("NoSuchMethod", Json::array()), 5s), HubError);
  EXPECT_EQ(c->state(), HubConnectionState::Connected);
  // Sending without a completion.
  awaitTask(c->send("Heartbeat", Json::array()), 5s);
  EXPECT_TRUE(waitUntil([&] { return world.hubs->invocationsOf(SimHub::sales, "Heartbeat").size() == 2; }));
}

TEST_F(HubConnectionTest, BadInputIsDroppedAndTheConnectionStays) {
  auto c = connection(SimHub::sales);
  std::vector<Json> pushes;
  c->on("ReceiveDeviceMessage", [&](const Json& args) { pushes.push_back(args); });
  c->on("Throws", [](const Json&) { throw std::runtime_error("handler failure"); });
  awaitTask(c->start(), 5s);
  world.hubs->sendRaw(SimHub::sales, "not json" + kSep);
  world.hubs->sendRaw(SimHub::sales, "{\"type\":99}" + kSep + "[1,2]" + kSep);
  world.hubs->sendRaw(SimHub::sales, "{\"type\":3,\"invocationId\":\"777\",\"result\":1}" + kSep);
  world.hubs->sendRaw(SimHub::sales, "{\"type\":1,\"target\":\"Throws\",\"arguments\":[]}" + kSep);
  world.hubs->sendRaw(SimHub::sales, "{\"type\":1,\"target\":\"ReceiveDeviceMessage\",\"arguments\":[\"x\"]}" + kSep +
                                         "{\"type\":1,\"target\":\"Receive");
  world.hubs->sendRaw(SimHub::sales, "DeviceMessage\",\"arguments\":[\"y\"]}" + kSep);
  // A record of 10 MB (in socket messages of 1 MB, as one message that large
  // closes the socket) is dropped; what follows it is read.
  for (int part = 0; part < 10; ++part) world.hubs->sendRaw(SimHub::sales, QString(1024 * 1024, 'a'));
  world.hubs->sendRaw(SimHub::sales, kSep);
  world.hubs->sendRaw(SimHub::sales, "{\"type\":1,\"target\":\"ReceiveDeviceMessage\",\"arguments\":[\"z\"]}" + kSep);
  ASSERT_TRUE(waitUntil([&] { return pushes.size() == 3; }, 10s));
  EXPECT_EQ(pushes[0][0], "x");
  EXPECT_EQ(pushes[1][0], "y");
  EXPECT_EQ(pushes[2][0], "z");
  EXPECT_EQ(c->state(), HubConnectionState::Connected);
  awaitTask(c->invoke("Heartbeat", Json::array()), 5s);
  EXPECT_EQ(closes, 0);
}

TEST_F(HubConnectionTest, StartFailures) {
  {
    world.hubs->failNextHandshake("Protocol error");
    auto c = connection(SimHub::sales);
    try {
      awaitTask(c->start(), 5s);
      FAIL();
    } catch (const HubError& error) {
      EXPECT_STREQ(error.what(), "Server returned handshake error: Protocol error");
    }
    EXPECT_EQ(c->state(), HubConnectionState::Disconnected);
  }
  {
    world.hubs->refuseNegotiations(1);
    auto c = connection(SimHub::sales);
    EXPECT_THROW(awaitTask(c->start(), 5s), HubError);
  }
  {
    auto c = connection(SimHub::sales, QStringLiteral("unknown-token"));
    try {
      awaitTask(c->start(), 5s);
      FAIL();
    } catch (const HubError& error) {
      EXPECT_TRUE(QString::fromUtf8(error.what()).contains("401"));
    }
  }
  // A failed start reports no close.
  EXPECT_EQ(closes, 0);
  // And the hub works for the next attempt.
  auto c = connection(SimHub::sales);
  awaitTask(c->start(), 5s);
  EXPECT_EQ(c->state(), HubConnectionState::Connected);
}

TEST_F(HubConnectionTest, CloseWithErrorEndsPendingInvocations) {
  auto c = connection(SimHub::sales);
  awaitTask(c->start(), 5s);
  world.hubs->delayNextCompletion("Heartbeat", 60s);
  auto pending = c->invoke("Heartbeat", Json::array());
  ASSERT_TRUE(waitUntil([&] { return world.hubs->invocationsOf(SimHub::sales, "Heartbeat").size() == 1; }));
  world.hubs->closeAll(SimHub::sales, "Unauthorized");
  try {
    awaitTask(std::move(pending), 5s);
    FAIL();
  } catch (const HubError& error) {
    EXPECT_STREQ(error.what(), "Invocation canceled due to the underlying connection being closed.");
  }
  EXPECT_EQ(c->state(), HubConnectionState::Disconnected);
  ASSERT_TRUE(waitUntil([&] { return closes >= 1; }));
  oklavo::testing::drainEvents();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(closeError, QStringLiteral("Server returned an error on close: Unauthorized"));
  EXPECT_THROW(awaitTask(c->invoke("Heartbeat", Json::array()), 5s), HubError);
}

// What one caller of `invoke` saw, and what it does once answered.
struct Caller {
  bool done = false;
  Json result;
  std::optional<QString> error;
  std::function<void()> then;
};

QCoro::Task<void> callHub(std::shared_ptr<HubConnection> connection, Caller* caller) {
  try {
    caller->result = co_await connection->invoke(QStringLiteral("Heartbeat"), Json::array());
  } catch (const HubError& error) {
    caller->error = QString::fromUtf8(error.what());
  }
  caller->done = true;
  if (caller->then) caller->then();
}

TEST_F(HubConnectionTest, AnsweredCallersResumeAsTheirFrameIsReadAndMayStopOrDropTheConnection) {
  HubConnectionOptions options;
  options.url = world.hubUrl(SimHub::sales);
  const QString token = world.token;
  options.accessTokenFactory = [token]() -> QCoro::Task<QString> { co_return token; };
  auto owned = std::make_unique<oklavo::testing::FedHubTransport>();
  oklavo::testing::FedHubTransport* transport = owned.get();
  options.transport = std::move(owned);
  options.timers = &clock;
  options.keepAliveInterval = 0ms;
  auto c = std::make_shared<HubConnection>(std::move(options));
  c->onClose([this](std::optional<QString>) { ++closes; });
  awaitTask(c->start(), 5s);
  ASSERT_EQ(c->state(), HubConnectionState::Connected);

  // Invocations 1 to 3; two are answered by one frame, with the one that is
  // not in between.
  std::vector<std::string> order;
  Caller first, second, third;
  first.then = [&] { order.push_back("1"); };
  second.then = [&] { order.push_back("2"); };
  callHub(c, &first);
  callHub(c, &second);
  callHub(c, &third);
  ASSERT_EQ(c->pendingInvocations(), 3);
  transport->onReceive(QStringLiteral("{\"type\":3,\"invocationId\":\"1\",\"result\":{\"n\":1}}\x1e"
                                      "{\"type\":6}\x1e"
                                      "{\"type\":3,\"invocationId\":\"2\",\"error\":\"HubException: busy\"}\x1e"));
  // Both callers went on before the frame's handling returned, in the
  // frame's order; the third still waits.
  EXPECT_EQ(order, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(first.result, (Json{{"n", 1}}));
  EXPECT_FALSE(first.error);
  EXPECT_EQ(second.error, QStringLiteral("HubException: busy"));
  EXPECT_FALSE(third.done);
  EXPECT_EQ(c->pendingInvocations(), 1);

  // A caller that invokes again from its continuation: the new record goes
  // out at once and its answer comes in a later frame.
  Caller fourth;
  third.then = [&] { callHub(c, &fourth); };
  transport->onReceive(QStringLiteral("{\"type\":3,\"invocationId\":\"3\",\"result\":null}\x1e"));
  ASSERT_TRUE(third.done);
  EXPECT_FALSE(third.error);
  ASSERT_FALSE(transport->sent.isEmpty());
  EXPECT_TRUE(transport->sent.back().contains(QStringLiteral("\"invocationId\":\"4\"")));
  EXPECT_FALSE(fourth.done);

  // A caller that stops the connection and lets go of it: the connection
  // ends inside the frame, and the caller answered after it in the same
  // frame still gets its answer, not a closed connection's error.
  Caller fifth;
  callHub(c, &fifth);
  std::weak_ptr<HubConnection> weak = c;
  fourth.then = [&] {
    auto stopping = c->stop();
    Q_UNUSED(stopping);
    c.reset();
  };
  transport->onReceive(QStringLiteral("{\"type\":3,\"invocationId\":\"4\",\"result\":4}\x1e"
                                      "{\"type\":3,\"invocationId\":\"5\",\"result\":5}\x1e"));
  ASSERT_TRUE(fourth.done);
  EXPECT_EQ(fourth.result, 4);
  ASSERT_TRUE(fifth.done);
  EXPECT_EQ(fifth.result, 5);
  EXPECT_FALSE(fifth.error);
  EXPECT_EQ(closes, 1);
  oklavo::testing::drainEvents();
  EXPECT_TRUE(weak.expired()) << "nothing else holds the connection";
}

TEST_F(HubConnectionTest, SilentDropIsReportedWithoutError) {
  auto c = connection(SimHub::basket);
  awaitTask(c->start(), 5s);
  world.hubs->dropAll();
  ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
  EXPECT_FALSE(closeError.has_value());
  EXPECT_EQ(c->state(), HubConnectionState::Disconnected);
}

TEST_F(HubConnectionTest, PingsGoBothWaysAndASilentServerTimesOut) {
  world.hubs->keepAliveInterval = 20ms;
  auto c = connection(SimHub::collection, QString(), 15s);
  awaitTask(c->start(), 5s);
  // The client pings every keep-alive interval.
  clock.advance(15s);
  ASSERT_TRUE(waitUntil([&] { return world.hubs->clientPings(SimHub::collection) >= 1; }));
  // The server's pings keep the connection alive past the server time-out.
  for (int i = 0; i < 4; ++i) {
    const int seen = c->recordsReceived();
    ASSERT_TRUE(waitUntil([&] { return c->recordsReceived() > seen; }));
    clock.advance(10s);
  }
  EXPECT_EQ(c->state(), HubConnectionState::Connected);
  world.hubs->setSilent(true);
  oklavo::testing::drainEvents();
  clock.advance(31s);
  EXPECT_EQ(c->state(), HubConnectionState::Disconnected);
  EXPECT_EQ(closeError, QStringLiteral("Server timeout elapsed without receiving a message from the server."));
}

}  // namespace
}  // namespace oklavo::hub

namespace oklavo::hub {
namespace {

class PingingTransportTest : public ::testing::Test {
 protected:
  HubWorld world;
  ManualClock clock;
};

TEST_F(PingingTransportTest, TokenTravelsInTheUpgradeHeaderOnly) {
  // A connection token the hub knows.
  sim::SimRequest negotiate;
  negotiate.method = "POST";
  negotiate.path = negotiate.encodedPath = sim::simHubPath(SimHub::sales) + "/negotiate";
  negotiate.query = {{"negotiateVersion", "1"}};
  negotiate.headers = {{"Authorization", world.owner()}};
  const auto answer = world.server.handle(negotiate);
  const Json body = Json::parse(answer.body.toStdString());
  const QString id = QString::fromStdString(body["connectionToken"].get<std::string>());

  const QString token = world.token;
  PingingWebSocketTransport transport(0ms, [token]() -> QCoro::Task<QString> { co_return token; }, &clock);
  int closes = 0;
  transport.onClose = [&](std::optional<QString> error) {
    EXPECT_FALSE(error.has_value());
    ++closes;
  };
  awaitTask(transport.connect(world.hubUrl(SimHub::sales) + "?id=" + id), 5s);
  ASSERT_TRUE(waitUntil([&] { return world.hubs->upgradeAuthorizations().size() == 1; }));
  EXPECT_EQ(world.hubs->upgradeAuthorizations().front(), world.owner());
  // The peer ends the socket: one close; a later stop reports it once more.
  world.hubs->dropAll();
  ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
  awaitTask(transport.stop(), 5s);
  EXPECT_EQ(closes, 2);
  try {
    awaitTask(transport.send("{}"), 5s);
    FAIL();
  } catch (const HubError& error) {
    EXPECT_STREQ(error.what(), "WebSocket is not in the OPEN state");
  }

  // A frame handler that throws closes the transport and reports the close.
  PingingWebSocketTransport throwing(0ms, [token]() -> QCoro::Task<QString> { co_return token; }, &clock);
  int throwingCloses = 0;
  throwing.onReceive = [](const QString&) { throw std::runtime_error("bad frame"); };
  throwing.onClose = [&](std::optional<QString>) { ++throwingCloses; };
  {
    const auto again = world.server.handle(negotiate);
    const QString other = QString::fromStdString(Json::parse(again.body.toStdString())["connectionToken"].get<std::string>());
    awaitTask(throwing.connect(world.hubUrl(SimHub::sales) + "?id=" + other), 5s);
  }
  awaitTask(throwing.send(hubHandshakeRecord()), 5s);
  ASSERT_TRUE(waitUntil([&] { return throwingCloses == 1; }));
  EXPECT_FALSE(throwing.isOpen());

  // Without a token the upgrade carries no authorisation at all.
  PingingWebSocketTransport anonymous(0ms, []() -> QCoro::Task<QString> { co_return QString(); }, &clock);
  try {
    awaitTask(anonymous.connect(world.hubUrl(SimHub::sales) + "?id=" + id), 5s);
  } catch (const HubError&) {
  }
  ASSERT_TRUE(waitUntil([&] { return world.hubs->upgradeAuthorizations().size() == 3; }));
  EXPECT_EQ(world.hubs->upgradeAuthorizations().back(), QString());
}

TEST_F(PingingTransportTest, PingsEveryIntervalAndClosesWhenOneGoesUnanswered) {
  auto token = world.token;
  HubConnectionOptions options;
  options.url = world.hubUrl(SimHub::sales);
  options.accessTokenFactory = [token]() -> QCoro::Task<QString> { co_return token; };
  auto owned = std::make_unique<PingingWebSocketTransport>(4s, options.accessTokenFactory, &clock);
  PingingWebSocketTransport* transport = owned.get();
  options.transport = std::move(owned);
  options.timers = &clock;
  auto connection = std::make_shared<HubConnection>(std::move(options));
  std::optional<QString> closed;
  int closes = 0;
  connection->onClose([&](std::optional<QString> error) {
    ++closes;
    closed = error;
  });
  awaitTask(connection->start(), 5s);
  EXPECT_EQ(transport->pingInterval(), 4s);
  for (int i = 0; i < 3; ++i) {
    clock.advance(4s);
    EXPECT_TRUE(transport->awaitingPong());
    ASSERT_TRUE(waitUntil([&] { return !transport->awaitingPong(); }));
  }
  EXPECT_EQ(connection->state(), HubConnectionState::Connected);
  // The next ping is due while the last one is still unanswered.
  clock.advance(4s);
  clock.advance(4s);
  ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
  EXPECT_FALSE(closed.has_value());
  EXPECT_EQ(connection->state(), HubConnectionState::Disconnected);
}

}  // namespace
}  // namespace oklavo::hub
