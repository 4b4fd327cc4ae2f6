// The till against a hostile back-end (or a proxy on the path) at the till
// sign-in, the user list and the PIN sign-in: every bad reply ends in the
// step's Turkish failure text within the request deadline, the client
// buffers a bounded amount, nothing crashes, no secret is stored, and no
// header or body goes to another host.
//
// The client is the shared one the app builds (`NetworkModule::apiClient`)
// over the platform transport; only its timers are the test's, so the tests
// of slow replies move time on instead of waiting.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "core/cache/key_value_store.h"
#include "core/cache/secure_storage.h"
#include "core/cache/token_cache.h"
#include "core/config/error_message_config.h"
#include "core/http/http_client.h"
#include "core/interceptor/rate_limit_interceptor.h"
#include "core/permission/permission_cubit.h"
#include "core/permission/sales_point_module_cubit.h"
#include "core/service/cache_service.h"
#include "core/service/login_serial_source.h"
#include "core/service/network_module.h"
#include "core/utils/clock.h"
#include "core/utils/rate_limit_message.h"
#include "tests/support/manual_clock.h"
#include "feature/login/cubit/login_cubit.h"
#include "feature/login/cubit/sales_point_users_cubit.h"
#include "feature/login/service/sales_point_user_service.h"
#include "core/service/user_login_service.h"
#include "feature/point_of_sale_login/cubit/point_of_sale_login_cubit.h"
#include "feature/point_of_sale_login/repository/point_of_sale_repository.h"
#include "feature/point_of_sale_login/service/point_of_sale_service.h"
#include "l10n/app_localizations.h"
#include "tests/hostile/hostile_server.h"
#include "tests/support/async.h"
#include "tests/support/sign_in_world.h"
#include "tests/support/texts.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::HostileReply;
using testing::HostileRequest;
using testing::HostileServer;
using testing::RecordingServer;
using testing::waitUntil;

// Server text that must never reach the user.
constexpr const char* kServerText = "SUNUCU-METNI";
const QString kUserId = QStringLiteral("b3a9d2e1-6c4f-4a7b-8e2d-1f5c9a3b0001");

using testing::l10n;

QByteArray deep(int levels) { return QByteArray(levels, '[') + QByteArray(levels, ']'); }

QByteArray deepObjects(int levels) {
  QByteArray out;
  for (int i = 0; i < levels; ++i) out += R"({"a":)";
  return out + "1" + QByteArray(levels, '}');
}

QByteArray meta200() { return R"({"StatusCode":200,"Messages":[{"Type":1,"Message":"SUNUCU-METNI"}]})"; }

// A sign-in reply; the token is whatever the test gives.
QByteArray tokenReply(const QByteArray& token) {
  return R"({"meta":)" + meta200() + R"(,"result":{"token":")" + token + R"(","refreshToken":")" + token +
         R"(","salesPointType":0,"permissions":["SalesModule.Transaction.Sales"],"expiresIn":3600}})";
}

QByteArray usersReply(const QByteArray& firstName, const QByteArray& secondName) {
  return R"({"meta":)" + meta200() + R"(,"result":{"users":[{"id":"u1","name":")" + firstName +
         R"("},{"id":"u2","name":")" + secondName + R"("}]}})";
}

class FixedSerial : public LoginSerialSource {
 public:
  QCoro::Task<QString> getLoginSerial() override { co_return QStringLiteral("DEV-1"); }
};

enum class Step { TillSignIn, UserList, PinSignIn };

const char* stepName(Step step) {
  switch (step) {
    case Step::TillSignIn: return "till sign-in";
    case Step::UserList: return "user list";
    case Step::PinSignIn: return "PIN sign-in";
  }
  return "";
}

// How a step must end.
enum class Outcome {
  BadResponse,  // the reply was refused by the client
  Timeout,      // the deadline (or a phase time-out) ended it
  Malformed,    // a 200 reply whose body cannot be read
};

