// Our hub client on loopback against the simulated back-end's sales hub.
//
// BM_HubInvokeRoundTrip   one "SendDeviceMessage" invocation with an envelope
//                         of the given payload size, until its completion
// BM_RawWebSocketEcho     the same record text over a bare web socket to an
//                         echo server, until it comes back: the floor under
//                         the hub round trip
// BM_HubPipelinedInvokes  256 invocations in flight at once; items/s is the
//                         client's invocations per second
// BM_HubReceivePushes     1000 pushes from the hub to the client's handler;
//                         items/s is the messages per second it takes in
// BM_HubClientVsRawEcho   the client's own cost: one invocation against a
//                         bare web-socket server that answers each
//                         invocation at once with a completion carrying the
//                         same envelope, next to a raw web-socket echo of the
//                         invocation's record on the same server and event
//                         loop, in turns within one run (which half goes
//                         first alternates). Counters: hub_us and echo_us
//                         (the medians of the turns) and hub_over_echo (their
//                         ratio). Five repetitions; the median and max rows
//                         are over the repetitions.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/hub/hub_connection.h"
#include "core/hub/hub_protocol.h"
#include "core/hub/pinging_web_socket_transport.h"
#include "core/http/http_client.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/sim_sessions.h"

namespace {

using namespace std::chrono_literals;
using oklavo::Json;
using oklavo::hub::HubConnection;
using oklavo::hub::HubConnectionOptions;

template <typename Done>
void spinUntil(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
}

// A clock that moves on by the transport's flood window at every reading, so
// the many thousand answers of a benchmark run never trip the flood guard
// (which still runs its check for every message, as in the till).
class SteppingClock final : public oklavo::Clock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
  qint64 steadyMs() const override {
    now_ += oklavo::hub::PingingWebSocketTransport::kBudgetWindow.count();
    return now_;
  }

 private:
  mutable qint64 now_ = 0;
};

struct World {
  oklavo::sim::BackendServer server;
  oklavo::sim::SimHubs* hubs = nullptr;
  QString token;
  std::shared_ptr<HubConnection> connection;
  int received = 0;

  World() {
    auto book = oklavo::sim::registerBasketEndpoints(server);
    hubs = &oklavo::sim::registerHubEndpoints(server, book);
    server.listen();
    token = oklavo::sim::SimSessions::of(server).issueUserSession(QStringLiteral("bench")).token;
    HubConnectionOptions options;
    options.url = server.baseUrl() + oklavo::sim::simHubPath(oklavo::sim::SimHub::sales);
    const QString t = token;
    options.accessTokenFactory = [t]() -> QCoro::Task<QString> { co_return t; };
    static SteppingClock clock;
    options.transport = std::make_unique<oklavo::hub::PingingWebSocketTransport>(0ms, options.accessTokenFactory,
                                                                                 nullptr, &clock);
    connection = std::make_shared<HubConnection>(std::move(options));
    connection->on(QStringLiteral("ReceiveDeviceMessage"), [this](const Json&) { ++received; });
    bool started = false;
    auto run = [](std::shared_ptr<HubConnection> c, bool* flag) -> QCoro::Task<void> {
      co_await c->start();
      *flag = true;
    };
    run(connection, &started);
    spinUntil([&] { return started; });
  }

  static World& get() {
    static World world;
    return world;
  }
};

Json envelopeOf(std::size_t payloadBytes) {
  return Json{{"messageId", "00000000-0000-4000-8000-000000000001"},
              {"type", "PaymentInProgress"},
              {"payload", {{"saleId", "s-1"}, {"message", std::string(payloadBytes, 'x')}}},
              {"timestamp", "2026-01-05T09:30:12.345Z"}};
}

void BM_HubInvokeRoundTrip(benchmark::State& state) {
  World& world = World::get();
  const Json arguments = Json::array({envelopeOf(std::size_t(state.range(0)))});
  for (auto _ : state) {
    bool done = false;
    auto run = [](std::shared_ptr<HubConnection> c, Json args, bool* flag) -> QCoro::Task<void> {
      co_await c->invoke(QStringLiteral("SendDeviceMessage"), std::move(args));
      *flag = true;
    };
    run(world.connection, arguments, &done);
    spinUntil([&] { return done; });
  }
}
BENCHMARK(BM_HubInvokeRoundTrip)->Arg(256)->Arg(4096)->UseRealTime();

