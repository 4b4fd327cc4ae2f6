#include "core/http/http_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include "tests/core/http/test_certificate.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"
#include "testing/backend/backend_server.h"

namespace oklavo::http {
namespace {

using namespace std::chrono_literals;
using sim::BackendServer;
using sim::ScriptedReply;
using sim::SimRequest;
using sim::SimResponse;

constexpr auto kWait = 5s;

Response answerOf(QCoro::Task<Response> task) { return testing::awaitTask(std::move(task), kWait); }

std::optional<HttpFailure> failureOf(QCoro::Task<Response> task) {
  try {
    const Response response = testing::awaitTask(std::move(task), kWait);
    ADD_FAILURE() << "expected a failure, got status " << response.statusCode.value_or(-1);
  } catch (const HttpFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

RequestOptions request(const QString& method, const QString& path) {
  RequestOptions out;
  out.method = method;
  out.path = path;
  return out;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    server.route("GET", "/ok", [](const SimRequest&) { return SimResponse::envelope({{"value", 1}}); });
    client = std::make_unique<HttpClient>(server.baseUrl());
  }

  BackendServer server;
  std::unique_ptr<HttpClient> client;
};

// ------------------------------------------------------------------ status rule

TEST_F(HttpClientTest, StatusRuleSeparatesAnswersFromFailures) {
  server.route("GET", "/status/{code}", [](const SimRequest& r) {
    const int code = r.pathParams.at(QStringLiteral("code")).toInt();
    SimResponse out = SimResponse::refusal(QStringLiteral("Error.Test"), code, QStringLiteral("durum"));
    out.withHeader("X-Test", "evet");
    if (code == 429) out.withHeader("Retry-After", "30");
    return out;
  });

  struct Case {
    int status;
    bool answer;
  };
  const Case cases[] = {{200, true},  {201, true},  {400, true},  {403, true},  {404, true},  {407, true},  {409, true}, {416, true},
                        {418, true},  {499, true},  {401, false}, {429, false}, {500, false}, {502, false},
                        {503, false}, {504, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const QString path = QStringLiteral("/status/%1").arg(c.status);
    if (c.answer) {
      const Response response = answerOf(client->get(path));
      EXPECT_EQ(response.statusCode, c.status);
      EXPECT_EQ(response.headers.get(QStringLiteral("x-test")), QStringLiteral("evet"));
      ASSERT_TRUE(response.json());
      EXPECT_EQ((*response.json())["Meta"]["StatusCode"], c.status);
      EXPECT_EQ(response.request.path, path);
      continue;
    }
    const auto failure = failureOf(client->get(path));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), FailureKind::BadResponse);
    EXPECT_EQ(failure->statusCode(), c.status);
    ASSERT_TRUE(failure->response());
    EXPECT_EQ(failure->response()->headers.get(QStringLiteral("X-Test")), QStringLiteral("evet"));
    ASSERT_TRUE(failure->response()->json());
    EXPECT_EQ((*failure->response()->json())["Meta"]["ErrorCode"], "Error.Test");
    EXPECT_EQ(failure->request().path, path);
    if (c.status == 429) {
      EXPECT_EQ(failure->response()->headers.get(QStringLiteral("retry-after")), QStringLiteral("30"));
    }
  }
}

TEST_F(HttpClientTest, UnknownPathIsAnAnswerWithTheRefusalEnvelope) {
  const Response response = answerOf(client->get(QStringLiteral("/App/Missing")));
  EXPECT_EQ(response.statusCode, 404);
  ASSERT_TRUE(response.json());
  EXPECT_EQ((*response.json())["Meta"]["StatusCode"], 404);
  EXPECT_TRUE((*response.json())["result"].is_null());
}

class FakeTransport : public Transport {
 public:
  explicit FakeTransport(std::function<Response(const RequestOptions&)> answer) : answer_(std::move(answer)) {}
  QCoro::Task<Response> send(const RequestOptions& request) override {
    sent.push_back(request);
    co_return answer_(request);
  }
  std::vector<RequestOptions> sent;

 private:
  std::function<Response(const RequestOptions&)> answer_;
};

TEST(HttpClientStatus, ReplyWithoutStatusAndForeignExceptionsAreFailures) {
  HttpClient noStatus(QStringLiteral("http://127.0.0.1:1"), std::make_unique<FakeTransport>([](const RequestOptions&) {
                        return Response{std::nullopt, {}, QByteArray("kısmi"), {}};
                      }));
  auto failure = failureOf(noStatus.get(QStringLiteral("/x")));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::BadResponse);
  ASSERT_TRUE(failure->response());
  EXPECT_FALSE(failure->response()->statusCode);
  EXPECT_EQ(failure->response()->body, QByteArray("kısmi"));

