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

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QWebSocket>
#include <QWebSocketServer>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/hub/hub_connection.h"
#include "core/hub/hub_protocol.h"
#include "core/hub/pinging_web_socket_transport.h"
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
    options.transport = std::make_unique<oklavo::hub::PingingWebSocketTransport>(0ms, options.accessTokenFactory);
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