// The step's Turkish failure text for an outcome.
QString expectedText(Step step, Outcome outcome) {
  const auto transport = [](const char* kind) {
    return ErrorMessageConfig::getTransportFailureMessage(QString::fromLatin1(kind)).value();
  };
  if (outcome == Outcome::Timeout) return transport("receiveTimeout");
  switch (step) {
    case Step::TillSignIn:
    case Step::PinSignIn:
      return l10n().loginErrorGeneric();
    case Step::UserList:
      return outcome == Outcome::BadResponse ? transport("badResponse") : l10n().salesPointUsersLoadFailed();
  }
  return {};
}

class HostileReplies : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    ASSERT_TRUE(elsewhere.listen());
    auto kv = store;
    cache = std::make_shared<CacheService>([kv]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return kv; });
    tokens = std::make_shared<TokenCache>(cache, secrets);
    testing::awaitTask(tokens->init());
    client = NetworkModule::apiClient(server.baseUrl(), QStringLiteral("1.0.11"), QStringLiteral("ExternalDevice"),
                                      {.auth = std::make_shared<testing::BearerFromTokenCache>(tokens)});
    freshTransport();
    permissions = std::make_shared<PermissionCubit>(tokens);
    module = std::make_shared<SalesPointModuleCubit>(tokens);
  }

  void TearDown() override {
    // A step still running (after a failed expectation) ends with its
    // transport, before the state holders it reports to go away.
    if (running && !done) {
      client->setTransport(std::make_unique<http::QtNetworkTransport>());
      waitUntil([&] { return done; }, 5s);
    }
  }

  // The platform transport the app uses, on the test's timers.
  void freshTransport() {
    auto platform = std::make_unique<http::QtNetworkTransport>(http::TransportLimits{}, time.get());
    transport = platform.get();
    client->setTransport(std::move(platform));
  }

  // Starts the step; `done` turns true when it has ended.
  void start(Step step) {
    done = false;
    switch (step) {
      case Step::TillSignIn: {
        tillCubit = std::make_unique<PointOfSaleLoginCubit>(
            std::make_shared<PointOfSaleRepository>(std::make_shared<PointOfSaleService>(client), tokens), tokens);
        running.emplace(track(tillCubit->loginWithPinCode(QStringLiteral("2468"), QStringLiteral("4827153"))));
        break;
      }
      case Step::UserList: {
        ASSERT_TRUE(testing::awaitTask(tokens->setPosToken(QStringLiteral("till-token"))));
        usersCubit = std::make_unique<SalesPointUsersCubit>(std::make_shared<SalesPointUserService>(client), tokens);
        running.emplace(track(usersCubit->loadSalesPointUsers()));
        break;
      }
      case Step::PinSignIn: {
        ASSERT_TRUE(testing::awaitTask(tokens->setPosToken(QStringLiteral("till-token"))));
        loginCubit = std::make_unique<LoginCubit>(LoginCubit::Dependencies{
            std::make_shared<UserLoginService>(client), tokens, std::make_shared<FixedSerial>(), permissions, module,
            {}, ClientType::ExternalDevice, {}});
        running.emplace(track(loginCubit->loginWithPinCode(
            QStringLiteral("1234"), SalesPointUser{kUserId, QStringLiteral("Ayşe"), std::nullopt, std::nullopt},
            kUserId)));
        break;
      }
    }
  }

  QCoro::Task<void> track(QCoro::Task<void> task) {
    co_await std::move(task);
    done = true;
  }

  // The failure text the step's state holder published; empty when it did
  // not end in a failure.
  QString failureText(Step step) const {
    switch (step) {
      case Step::TillSignIn:
        return tillCubit->state().kind == PointOfSaleLoginState::Kind::error ? tillCubit->state().message : QString();
      case Step::UserList:
        return usersCubit->state().kind == SalesPointUsersState::Kind::error ? usersCubit->state().message
                                                                             : QString();
      case Step::PinSignIn:
        return loginCubit->state().kind == LoginState::Kind::error ? loginCubit->state().message : QString();
    }
    return {};
  }

  bool secretStored(Step step) const {
    if (step == Step::TillSignIn) return tokens->posToken().has_value();
    return tokens->userToken().has_value() || tokens->refreshToken().has_value();
  }

  HostileServer server;
  RecordingServer elsewhere;
  std::shared_ptr<testing::ManualClock> time = std::make_shared<testing::ManualClock>();
  std::shared_ptr<InMemoryKeyValueStore> store = std::make_shared<InMemoryKeyValueStore>();
  std::shared_ptr<InMemorySecureStorage> secrets = std::make_shared<InMemorySecureStorage>();
  std::shared_ptr<CacheService> cache;
  std::shared_ptr<TokenCache> tokens;
  std::shared_ptr<http::HttpClient> client;
  http::QtNetworkTransport* transport = nullptr;
  std::shared_ptr<PermissionCubit> permissions;
  std::shared_ptr<SalesPointModuleCubit> module;
  std::unique_ptr<PointOfSaleLoginCubit> tillCubit;
  std::unique_ptr<SalesPointUsersCubit> usersCubit;
  std::unique_ptr<LoginCubit> loginCubit;
  std::optional<QCoro::Task<void>> running;
  bool done = false;
};