  HttpClient throwing(QStringLiteral("http://127.0.0.1:1"),
                      std::make_unique<FakeTransport>([](const RequestOptions&) -> Response {
                        throw std::runtime_error("adapter broke");
                      }));
  failure = failureOf(throwing.get(QStringLiteral("/x")));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::Unknown);
  EXPECT_EQ(failure->message(), QStringLiteral("adapter broke"));
}

// ------------------------------------------------------------------ transport failures

TEST_F(HttpClientTest, ClosedPortIsAConnectionError) {
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 closedPort = probe.serverPort();
  probe.close();
  client->setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));

  const auto failure = failureOf(client->get(QStringLiteral("/ok")));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::ConnectionError);
  EXPECT_FALSE(failure->response());
}

TEST_F(HttpClientTest, AConnectionTheServerClosedUnansweredIsABadAnswerNotAMissingConnection) {
  // Qt resends a request whose connection closed before any reply, so every
  // attempt is dropped. The server was reached: the network is there.
  server.dropEvery(QStringLiteral("/ok"));
  const auto failure = failureOf(client->get(QStringLiteral("/ok")));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::BadResponse);
  EXPECT_FALSE(failure->response());
  EXPECT_FALSE(server.requestsTo(QStringLiteral("/ok")).empty());
}

TEST_F(HttpClientTest, ReceiveTimeoutEndsASlowReplyAndKeepsTheMarkers) {
  testing::ManualClock clock;
  DefaultTimeOverride time(clock, clock);
  server.script(QStringLiteral("/ok"), ScriptedReply::held());
  RequestOptions slow = request(QStringLiteral("GET"), QStringLiteral("/ok"));
  // Only the receive phase is timed, so its timer is the next one due.
  slow.connectTimeout = 0ms;
  slow.sendTimeout = 0ms;
  slow.receiveTimeout = 200ms;
  slow.extra[QStringLiteral("sessionRoute")] = QStringLiteral("direct");

  auto call = client->fetch(slow);
  ASSERT_TRUE(testing::waitUntil([&] { return clock.nextDueIn() == 200; }, kWait));
  clock.advance(199ms);
  testing::drainEvents();
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/ok")).size() == 1 && clock.nextDueIn() == 1);
  clock.advance(1ms);
  const auto failure = failureOf(std::move(call));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::ReceiveTimeout);
  EXPECT_EQ(failure->request().extraValue(QStringLiteral("sessionRoute")).toString(), QStringLiteral("direct"));

  // A reply inside the time-out is an ordinary answer.
  slow.receiveTimeout = 2s;
  EXPECT_EQ(answerOf(client->fetch(slow)).statusCode, 200);
}

TEST_F(HttpClientTest, CancelEndsARequestInFlightOrBeforeItIsSent) {
  server.script(QStringLiteral("/ok"), ScriptedReply::held());
  RequestOptions options = request(QStringLiteral("GET"), QStringLiteral("/ok"));
  options.cancelToken = std::make_shared<CancelToken>();
  auto token = options.cancelToken;

  // Cancelled once the server holds the request, long before its reply.
  auto inFlight = client->fetch(options);
  ASSERT_TRUE(testing::waitUntil([&] { return !server.requestsTo(QStringLiteral("/ok")).empty(); }, 5s));
  token->cancel(QStringLiteral("kullanıcı vazgeçti"));
  auto failure = failureOf(std::move(inFlight));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::Cancel);
  EXPECT_EQ(failure->message(), QStringLiteral("kullanıcı vazgeçti"));

  server.clearRequests();
  failure = failureOf(client->fetch(options));  // token already cancelled
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::Cancel);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, SelfSignedCertificateIsABadCertificate) {
  BackendServer tlsServer;
  const QSslCertificate certificate(QByteArray(testdata::kSelfSignedCertificate), QSsl::Pem);
  const QSslKey key(QByteArray(testdata::kSelfSignedKey), QSsl::Ec, QSsl::Pem);
  ASSERT_FALSE(certificate.isNull());
  ASSERT_FALSE(key.isNull());
  tlsServer.enableTls(certificate, key);
  ASSERT_TRUE(tlsServer.listen());
  tlsServer.route("GET", "/ok", [](const SimRequest&) { return SimResponse::envelope(nullptr); });
  ASSERT_TRUE(tlsServer.baseUrl().startsWith(QStringLiteral("https://")));

  client->setBaseUrl(tlsServer.baseUrl());
  const auto failure = failureOf(client->get(QStringLiteral("/ok")));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::BadCertificate);
  EXPECT_TRUE(tlsServer.requests().empty());
}

