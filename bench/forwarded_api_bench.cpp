// What a linked till's back-end call costs when its master forwards it.
//
// BM_ApiCallDirect     GET "/App/Basket/GetActiveBasket" straight to the
//                      simulated back-end on loopback through the till's HTTP
//                      transport (one transport, kept-alive connection), as a
//                      till that is not linked makes it
// BM_ApiCallForwarded  the same call handed to the master's forwarder as the
//                      linked till's API_REQUEST payload, answered as its
//                      API_RESPONSE payload: the table check, the master's
//                      own address and credentials, a transport of its own for
//                      the call, the answer's headers and body copied back
// BM_LanRoundTrip      the LAN part alone: the API_REQUEST-sized text frame
//                      and the API_RESPONSE-sized frame back over a loopback
//                      web socket
//
// Goal: forwarded ≤ 1.5 × direct + the LAN round trip. The simulated back-end
// runs in the same thread, so its handling is in every figure.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QWebSocket>
#include <QWebSocketServer>
#include <memory>

#include "core/http/http_client.h"
#include "core/till_link/link_payload_records.h"
#include "core/till_link/master/master_api_forwarder.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/sim_sessions.h"

namespace {

template <typename Done>
void spinUntil(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
}

class FixedBase final : public oklavo::MasterApiBaseUrlProvider {
 public:
  explicit FixedBase(QString url) : url_(std::move(url)) {}
  std::optional<QString> resolve() const override { return url_; }

 private:
  QString url_;
};

class FixedSession final : public oklavo::MasterSessionProvider {
 public:
  explicit FixedSession(QString header) : header_(std::move(header)) {}
  std::optional<oklavo::SlaveSessionSnapshot> snapshot() const override { return std::nullopt; }
  std::optional<QString> authorizationFor(const QString&) const override { return header_; }
  QCoro::Task<bool> refresh() override { co_return false; }

 private:
  QString header_;
};

struct World {
  oklavo::sim::BackendServer server;
  QString authorization;
  World() {
    oklavo::sim::registerBasketEndpoints(server);
    server.listen();
    authorization = QStringLiteral("Bearer ") +
                    oklavo::sim::SimSessions::of(server).issueUserSession(QStringLiteral("bench")).token;
  }
  static World& get() {
    static World world;
    return world;
  }
};

const QString kPath = QStringLiteral("/App/Basket/GetActiveBasket");

void BM_ApiCallDirect(benchmark::State& state) {
  World& world = World::get();
  oklavo::http::QtNetworkTransport transport;
  std::size_t bytes = 0;
  for (auto _ : state) {
    oklavo::http::RequestOptions request;
    request.method = QStringLiteral("GET");
    request.baseUrl = world.server.baseUrl();
    request.path = world.server.baseUrl() + kPath;
    request.headers.set(QStringLiteral("authorization"), world.authorization);
    bool done = false;
    auto run = [](oklavo::http::Transport& t, oklavo::http::RequestOptions r, bool* flag,
                  std::size_t* size) -> QCoro::Task<void> {
      const oklavo::http::Response response = co_await t.send(r);
      *size = std::size_t(response.body.size());
      *flag = true;
    };
    run(transport, std::move(request), &done, &bytes);
    spinUntil([&] { return done; });
  }
  state.counters["body_bytes"] = double(bytes);
}
BENCHMARK(BM_ApiCallDirect)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ApiCallForwarded(benchmark::State& state) {
  World& world = World::get();
  oklavo::MasterApiForwarder forwarder(std::make_shared<FixedBase>(world.server.baseUrl()),
                                       std::make_shared<FixedSession>(world.authorization));
  std::size_t bytes = 0;
  for (auto _ : state) {
    // What arrives over the link and what goes back over it.
    const oklavo::Json wire =
        oklavo::ApiRequestPayload{QStringLiteral("GET"), kPath,
                                  {{QStringLiteral("Accept"), {QStringLiteral("application/json")}}}, {}}
            .toJson();
    bool done = false;
    auto run = [](oklavo::MasterApiForwarder& f, oklavo::Json in, bool* flag, std::size_t* size) -> QCoro::Task<void> {
      const auto request = oklavo::ApiRequestPayload::tryParse(in);
      const oklavo::ApiResponsePayload answer = co_await f.handle(*request);
      *size = answer.toJson().dump().size();
      *flag = true;
    };
    run(forwarder, wire, &done, &bytes);
    spinUntil([&] { return done; });
  }
  state.counters["answer_payload_bytes"] = double(bytes);
}
BENCHMARK(BM_ApiCallForwarded)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_LanRoundTrip(benchmark::State& state) {
  QWebSocketServer server(QStringLiteral("bench master"), QWebSocketServer::NonSecureMode);
  server.listen(QHostAddress::LocalHost);
  std::unique_ptr<QWebSocket> peer;
  // The answer is about as large as a forwarded basket answer in its
  // envelope (base64 body and signature).
  const QString answer(4096, QLatin1Char('a'));
  QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
    peer.reset(server.nextPendingConnection());
    QObject::connect(peer.get(), &QWebSocket::textMessageReceived, peer.get(),
                     [&](const QString&) { peer->sendTextMessage(answer); });
  });
  QWebSocket client;
  bool open = false;
  QObject::connect(&client, &QWebSocket::connected, [&] { open = true; });
  client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.serverPort())));
  spinUntil([&] { return open && peer; });
  int answers = 0;
  QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString&) { ++answers; });
  const QString request(420, QLatin1Char('r'));
  for (auto _ : state) {
    const int before = answers;
    client.sendTextMessage(request);
    spinUntil([&] { return answers > before; });
  }
}
BENCHMARK(BM_LanRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