// A hostile reply and how the step must end. `pace` > 0: the server sends
// `pieceBytes` per round and time moves on by `pace` once they are in; the
// step must then end no sooner than `endsAfter` after it started and no
// later than the request deadline (within one round).
struct Case {
  const char* name;
  std::function<HostileReply(const HostileRequest&, const QString& elsewhere)> reply;
  Outcome outcome;
  std::chrono::milliseconds pace{0};
  qint64 pieceBytes = 0;
  std::chrono::milliseconds endsAfter{0};
};

using ReplyFor = std::function<HostileReply(const HostileRequest&, const QString&)>;

ReplyFor bigHeader(int bytes) {
  return [bytes](const HostileRequest&, const QString&) {
    const QByteArray body = tokenReply("t");
    return HostileReply::raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-Filler: " +
                                 QByteArray(bytes, 'x') + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                                 "\r\n\r\n",
                             body);
  };
}

ReplyFor withStatus(const char* status, const QByteArray& body) {
  return [status, body](const HostileRequest&, const QString&) {
    return HostileReply::raw(QByteArray("HTTP/1.1 ") + status +
                                 "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 QByteArray::number(body.size()) + "\r\n\r\n",
                             body);
  };
}

ReplyFor endlessChunks(qint64 chunkBytes, bool paced) {
  return [chunkBytes, paced](const HostileRequest&, const QString&) {
    HostileReply r;
    r.kind = HostileReply::Kind::EndlessChunks;
    r.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    r.chunkBytes = chunkBytes;
    r.paced = paced;
    return r;
  };
}

// 80 MB of body as fast as the client reads, framed by `framing`.
ReplyFor stream80MB(const char* framing) {
  return [framing](const HostileRequest&, const QString&) {
    HostileReply r;
    r.kind = HostileReply::Kind::Stream;
    r.head = QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n") + framing + "\r\n\r\n";
    r.streamBytes = 80LL * 1024 * 1024;
    return r;
  };
}