TEST_F(HttpClientTest, DestroyingTheClientEndsCallsInFlight) {
  server.script(QStringLiteral("/ok"), ScriptedReply::held());
  auto recorder = std::make_shared<Interceptor>();
  client->addInterceptor(recorder);
  auto task = client->get(QStringLiteral("/ok"));
  ASSERT_TRUE(testing::waitUntil([&] { return !server.requestsTo(QStringLiteral("/ok")).empty(); }, 5s));
  client.reset();
  const auto failure = failureOf(std::move(task));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::Cancel);
}

// ------------------------------------------------------------------ headers, base URL, time-outs

TEST_F(HttpClientTest, DefaultHeadersBaseUrlQueryAndBodyReachTheServer) {
  server.route("POST", "/echo", [](const SimRequest& r) { return SimResponse::envelope(r.json.value_or(nullptr)); });
  client->defaultHeaders().set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
  client->defaultHeaders().set(QStringLiteral("Accept"), QStringLiteral("application/json"));
  client->defaultHeaders().set(QStringLiteral("AppVersion"), QStringLiteral("1.0.11"));

  RequestOptions options = request(QStringLiteral("POST"), QStringLiteral("echo"));
  options.headers.set(QStringLiteral("accept"), QStringLiteral("text/plain"));  // the request's own value wins
  options.query = {{QStringLiteral("ad"), QStringLiteral("Çağrı & Şule")}, {QStringLiteral("n"), QStringLiteral("1")}};
  options.body = Json{{"ürün", "Simit"}, {"fiyat", 12.5}, {"adet", 2}};
  const Response response = answerOf(client->fetch(options));
  ASSERT_EQ(response.statusCode, 200);
  EXPECT_EQ((*response.json())["result"], *options.body);

  const SimRequest& seen = server.requests().back();
  EXPECT_EQ(seen.path, QStringLiteral("/echo"));
  EXPECT_EQ(seen.queryValue(QStringLiteral("ad")), QStringLiteral("Çağrı & Şule"));
  EXPECT_EQ(seen.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
  EXPECT_EQ(seen.header(QStringLiteral("Accept")), QStringLiteral("text/plain"));
  EXPECT_EQ(seen.header(QStringLiteral("AppVersion")), QStringLiteral("1.0.11"));
  ASSERT_TRUE(seen.json);
  EXPECT_EQ(seen.json->dump(), options.body->dump());  // member order kept

  BackendServer second;
  ASSERT_TRUE(second.listen());
  second.route("GET", "/ok", [](const SimRequest&) { return SimResponse::envelope("ikinci"); });
  client->setBaseUrl(second.baseUrl());
  EXPECT_EQ(client->baseUrl(), second.baseUrl());
  EXPECT_EQ((*answerOf(client->get(QStringLiteral("/ok"))).json())["result"], "ikinci");
  EXPECT_EQ(second.requests().size(), 1u);
}

TEST(HttpClientPrepare, TimeoutsAndBaseUrlAreFilledUnlessTheRequestSetsThem) {
  auto fake = std::make_unique<FakeTransport>([](const RequestOptions&) { return Response{200, {}, {}, {}}; });
  FakeTransport* transport = fake.get();
  HttpClient client(QStringLiteral("http://127.0.0.1:1/api"), std::move(fake));
  client.setTimeouts(1s, 2s, 3s);

  answerOf(client.get(QStringLiteral("/a")));
  RequestOptions own = request(QStringLiteral("GET"), QStringLiteral("/b"));
  own.receiveTimeout = 200ms;
  own.baseUrl = QStringLiteral("http://127.0.0.1:2");
  answerOf(client.fetch(own));

  ASSERT_EQ(transport->sent.size(), 2u);
  EXPECT_EQ(transport->sent[0].connectTimeout, 1s);
  EXPECT_EQ(transport->sent[0].sendTimeout, 2s);
  EXPECT_EQ(transport->sent[0].receiveTimeout, 3s);
  EXPECT_EQ(transport->sent[0].url().toString(), QStringLiteral("http://127.0.0.1:1/api/a"));
  EXPECT_EQ(transport->sent[1].connectTimeout, 1s);
  EXPECT_EQ(transport->sent[1].receiveTimeout, 200ms);
  EXPECT_EQ(transport->sent[1].url().toString(), QStringLiteral("http://127.0.0.1:2/b"));
}

// A transport adapter wrapping the client's own transport.
class CountingAdapter : public Transport {
 public:
  CountingAdapter(std::unique_ptr<Transport> inner, int* count) : inner_(std::move(inner)), count_(count) {}
  QCoro::Task<Response> send(const RequestOptions& request) override {
    ++*count_;
    co_return co_await inner_->send(request);
  }

 private:
  std::unique_ptr<Transport> inner_;
  int* count_;
};

TEST_F(HttpClientTest, TransportCanBeWrappedByAnAdapter) {
  int count = 0;
  client->setTransport(std::make_unique<CountingAdapter>(client->takeTransport(), &count));
  EXPECT_EQ(answerOf(client->get(QStringLiteral("/ok"))).statusCode, 200);
  EXPECT_EQ(count, 1);
  EXPECT_NE(dynamic_cast<CountingAdapter*>(&client->transport()), nullptr);
}

// ------------------------------------------------------------------ interceptors

// Logs every call; optional behaviour per stage.
class Recorder : public Interceptor {
 public:
  Recorder(QString name, QStringList* log) : name_(std::move(name)), log_(log) {}

  std::function<std::optional<Response>(RequestOptions&)> onRequestDo;
  std::function<std::optional<Response>(const HttpFailure&)> onErrorDo;
  std::vector<RequestOptions> seenRequests;

  QCoro::Task<std::optional<Response>> onRequest(RequestOptions& request, HttpClient&) override {
    *log_ << name_ + QStringLiteral(".request");
    seenRequests.push_back(request);
    request.headers.set(QStringLiteral("X-Step-") + name_, QStringLiteral("1"));
    co_return onRequestDo ? onRequestDo(request) : std::nullopt;
  }
  QCoro::Task<void> onResponse(Response& response, HttpClient&) override {
    *log_ << name_ + QStringLiteral(".response");
    response.headers.set(QStringLiteral("X-Seen-By"),
                         response.headers.get(QStringLiteral("X-Seen-By")).value_or(QString()) + name_);
    co_return;
  }
  QCoro::Task<std::optional<Response>> onError(const HttpFailure& failure, HttpClient&) override {
    *log_ << name_ + QStringLiteral(".error");
    co_return onErrorDo ? onErrorDo(failure) : std::nullopt;
  }

 private:
  QString name_;
  QStringList* log_;
};

// Two recorders, A before B.
class InterceptorTest : public HttpClientTest {
 protected:
  void SetUp() override {
    HttpClientTest::SetUp();
    client->addInterceptor(a);
    client->addInterceptor(b);
  }

  QStringList log;
  std::shared_ptr<Recorder> a = std::make_shared<Recorder>(QStringLiteral("A"), &log);
  std::shared_ptr<Recorder> b = std::make_shared<Recorder>(QStringLiteral("B"), &log);
};

TEST_F(InterceptorTest, InterceptorsRunInOrder) {

  const Response response = answerOf(client->get(QStringLiteral("/ok")));
  EXPECT_EQ(log, QStringList({"A.request", "B.request", "A.response", "B.response"}));
  EXPECT_EQ(response.headers.get(QStringLiteral("X-Seen-By")), QStringLiteral("AB"));
  EXPECT_EQ(server.requests().back().header(QStringLiteral("X-Step-A")), QStringLiteral("1"));
  EXPECT_EQ(server.requests().back().header(QStringLiteral("X-Step-B")), QStringLiteral("1"));
  EXPECT_EQ(b->seenRequests.back().headers.get(QStringLiteral("X-Step-A")), QStringLiteral("1"));

  log.clear();
  server.script(QStringLiteral("/ok"), ScriptedReply::respond(SimResponse::json(500, Json::object())));
  const auto failure = failureOf(client->get(QStringLiteral("/ok")));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 500);
  EXPECT_EQ(log, QStringList({"A.request", "B.request", "A.error", "B.error"}));
}