void BM_RawWebSocketEcho(benchmark::State& state) {
  QWebSocketServer server(QStringLiteral("echo"), QWebSocketServer::NonSecureMode);
  server.listen(QHostAddress::LocalHost);
  std::unique_ptr<QWebSocket> peer;
  QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
    peer.reset(server.nextPendingConnection());
    QObject::connect(peer.get(), &QWebSocket::textMessageReceived, peer.get(),
                     [&](const QString& text) { peer->sendTextMessage(text); });
  });
  QWebSocket client;
  bool open = false;
  QObject::connect(&client, &QWebSocket::connected, [&] { open = true; });
  client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())));
  spinUntil([&] { return open && peer; });
  Json message = {{"type", 1},
                  {"invocationId", "1"},
                  {"target", "SendDeviceMessage"},
                  {"arguments", Json::array({envelopeOf(std::size_t(state.range(0)))})}};
  const QString record = oklavo::hub::hubRecord(message);
  int echoed = 0;
  QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString&) { ++echoed; });
  for (auto _ : state) {
    const int before = echoed;
    client.sendTextMessage(record);
    spinUntil([&] { return echoed > before; });
  }
}
BENCHMARK(BM_RawWebSocketEcho)->Arg(256)->Arg(4096)->UseRealTime();

void BM_HubPipelinedInvokes(benchmark::State& state) {
  World& world = World::get();
  constexpr int kInFlight = 256;
  const Json arguments = Json::array({envelopeOf(256)});
  for (auto _ : state) {
    int done = 0;
    auto run = [](std::shared_ptr<HubConnection> c, Json args, int* count) -> QCoro::Task<void> {
      co_await c->invoke(QStringLiteral("SendDeviceMessage"), std::move(args));
      ++*count;
    };
    for (int i = 0; i < kInFlight; ++i) run(world.connection, arguments, &done);
    spinUntil([&] { return done == kInFlight; });
  }
  state.SetItemsProcessed(state.iterations() * kInFlight);
}
BENCHMARK(BM_HubPipelinedInvokes)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_HubReceivePushes(benchmark::State& state) {
  World& world = World::get();
  constexpr int kPushes = 1000;
  const Json envelope = envelopeOf(256);
  for (auto _ : state) {
    const int target = world.received + kPushes;
    for (int i = 0; i < kPushes; ++i) {
      world.hubs->pushEnvelope(oklavo::sim::SimHub::sales, QString(), envelope, false);
    }
    spinUntil([&] { return world.received >= target; });
  }
  state.SetItemsProcessed(state.iterations() * kPushes);
}
BENCHMARK(BM_HubReceivePushes)->UseRealTime()->Unit(benchmark::kMillisecond);

// Answers the negotiation at once (no network), for a hub on `FloorServer`.
class NegotiateTransport : public oklavo::http::Transport {
 public:
  QCoro::Task<oklavo::http::Response> send(const oklavo::http::RequestOptions& request) override {
    oklavo::http::Response response;
    response.statusCode = 200;
    response.body = QByteArrayLiteral(
        "{\"negotiateVersion\":1,\"connectionId\":\"c-1\",\"connectionToken\":\"t-1\","
        "\"availableTransports\":[{\"transport\":\"WebSockets\",\"transferFormats\":[\"Text\",\"Binary\"]}]}");
    response.request = request;
    co_return response;
  }
};

// A bare web-socket server, the floor under the hub client. On "/echo" it
// sends every text back as it came; on "/hub" it answers the handshake and
// each invocation with a completion whose result is the envelope of the
// size under test, taking the invocation id out of the record by a text
// search (no JSON read on this side).
class FloorServer {
 public:
  FloorServer() : server_(QStringLiteral("floor"), QWebSocketServer::NonSecureMode) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      while (QWebSocket* peer = server_.nextPendingConnection()) {
        peers_.emplace_back(peer);
        const bool echo = peer->requestUrl().path() == QStringLiteral("/echo");
        QObject::connect(peer, &QWebSocket::textMessageReceived, peer, [this, peer, echo](const QString& text) {
          if (echo) {
            peer->sendTextMessage(text);
          } else {
            answerHub(*peer, text);
          }
        });
      }
    });
  }

  quint16 port() const { return server_.serverPort(); }

 private:
  void answerHub(QWebSocket& peer, const QString& text) {
    static const QString kId = QStringLiteral("\"invocationId\":\"");
    const qsizetype at = text.indexOf(kId);
    if (at < 0) {
      // The handshake (or a ping): an empty handshake answer is harmless to both.
      if (text.contains(QStringLiteral("\"protocol\""))) peer.sendTextMessage(QStringLiteral("{}\x1e"));
      return;
    }
    const qsizetype from = at + kId.size();
    const qsizetype to = text.indexOf(QLatin1Char('"'), from);
    static const QString kHead = QStringLiteral("{\"type\":3,\"invocationId\":\"");
    QString answer;
    answer.reserve(kHead.size() + (to - from) + tail_.size());
    answer += kHead;
    answer += QStringView(text).mid(from, to - from);
    answer += tail_;
    peer.sendTextMessage(answer);
  }

 public:
  // The answer after the invocation id: the result and the separator.
  void setResult(const QString& resultJson) {
    tail_ = QStringLiteral("\",\"result\":") + resultJson + QStringLiteral("}\x1e");
  }

 private:
  QWebSocketServer server_;
  std::vector<std::unique_ptr<QWebSocket>> peers_;
  QString tail_ = QStringLiteral("\",\"result\":null}\x1e");
};

double medianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
  return values[values.size() / 2];
}

void BM_HubClientVsRawEcho(benchmark::State& state) {
  static FloorServer server;
  static SteppingClock clock;
  const Json envelope = envelopeOf(std::size_t(state.range(0)));
  server.setResult(QString::fromStdString(envelope.dump()));

  // The till's hub client, as the persistent hubs build it, on "/hub".
  HubConnectionOptions options;
  options.url = QStringLiteral("http://127.0.0.1:%1/hub").arg(server.port());
  options.accessTokenFactory = []() -> QCoro::Task<QString> { co_return QStringLiteral("token"); };
  options.transport = std::make_unique<oklavo::hub::PingingWebSocketTransport>(0ms, options.accessTokenFactory,
                                                                               nullptr, &clock);
  options.http = std::make_shared<oklavo::http::HttpClient>(QString(), std::make_unique<NegotiateTransport>());
  auto connection = std::make_shared<HubConnection>(std::move(options));
  bool started = false;
  auto run = [](std::shared_ptr<HubConnection> c, bool* flag) -> QCoro::Task<void> {
    co_await c->start();
    *flag = true;
  };
  run(connection, &started);
  spinUntil([&] { return started; });

  // The bare client on "/echo", sending the invocation's own record.
  QWebSocket echo;
  bool open = false;
  int echoed = 0;
  QObject::connect(&echo, &QWebSocket::connected, [&] { open = true; });
  QObject::connect(&echo, &QWebSocket::textMessageReceived, [&](const QString&) { ++echoed; });
  echo.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/echo").arg(server.port())));
  spinUntil([&] { return open; });
  const QString record = oklavo::hub::hubRecord(Json{{"type", 1},
                                                     {"invocationId", "1"},
                                                     {"target", "SendDeviceMessage"},
                                                     {"arguments", Json::array({envelope})}});

  const Json arguments = Json::array({envelope});
  std::vector<double> hubTimes;
  std::vector<double> echoTimes;
  QElapsedTimer clockOfTurn;
  auto invoke = [](std::shared_ptr<HubConnection> c, Json args, bool* flag) -> QCoro::Task<void> {
    const Json result = co_await c->invoke(QStringLiteral("SendDeviceMessage"), std::move(args));
    benchmark::DoNotOptimize(result);
    *flag = true;
  };
  const auto hubTurn = [&] {
    // The caller's arguments are made before the clock starts; from here on
    // it is the client's work and the floor under it.
    Json args = arguments;
    bool done = false;
    clockOfTurn.start();
    invoke(connection, std::move(args), &done);
    spinUntil([&] { return done; });
    return double(clockOfTurn.nsecsElapsed()) / 1000.0;
  };
  const auto echoTurn = [&] {
    const int before = echoed;
    clockOfTurn.start();
    echo.sendTextMessage(record);
    spinUntil([&] { return echoed > before; });
    return double(clockOfTurn.nsecsElapsed()) / 1000.0;
  };
  bool hubFirst = true;
  for (auto _ : state) {
    // Alternating which half goes first evens out what one turn leaves
    // warm or cold for the next.
    double hub = 0;
    double raw = 0;
    if (hubFirst) {
      hub = hubTurn();
      raw = echoTurn();
    } else {
      raw = echoTurn();
      hub = hubTurn();
    }
    hubFirst = !hubFirst;
    hubTimes.push_back(hub);
    echoTimes.push_back(raw);
    state.SetIterationTime(hub / 1e6);
  }
  if (connection->state() != oklavo::hub::HubConnectionState::Connected) state.SkipWithError("hub connection closed");
  const double hubMedian = medianOf(hubTimes);
  const double echoMedian = medianOf(echoTimes);
  state.counters["hub_us"] = hubMedian;
  state.counters["echo_us"] = echoMedian;
  state.counters["hub_over_echo"] = echoMedian > 0 ? hubMedian / echoMedian : 0;
  auto stopping = [](std::shared_ptr<HubConnection> c, bool* flag) -> QCoro::Task<void> {
    co_await c->stop();
    *flag = true;
  };
  bool stopped = false;
  stopping(connection, &stopped);
  spinUntil([&] { return stopped; });
}
BENCHMARK(BM_HubClientVsRawEcho)
    ->Arg(256)
    ->Arg(4096)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& values) {
      return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    });

}  // namespace