std::vector<Case> hostileCases() {
  const QByteArray deepValue = deep(60000);
  const auto json = [](QByteArray body) {
    return [body](const HostileRequest&, const QString&) { return HostileReply::json(body); };
  };
  const auto redirect = [](const char* status) {
    return [status](const HostileRequest& request, const QString& elsewhere) {
      return HostileReply::raw(QByteArray("HTTP/1.1 ") + status + "\r\nLocation: " + elsewhere.toUtf8() +
                                   request.target + "\r\nContent-Length: 0\r\n\r\n",
                               {});
    };
  };
  std::vector<Case> cases = {
      {"deep value in meta, another key after it",
       json(R"({"meta":)" + deepValue + R"(,"result":{"token":"t"}})"), Outcome::Malformed},
      {"deep value in result, meta after it", json(R"({"result":)" + deepValue + R"(,"meta":)" + meta200() + "}"),
       Outcome::Malformed},
      {"deep value inside a user entry",
       json(R"({"meta":)" + meta200() + R"(,"result":{"users":[{"id":"u1","name":)" + deepValue + "}]}}"),
       Outcome::Malformed},
      {"deep document", json(deepValue), Outcome::Malformed},
      {"deep objects", json(deepObjects(50000)), Outcome::Malformed},
      {"deep error body on a 400 answer", withStatus("400 Bad Request", R"({"meta":)" + deepValue + "}"),
       Outcome::Malformed},
      {"deep error body on a 500", withStatus("500 Internal Server Error", R"({"meta":)" + deepValue + "}"),
       Outcome::BadResponse},
      {"chunked body that never ends", endlessChunks(64 * 1024, false), Outcome::BadResponse},
      {"chunked body that never ends, a small chunk at a time", endlessChunks(16, true), Outcome::Timeout, 10s, 16,
       http::HttpClient::kDefaultDeadline},
      {"body that trickles a byte every 20 s",
       [](const HostileRequest&, const QString&) {
         HostileReply r;
         r.kind = HostileReply::Kind::Trickle;
         r.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n";
         r.body = QByteArray(1000, ' ');
         return r;
       },
       Outcome::Timeout, 20s, 1, http::HttpClient::kDefaultDeadline},
      {"80 MB body announced", stream80MB("Content-Length: 83886080"), Outcome::BadResponse},
      {"80 MB body until the connection closes", stream80MB("Connection: close"), Outcome::BadResponse},
      {"50 MB token", json(tokenReply(QByteArray(50 * 1024 * 1024, 'A'))), Outcome::BadResponse},
      {"token above the credential bound", json(tokenReply(QByteArray(20 * 1024, 'A'))), Outcome::Malformed},
      // The network stack stops reading a head this large and waits: the
      // receive time-out ends it.
      {"1 MB header", bigHeader(1024 * 1024), Outcome::Timeout, 20s, 0, http::HttpClient::kDefaultTimeout},
      {"100 KB header", bigHeader(100 * 1024), Outcome::Timeout, 20s, 0, http::HttpClient::kDefaultTimeout},
      // A head the network stack still takes is refused by the client.
      {"48 KB header", bigHeader(48 * 1024), Outcome::BadResponse},
      {"307 to another host", redirect("307 Temporary Redirect"), Outcome::BadResponse},
      {"302 to another host", redirect("302 Found"), Outcome::BadResponse},
      {"redirect loop",
       [](const HostileRequest& request, const QString&) {
         return HostileReply::raw("HTTP/1.1 302 Found\r\nLocation: " + request.target + "\r\nContent-Length: 0\r\n\r\n",
                                  {});
       },
       Outcome::BadResponse},
  };
  return cases;
}

// One test per step: each runs every hostile reply against that step.
class HostileRepliesAtEachStep : public HostileReplies, public ::testing::WithParamInterface<Step> {};