TEST_F(InterceptorTest, InterceptorsCanAnswerFailResolveOrReplace) {
  const QString path = QStringLiteral("/ok");

  // A request interceptor answers without sending; the answer goes straight back.
  a->onRequestDo = [](RequestOptions&) { return Response{299, {}, QByteArray("yerel"), {}}; };
  Response response = answerOf(client->get(path));
  EXPECT_EQ(response.statusCode, 299);
  EXPECT_EQ(log, QStringList({"A.request"}));
  EXPECT_TRUE(server.requests().empty());

  // A request interceptor fails the call; nothing is sent, no error interceptor runs.
  log.clear();
  a->onRequestDo = [](RequestOptions& r) -> std::optional<Response> {
    throw HttpFailure(FailureKind::ConnectionError, r, std::nullopt, QStringLiteral("yetkilendirilemedi"));
  };
  auto failure = failureOf(client->get(path));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), QStringLiteral("yetkilendirilemedi"));
  EXPECT_EQ(log, QStringList({"A.request"}));
  EXPECT_TRUE(server.requests().empty());

  // Any other exception becomes an unknown failure.
  a->onRequestDo = [](RequestOptions&) -> std::optional<Response> { throw std::runtime_error("bozuk"); };
  failure = failureOf(client->get(path));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), FailureKind::Unknown);
  a->onRequestDo = nullptr;

  // The first error interceptor that resolves ends the chain.
  log.clear();
  server.script(path, ScriptedReply::respond(SimResponse::json(503, Json::object())));
  a->onErrorDo = [](const HttpFailure& f) { return Response{200, {}, QByteArray("kurtarıldı"), f.request()}; };
  response = answerOf(client->get(path));
  EXPECT_EQ(response.body, QByteArray("kurtarıldı"));
  EXPECT_EQ(log, QStringList({"A.request", "B.request", "A.error"}));

  // One that throws replaces the failure and ends the chain too.
  log.clear();
  server.script(path, ScriptedReply::respond(SimResponse::json(429, Json::object())));
  a->onErrorDo = [](const HttpFailure& f) -> std::optional<Response> {
    throw HttpFailure(FailureKind::Unknown, f.request(), f.response(), QStringLiteral("değiştirildi"));
  };
  failure = failureOf(client->get(path));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->message(), QStringLiteral("değiştirildi"));
  EXPECT_EQ(failure->statusCode(), 429);
  EXPECT_EQ(log, QStringList({"A.request", "B.request", "A.error"}));
}

// Sets a bearer token; on 401 renews it once and repeats the request with a
// marker through the whole client.
class RenewingInterceptor : public Interceptor {
 public:
  QString token = QStringLiteral("eski");
  int renewals = 0;

  QCoro::Task<std::optional<Response>> onRequest(RequestOptions& request, HttpClient&) override {
    if (!request.headers.contains(QStringLiteral("Authorization"))) {
      request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    }
    co_return std::nullopt;
  }
  QCoro::Task<std::optional<Response>> onError(const HttpFailure& failure, HttpClient& client) override {
    if (failure.statusCode() != 401 || failure.request().extraValue(QStringLiteral("_isTokenRetry")).toBool()) {
      co_return std::nullopt;
    }
    ++renewals;
    token = QStringLiteral("yeni");
    RequestOptions repeat = failure.request();
    repeat.extra[QStringLiteral("_isTokenRetry")] = true;
    repeat.headers.remove(QStringLiteral("Authorization"));
    co_return co_await client.fetch(repeat);
  }
};

TEST_F(HttpClientTest, ErrorInterceptorRepeatsTheRequestThroughEveryInterceptor) {
  QStringList log;
  auto renewing = std::make_shared<RenewingInterceptor>();
  auto recorder = std::make_shared<Recorder>(QStringLiteral("R"), &log);
  client->addInterceptor(renewing);
  client->addInterceptor(recorder);
  const QString path = QStringLiteral("/ok");
  server.script(path, ScriptedReply::respond(SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, {})));

  const Response response =
      answerOf(client->get(path, {}, {{QStringLiteral("sessionRoute"), QStringLiteral("direct")}}));
  EXPECT_EQ(response.statusCode, 200);
  EXPECT_EQ(renewing->renewals, 1);

  const auto seen = server.requestsTo(path);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].header(QStringLiteral("Authorization")), QStringLiteral("Bearer eski"));
  EXPECT_EQ(seen[1].header(QStringLiteral("Authorization")), QStringLiteral("Bearer yeni"));

  // The repeat went through the request interceptors again, markers intact.
  ASSERT_EQ(recorder->seenRequests.size(), 2u);
  EXPECT_FALSE(recorder->seenRequests[0].hasExtra(QStringLiteral("_isTokenRetry")));
  EXPECT_TRUE(recorder->seenRequests[1].extraValue(QStringLiteral("_isTokenRetry")).toBool());
  for (const auto& r : recorder->seenRequests) {
    EXPECT_EQ(r.extraValue(QStringLiteral("sessionRoute")).toString(), QStringLiteral("direct"));
  }
  EXPECT_EQ(log, QStringList({"R.request", "R.request", "R.response"}));

  // A repeat that fails again comes back as the repeat's own 401, renewed once only.
  log.clear();
  server.script(path, ScriptedReply::respond(SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, {})));
  server.script(path, ScriptedReply::respond(SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, {})));
  const auto failure = failureOf(client->get(path));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->statusCode(), 401);
  EXPECT_EQ(renewing->renewals, 2);
}

}  // namespace
}  // namespace oklavo::http