TEST_P(HostileRepliesAtEachStep, EveryHostileReplyEndsInTheStepsFailureTextWithinTheDeadline) {
  const qint64 cap = http::TransportLimits{}.maxBodyBytes;
  const Step step = GetParam();
  {
    for (const Case& c : hostileCases()) {
      SCOPED_TRACE(std::string(stepName(step)) + ": " + c.name);
      ASSERT_TRUE(testing::awaitTask(tokens->clearAllTokens()));
      freshTransport();
      const QString elsewhereBase = QStringLiteral("http://127.0.0.1:%1").arg(elsewhere.port());
      server.setScript([&c, elsewhereBase](const HostileRequest& request) { return c.reply(request, elsewhereBase); });
      const qint64 startedAt = time->steadyMs();
      const qint64 sentBefore = server.bytesDelivered();
      const std::size_t requestsBefore = server.requests().size();

      start(step);
      if (c.pace.count() > 0) {
        qint64 expected = 0;
        // One piece per round; time moves on only once the piece is in.
        for (int round = 0; round < 20 && !done; ++round) {
          const bool headIn = waitUntil([&] { return done || server.requests().size() > requestsBefore; }, 5s);
          ASSERT_TRUE(headIn);
          if (done) break;
          if (c.pieceBytes > 0) {
            server.pump();
            expected += c.pieceBytes;
            ASSERT_TRUE(waitUntil([&] { return done || transport->largestBufferedBody() >= expected; }, 5s));
            if (done) break;
          }
          time->advance(c.pace);
          waitUntil([&] { return done; }, 20ms);
        }
        EXPECT_GE(time->steadyMs() - startedAt, qint64(c.endsAfter.count()));
        EXPECT_LE(time->steadyMs() - startedAt, qint64((http::HttpClient::kDefaultDeadline + c.pace).count()));
      }
      const Outcome outcome = c.outcome;
      ASSERT_TRUE(waitUntil([&] { return done; }, 20s)) << server.requests().size() - requestsBefore << " buffered " << transport->largestBufferedBody() << " delivered " << server.bytesDelivered() - sentBefore;

      const QString text = failureText(step);
      EXPECT_EQ(text, expectedText(step, outcome));
      EXPECT_FALSE(text.contains(QLatin1String(kServerText)));
      EXPECT_FALSE(secretStored(step));
      // Bounded: never more than the body limit in the client's buffer, and
      // a download that broke it stopped at once.
      EXPECT_LE(transport->largestBufferedBody(), cap);
      // What the kernel and the network stack take in on top stays bounded
      // too, also for a request with a body and a body without a length.
      EXPECT_LT(server.bytesDelivered() - sentBefore, 8 * cap);
      // One request, and nothing of it anywhere else.
      EXPECT_EQ(server.requests().size(), requestsBefore + 1);
      EXPECT_EQ(elsewhere.connections(), 0);
      EXPECT_TRUE(elsewhere.received().isEmpty());
      running.reset();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, HostileRepliesAtEachStep,
                         ::testing::Values(Step::TillSignIn, Step::UserList, Step::PinSignIn),
                         [](const ::testing::TestParamInfo<Step>& info) {
                           switch (info.param) {
                             case Step::TillSignIn: return std::string("TillSignIn");
                             case Step::UserList: return std::string("UserList");
                             case Step::PinSignIn: return std::string("PinSignIn");
                           }
                           return std::string("Unknown");
                         });

TEST_F(HostileReplies, CookiesAreNeitherKeptNorSentBack) {
  server.setScript([](const HostileRequest&) {
    return HostileReply::json(usersReply("Ayşe", "Mehmet"),
                              "Set-Cookie: session=abc123; Path=/\r\nSet-Cookie: track=1; Path=/; Max-Age=3600\r\n");
  });
  for (int i = 0; i < 2; ++i) {
    start(Step::UserList);
    ASSERT_TRUE(waitUntil([&] { return done; }, 10s));
    ASSERT_EQ(usersCubit->state().kind, SalesPointUsersState::Kind::loaded);
  }
  ASSERT_EQ(server.requests().size(), 2u);
  for (const HostileRequest& request : server.requests()) EXPECT_FALSE(request.hasHeader("cookie"));
}

TEST_F(HostileReplies, NamesWithMarkupArriveAsTheyAreAndFetchNothing) {
  const QByteArray image = "<img src=http://127.0.0.1:" + QByteArray::number(elsewhere.port()) + "/x.png>";
  server.setScript([image](const HostileRequest&) {
    return HostileReply::json(usersReply("<font color=red size=7>Ayşe</font>", image));
  });
  start(Step::UserList);
  ASSERT_TRUE(waitUntil([&] { return done; }, 10s));
  ASSERT_EQ(usersCubit->state().kind, SalesPointUsersState::Kind::loaded);
  ASSERT_EQ(usersCubit->state().users.size(), 2);
  EXPECT_EQ(usersCubit->state().users[0].name, QStringLiteral("<font color=red size=7>Ayşe</font>"));
  EXPECT_EQ(usersCubit->state().users[1].name, QString::fromUtf8(image));
  EXPECT_EQ(elsewhere.connections(), 0);
}

TEST_F(HostileReplies, AnAuthorisationHeaderIsNotSentToAnotherOrigin) {
  // A request to an absolute address elsewhere keeps its body but loses the
  // bearer token the interceptor put on it.
  ASSERT_TRUE(testing::awaitTask(tokens->setPosToken(QStringLiteral("till-token"))));
  HostileServer other;
  ASSERT_TRUE(other.listen());
  other.setScript([](const HostileRequest&) { return HostileReply::json("{}"); });
  server.setScript([](const HostileRequest&) { return HostileReply::json("{}"); });
  testing::awaitTask(client->get(other.baseUrl() + QStringLiteral("/x")));
  testing::awaitTask(client->get(QStringLiteral("/y")));
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_FALSE(other.requests().front().hasHeader("authorization"));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests().front().header("authorization"), QByteArray("Bearer till-token"));
}

TEST_F(HostileReplies, PlainHttpGoesOnlyToLoopback) {
  // "localhost" passes because it resolves to loopback addresses only; any
  // other plain-http host is refused before a connection is made.
  server.setScript([](const HostileRequest&) { return HostileReply::json("{}"); });
  const auto local = testing::awaitTask(
      client->get(QStringLiteral("http://localhost:%1/z").arg(server.port())), 10s);
  EXPECT_EQ(local.statusCode, 200);
  for (const QString& url : {QStringLiteral("http://192.0.2.1/x"), QStringLiteral("http://example.invalid/x")}) {
    try {
      testing::awaitTask(client->get(url), 10s);
      ADD_FAILURE() << url.toStdString();
    } catch (const http::HttpFailure& failure) {
      EXPECT_EQ(failure.kind(), http::FailureKind::ConnectionError) << url.toStdString();
    }
  }
}

// A request that names a larger bound for its own reply (a large shop's
// product list) gets replies up to that bound, read as JSON within it, and
// nothing beyond it: a longer reply is refused on its announced length or
// stopped while it arrives, with no more than the bound buffered. Every other
// request keeps the 4 MiB limit, and no request gets more than the
// transport's ceiling whatever it names.
// What the server can hand the kernel beyond what the client has read before
// the client's stop reaches it: both sockets' buffers on loopback (Linux grows
// them up to the tcp_rmem and tcp_wmem maxima, 32 MiB and 4 MiB on some
// machines), the client's read-ahead and some slack; at least 16 MiB.
qint64 inFlightBytesOnLoopback() {
  constexpr qint64 kMiB = 1024 * 1024;
  const auto maxOf = [](const char* path) -> qint64 {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() == 3 ? fields[2].toLongLong() : 0;
  };
  const qint64 buffers = maxOf("/proc/sys/net/ipv4/tcp_rmem") + maxOf("/proc/sys/net/ipv4/tcp_wmem");
  return std::max<qint64>(16 * kMiB, buffers + 8 * kMiB);
}

TEST_F(HostileReplies, ARequestsOwnBodyBoundHoldsWhileItsReplyArrives) {
  constexpr qint64 kMiB = 1024 * 1024;
  const qint64 defaultCap = http::TransportLimits{}.maxBodyBytes;
  const qint64 ceiling = http::TransportLimits{}.maxRequestedBodyBytes;
  ASSERT_EQ(defaultCap, 4 * kMiB);
  const auto jsonOf = [](qint64 bytes) {
    // {"result":"xxx…"} of exactly `bytes` bytes.
    return [bytes](const HostileRequest&, const QString&) {
      return HostileReply::json("{\"result\":\"" + QByteArray(bytes - 13, 'x') + "\"}");
    };
  };
  const auto streamOf = [](qint64 bytes, const char* framing) {
    return [bytes, framing](const HostileRequest&, const QString&) {
      HostileReply r;
      r.kind = HostileReply::Kind::Stream;
      r.head = QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n") + framing + "\r\n\r\n";
      r.streamBytes = bytes;
      return r;
    };
  };
  struct Row {
    const char* name;
    std::optional<qint64> bound;
    ReplyFor reply;
    bool answered;
    qint64 mostBuffered;
  };
  const std::vector<Row> rows = {
      {"3 MiB of JSON, no bound named", std::nullopt, jsonOf(3 * kMiB), true, defaultCap},
      {"5 MiB of JSON, no bound named", std::nullopt, jsonOf(5 * kMiB), false, defaultCap},
      {"20 MiB of JSON, 32 MiB named", 32 * kMiB, jsonOf(20 * kMiB), true, 32 * kMiB},
      {"20 MiB of JSON, 16 MiB named", 16 * kMiB, jsonOf(20 * kMiB), false, 16 * kMiB},
      {"80 MB announced, 32 MiB named", 32 * kMiB, stream80MB("Content-Length: 83886080"), false, 0},
      {"80 MB until the connection closes, 32 MiB named", 32 * kMiB, stream80MB("Connection: close"), false,
       32 * kMiB},
      {"200 MiB until the connection closes, 1 GiB named", 1024 * kMiB, streamOf(200 * kMiB, "Connection: close"),
       false, ceiling},
      {"80 MB until the connection closes, no bound named", std::nullopt, stream80MB("Connection: close"), false,
       defaultCap},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    freshTransport();
    server.setScript([&row](const HostileRequest& request) { return row.reply(request, QString()); });
    const qint64 sentBefore = server.bytesDelivered();
    http::RequestOptions request;
    request.path = QStringLiteral("/App/Product/List");
    request.maxBodyBytes = row.bound;
    std::optional<http::Response> response;
    std::optional<http::FailureKind> failure;
    try {
      response = testing::awaitTask(client->fetch(request), 30s);
    } catch (const http::HttpFailure& error) {
      failure = error.kind();
    }
    EXPECT_LE(transport->largestBufferedBody(), row.mostBuffered);
    EXPECT_LT(server.bytesDelivered() - sentBefore,
              std::max<qint64>(row.mostBuffered, defaultCap) + inFlightBytesOnLoopback());
    if (row.answered) {
      ASSERT_TRUE(response) << "failed";
      const std::optional<Json> json = response->json();
      ASSERT_TRUE(json) << "read as JSON within the request's bound";
      EXPECT_EQ((*json)["result"].get<std::string>().size(), std::size_t(response->body.size() - 13));
    } else {
      EXPECT_FALSE(response);
      EXPECT_EQ(failure, http::FailureKind::BadResponse);
    }
  }

  // The JSON reader follows the bound the reply was fetched with.
  http::Response large;
  large.body = "{\"result\":\"" + QByteArray(5 * kMiB, 'x') + "\"}";
  EXPECT_FALSE(large.json()) << "above 4 MiB without a bound of its own";
  large.request.maxBodyBytes = 32 * kMiB;
  EXPECT_TRUE(large.json());
  large.request.maxBodyBytes = 1 * kMiB;
  EXPECT_FALSE(large.json()) << "a smaller bound holds as well";
}

}  // namespace
}  // namespace oklavo

namespace oklavo {
namespace {

// What a cashier is told for a throttled, refused or cut-off reply at each
// sign-in step: the step's own text, and the rate-limit notice wherever the
// shared client gives one; never the no-internet text.
TEST_F(HostileReplies, ThrottledRefusedAndCutRepliesGetTheirOwnTexts) {
  std::vector<QString> toasts;
  auto notifier = std::make_shared<RateLimitNotifier>(
      RateLimitNotifier::kCooldown, [&](const QString& message, std::chrono::milliseconds) { toasts.push_back(message); },
      time.get());
  client = NetworkModule::apiClient(server.baseUrl(), QStringLiteral("1.0.11"), QStringLiteral("ExternalDevice"),
                                    {.auth = std::make_shared<testing::BearerFromTokenCache>(tokens),
                                     .rateLimit = std::make_shared<RateLimitInterceptor>(notifier)});
  const auto transport = [](const char* kind) {
    return ErrorMessageConfig::getTransportFailureMessage(QString::fromLatin1(kind)).value();
  };
  const QString throttled = RateLimitMessage::combined(l10n(), 30);
  const QString signInGeneric = l10n().loginErrorGeneric();
  const QString pinWrong = QStringLiteral("PIN kodu hatalı. Kodu kontrol edip tekrar deneyin.");
  const QString unauthorised = QStringLiteral("Yetkisiz erişim. Lütfen tekrar giriş yapın.");
  const QString badAnswer = transport("badResponse");

  const HostileReply tooMany =
      HostileReply::raw("HTTP/1.1 429 Too Many Requests\r\nRetry-After: 30\r\nContent-Length: 0\r\n\r\n", {});
  const HostileReply refused = HostileReply::raw("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", {});
  HostileReply cut = HostileReply::raw(
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n", tokenReply("t").left(60));
  cut.closeAfter = true;
  HostileReply closed = HostileReply::raw({}, {});
  closed.closeAfter = true;

  struct Row {
    const char* name;
    Step step;
    HostileReply reply;
    QString text;        // the step's failure text; empty: it ends rate-limited
    bool toast = false;  // the shared rate-limit notice is shown
  };
  const std::vector<Row> rows = {
      {"429 at the till sign-in", Step::TillSignIn, tooMany, signInGeneric, true},
      {"429 on the user list", Step::UserList, tooMany, badAnswer, true},
      {"429 at the PIN sign-in", Step::PinSignIn, tooMany, {}, false},
      // The till sign-in's 401 is its wrong till password.
      {"401 at the till sign-in", Step::TillSignIn, refused, pinWrong},
      {"401 on the user list", Step::UserList, refused, unauthorised},
      {"401 at the PIN sign-in", Step::PinSignIn, refused, signInGeneric},
      {"reply cut off at the till sign-in", Step::TillSignIn, cut, signInGeneric},
      {"reply cut off on the user list", Step::UserList, cut, badAnswer},
      {"reply cut off at the PIN sign-in", Step::PinSignIn, cut, signInGeneric},
      {"connection closed unanswered at the till sign-in", Step::TillSignIn, closed, signInGeneric},
      {"connection closed unanswered on the user list", Step::UserList, closed, badAnswer},
      {"connection closed unanswered at the PIN sign-in", Step::PinSignIn, closed, signInGeneric},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(testing::awaitTask(tokens->clearAllTokens()));
    freshTransport();
    toasts.clear();
    // Past the notice's cool-down of the row before.
    time->advance(RateLimitNotifier::kCooldown);
    const HostileReply reply = row.reply;
    server.setScript([reply](const HostileRequest&) { return reply; });
    start(row.step);
    ASSERT_TRUE(waitUntil([&] { return done; }, 20s));
    EXPECT_EQ(failureText(row.step), row.text);
    if (row.text.isEmpty()) {
      ASSERT_EQ(row.step, Step::PinSignIn);
      EXPECT_TRUE(loginCubit->state().isRateLimited());
      EXPECT_EQ(loginCubit->state().retryAfterSeconds, std::optional<qint64>(30));
    }
    EXPECT_NE(failureText(row.step), transport("connectionError"));
    EXPECT_EQ(toasts, row.toast ? std::vector<QString>{throttled} : std::vector<QString>{});
    running.reset();
  }
}

}  // namespace
}  // namespace oklavo
