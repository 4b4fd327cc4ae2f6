// The master's forwarder of a linked till's back-end calls, against the
// simulated back-end on loopback: what reaches the back-end (the master's
// own address and credentials, never the linked till's), what comes back,
// the calls it refuses without reaching anything, the renewal after a 401
// and the failures turned into error-only answers.

#include <gtest/gtest.h>

#include <QTcpServer>

#include "core/cache/key_value_store.h"
#include "core/cache/secure_storage.h"
#include "core/cache/token_cache.h"
#include "core/service/cache_service.h"
#include "core/till_link/master/forwarded_api_paths.h"
#include "core/till_link/master/master_api_forwarder.h"
#include "testing/backend/backend_server.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// The forwarder shares this object, so a test can change the address between two calls without
// building a new forwarder; an empty value stands for a master that has no address.
class FixedBaseUrl final : public MasterApiBaseUrlProvider {
 public:
  std::optional<QString> value;
  std::optional<QString> resolve() const override { return value; }
};

// Stands in for the master's sign-in. The tests change its public fields between calls, and the
// forwarder sees the change on its next read because both hold the same object.
class ScriptedMasterSession final : public MasterSessionProvider {
 public:
  std::optional<SlaveSessionSnapshot> session;
  // Returned for whichever path is asked, so the choice between the user's and the till's token is
  // not covered through this class but in the token cache tests at the end.
  QString userHeader = QStringLiteral("Bearer master-user-token");
  std::vector<bool> refreshAnswers;  // one per renewal, then false
  int refreshes = 0;
  // What a renewal does before it answers (the new token goes in place).
  std::function<void()> onRefresh;

  std::optional<SlaveSessionSnapshot> snapshot() const override { return session; }
  std::optional<QString> authorizationFor(const QString&) const override { return userHeader; }
  // The counter goes up first and the old value picks the answer: with refreshAnswers = {true} the
  // first renewal reads index 0 and succeeds, the second finds index 1 out of range and fails. The
  // hook runs before the answer, so a new header is in place by the time the caller retries.
  QCoro::Task<bool> refresh() override {
    const int index = refreshes++;
    if (onRefresh) onRefresh();
    co_return index < int(refreshAnswers.size()) && refreshAnswers[std::size_t(index)];
  }
};

ApiRequestPayload apiCall(QString method, QString path, LinkHttpHeaders headers = {}, QByteArray body = {}) {
  return ApiRequestPayload{std::move(method), std::move(path), std::move(headers), std::move(body)};
}

// Compares names without regard to case, as HTTP does, and returns the first match. An absent
// header gives nullopt, which is different from a header present with an empty list.
std::optional<QStringList> headerOf(const ApiResponsePayload& response, const QString& name) {
  for (const auto& [key, values] : response.headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return values;
  }
  return std::nullopt;
}

// The body as "deflate" content coding (a zlib stream).
QByteArray deflated(const QByteArray& data) { return qCompress(data, 9).mid(4); }

class MasterApiForwarderTest : public ::testing::Test {
 protected:
  // The address can be read only after listen, since the port is not known earlier. A failed
  // listen stops the test here, before calls go to a useless address.
  void SetUp() override {
    ASSERT_TRUE(backend.listen());
    base->value = backend.baseUrl();
  }

  // Runs the forwarder's coroutine to its end, so when this returns the back-end's request list
  // already holds whatever the call sent.
  ApiResponsePayload call(ApiRequestPayload request) { return awaitTask(forwarder.handle(std::move(request))); }

  std::vector<sim::SimRequest> requestsTo(const QString& path) const {
    std::vector<sim::SimRequest> out;
    for (const auto& request : backend.requests()) {
      if (request.path == path) out.push_back(request);
    }
    return out;
  }

  sim::BackendServer backend;
  // The forwarder is initialised from base and session, and members are built in declaration
  // order, so these two have to stay above it.
  std::shared_ptr<FixedBaseUrl> base = std::make_shared<FixedBaseUrl>();
  std::shared_ptr<ScriptedMasterSession> session = std::make_shared<ScriptedMasterSession>();
  MasterApiForwarder forwarder{base, session};
};

TEST_F(MasterApiForwarderTest, ForwardsWithTheMastersAddressAndCredentialsAndPassesTheAnswerBack) {
  backend.route(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit"), [](const sim::SimRequest& r) {
    // The back-end answers with the headers it received, names in lower case, so the test can read
    // from the answer what really went over the wire.
    sim::Json echoed = sim::Json::object();
    for (const auto& [name, value] : r.headers) echoed[name.toLower().toStdString()] = value.toStdString();
    echoed["query"] = r.queryValue(QStringLiteral("page")).value_or(QString()).toStdString();
    // 207 is an unusual success status, which shows that the status is passed on as it is and not
    // reduced to 200. Connection concerns a single hop and must not come back, while X-Answer
    // must.
    return sim::SimResponse::json(207, echoed).withHeader("X-Answer", "yes").withHeader("Connection", "keep-alive");
  });
  // The master's address with or without a closing slash: the path always
  // brings its own.
  struct Case {
    QString suffix;
    QString expectedPath;
  };
  for (const Case& c : {Case{QString(), QStringLiteral("/App/Unit/ListUnit")},
                        Case{QStringLiteral("/"), QStringLiteral("/App/Unit/ListUnit")}}) {
    SCOPED_TRACE(c.suffix.toStdString());
    base->value = backend.baseUrl() + c.suffix;
    // Comparing the count before and after shows that one call makes exactly one back-end request,
    // and makes back() below the request of this round.
    const std::size_t before = backend.requests().size();
    // The headers cover one rule each: the till's own Authorization and Host must be replaced,
    // several values must survive, and a line break in a name or in a value must not produce a
    // further header at the back-end.
    const ApiResponsePayload answer = call(apiCall(
        QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit?page=2"),
        {{QStringLiteral("Authorization"), {QStringLiteral("Bearer slave-own-token")}},
         {QStringLiteral("Host"), {QStringLiteral("evil.example")}},
         {QStringLiteral("X-Trace"), {QStringLiteral("a"), QStringLiteral("b")}},
         {QStringLiteral("X-Bad\r\nInjected"), {QStringLiteral("1")}},
         {QStringLiteral("X-Split"), {QStringLiteral("ok\r\nInjected: 1")}}}));
    ASSERT_EQ(backend.requests().size(), before + 1);
    const sim::SimRequest& seen = backend.requests().back();
    // For the second case, plain joining would give "//App/Unit/ListUnit"; the encoded path shows
    // that the closing slash of the address was dropped.
    EXPECT_EQ(seen.encodedPath, c.expectedPath);
    // Has to be an assertion that stops the test, because a failed call has no JSON body and the
    // parse below would throw.
    ASSERT_EQ(answer.status, 207);
    EXPECT_FALSE(answer.error);
    const auto body = nlohmann::json::parse(answer.body.toStdString());
    EXPECT_EQ(body["authorization"], "Bearer master-user-token");
    EXPECT_EQ(body["host"], QUrl(backend.baseUrl()).authority().toStdString());
    // The two values "a" and "b" arrive as one comma-separated field, the form in which HTTP
    // allows repeated headers to be combined.
    EXPECT_EQ(body["x-trace"], "a, b");
    EXPECT_EQ(body["query"], "2");
    // The header with a line break in its value is left out whole: neither its own name nor the
    // part after the break may appear.
    EXPECT_FALSE(body.contains("x-split"));
    EXPECT_FALSE(body.contains("injected"));
    EXPECT_EQ(headerOf(answer, QStringLiteral("x-answer")), QStringList{QStringLiteral("yes")});
    EXPECT_FALSE(headerOf(answer, QStringLiteral("connection")));
    EXPECT_FALSE(headerOf(answer, QStringLiteral("content-length")));
  }
}

TEST_F(MasterApiForwarderTest, WithoutAMasterTokenTheCallGoesWithoutAnyAuthorization) {
  // A session with nothing to offer: no snapshot, no header and a renewal that fails, as on a
  // master where nobody has signed in.
  struct NoToken final : MasterSessionProvider {
    std::optional<SlaveSessionSnapshot> snapshot() const override { return std::nullopt; }
    std::optional<QString> authorizationFor(const QString&) const override { return std::nullopt; }
    QCoro::Task<bool> refresh() override { co_return false; }
  };
  MasterApiForwarder bare(base, std::make_shared<NoToken>());
  backend.route(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit"), [](const sim::SimRequest& r) {
    return sim::SimResponse::json(200, {{"auth", r.header(QStringLiteral("authorization")).has_value()}});
  });
  // The till's header is written in lower case here, so it has to be dropped whatever its
  // spelling, and also when the master has nothing to put in its place.
  const ApiResponsePayload answer = awaitTask(bare.handle(
      apiCall(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit"),
              {{QStringLiteral("authorization"), {QStringLiteral("Bearer slave-own-token")}}})));
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(nlohmann::json::parse(answer.body.toStdString())["auth"], false);
}

TEST_F(MasterApiForwarderTest, ACompressedAnswerComesBackDecompressedAndAnEmptyBodyStaysEmpty) {
  // 5013 bytes of highly repetitive text, so the compressed form is far shorter and could not pass
  // for the plain body by accident.
  const QByteArray plain = QByteArray("{\"result\":\"") + QByteArray(5000, 'x') + "\"}";
  backend.route(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit"), [&](const sim::SimRequest&) {
    // qCompress puts a four-byte length before the zlib stream; the helper cuts it off, because
    // the deflate content coding is the bare zlib stream.
    return sim::SimResponse::raw(200, deflated(plain), "application/json").withHeader("Content-Encoding", "deflate");
  });
  backend.route(QStringLiteral("DELETE"), QStringLiteral("/App/Basket/DeleteParkingBasket"),
                [](const sim::SimRequest&) { return sim::SimResponse::raw(204, {}, {}); });
  const ApiResponsePayload zipped = call(apiCall(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit")));
  ASSERT_EQ(zipped.status, 200);
  EXPECT_EQ(zipped.body, plain);
  // Both headers describe the compressed bytes. Passed on beside the plain body, they would make
  // the receiver decompress it again or expect the wrong length.
  EXPECT_FALSE(headerOf(zipped, QStringLiteral("content-encoding")));
  EXPECT_FALSE(headerOf(zipped, QStringLiteral("content-length")));
  const ApiResponsePayload empty =
      call(apiCall(QStringLiteral("DELETE"), QStringLiteral("/App/Basket/DeleteParkingBasket?id=1")));
  // A 204 has no body by definition, so the empty body must come through as a normal answer and
  // not as a failure.
  EXPECT_EQ(empty.status, 204);
  EXPECT_TRUE(empty.body.isEmpty());
}

TEST_F(MasterApiForwarderTest, RefusesEveryCallOutsideTheTableWithoutReachingTheBackEnd) {
  // Besides known paths that are not forwarded, the list holds paths whose meaning changes once
  // decoded or joined to an address: %2e%2e is "..", %2F is a slash inside an id, %zz is no valid
  // escape, and a leading "@" would turn the master's host into the user part of the URL.
  const std::vector<std::pair<QString, QString>> refused = {
      {"POST", "/App/SalesPoint/LinkedDevice/OpenPairing"},
      {"POST", "/App/SalesPoint/LinkedDevice/RemovePairing/p-1"},
      {"POST", "/App/SalesPoint/RegisterDeviceInfo"},
      {"GET", "/App/SalesPoint/ListSalesPointUsers"},
      {"POST", "/App/User/PinLogin"},
      {"POST", "/App/User/PinRefreshLogin"},
      {"POST", "/App/User/LogoutApp"},
      {"POST", "/App/Sale/StartSale"},
      {"POST", "/App/Sale/CommitSale"},
      {"POST", "/App/Sale/CommitCancelSale"},
      {"POST", "/App/Party/CommitInvoiceCollection"},
      {"POST", "/App/Unit/ListUnit"},                              // the right path, another method
      {"GET", "/App/Unit/ListUnit/extra"},                         // one segment too many
      {"GET", "/App/Basket/GetBasket/"},                           // an empty id
      {"GET", "/App/Basket/GetBasket/../../SalesPoint/GetWeather"},
      {"GET", "/App/Basket/GetBasket/%2e%2e"},
      {"GET", "/App/Basket/GetBasket/a%2Fb"},
      {"GET", "/App/Basket/GetBasket/a%zz"},
      {"GET", "/App/Basket/GetBasket/a@evil.example"},
      {"GET", "//evil.example/App/Unit/ListUnit"},
      {"GET", "@evil.example/App/Unit/ListUnit"},
      {"GET", "/App/Unit/ListUnit#fragment"},
      {"GET", "/App/Unit/ListUnit?a=b c"},
      {"GET", "/app/unit/listunit"},
      {"GET", "/__oklavo/session?x=1"},
      {"GET", ""},
  };
  // Taken once before the loop and compared once after it, so a single request from any of the
  // refused calls would show.
  const std::size_t before = backend.requests().size();
  for (const auto& [method, path] : refused) {
    SCOPED_TRACE((method + QLatin1Char(' ') + path).toStdString());
    // The table is asked directly and the forwarder is called as well, so a forwarder that stopped
    // consulting the table would fail here even with the table intact.
    EXPECT_FALSE(ForwardedApiPaths::allows(method, path));
    const ApiResponsePayload answer = call(apiCall(method, path));
    EXPECT_EQ(answer.status, 403);
    EXPECT_TRUE(answer.body.isEmpty());
  }
  EXPECT_EQ(backend.requests().size(), before);
  // What the table holds passes, ids included.
  for (const auto& [method, path] : std::vector<std::pair<QString, QString>>{
           {"GET", "/App/Basket/GetBasket/5e1c0000-0000-4000-8000-000000000001"},
           {"DELETE", "/App/Basket/DeleteBasketItem/b-1/l%C3%A7-2"},
           {"POST", "/App/Party/InitiateInvoiceCollection"},
           {"GET", "/App/Product/SearchProduct?text=%C3%A7ay&page=1"}}) {
    // These are checked against the table alone and nothing is sent. The escaped ids show that
    // percent-encoding as such is allowed: %C3%A7 is an ordinary letter in UTF-8, unlike the
    // escaped dots and slash above.
    EXPECT_TRUE(ForwardedApiPaths::allows(method, path)) << path.toStdString();
  }
}

TEST_F(MasterApiForwarderTest, AnswersTheSessionPathItselfFromTheMastersSession) {
  const std::size_t before = backend.requests().size();
  const ApiResponsePayload signedOut = call(apiCall(QStringLiteral("GET"), MasterApiForwarder::kSessionPath));
  // Being signed out is an ordinary 401 with empty headers and body and no error code, so the till
  // can tell it from a gateway failure.
  EXPECT_EQ(signedOut, (ApiResponsePayload{401, {}, {}, std::nullopt}));
  // One field, the image, is left empty on purpose: it has to survive the trip through JSON as
  // missing.
  session->session = SlaveSessionSnapshot{{QStringLiteral("Sales.View")}, QStringLiteral("Standalone"),
                                          QStringLiteral("Retail"), QStringLiteral("u-1"),
                                          QStringLiteral("Ayşe"), std::nullopt};
  const ApiResponsePayload signedIn = call(apiCall(QStringLiteral("GET"), MasterApiForwarder::kSessionPath));
  ASSERT_EQ(signedIn.status, 200);
  EXPECT_TRUE(signedIn.headers.empty());
  // Parsing the answer with the snapshot's own reader and comparing the whole value checks writer
  // and reader together, so a field added to only one of them shows up once it is set here.
  EXPECT_EQ(SlaveSessionSnapshot::tryParse(nlohmann::json::parse(signedIn.body.toStdString())), session->session);
  // Neither the signed-out nor the signed-in question may reach the back-end, although the path
  // has the form of a normal call.
  EXPECT_EQ(backend.requests().size(), before);
}

TEST_F(MasterApiForwarderTest, A401IsRenewedOnceAndRetriedOnce) {
  int calls = 0;
  // The back-end accepts one token value only, so a 200 can come about only if the retry reads the
  // authorization again after the renewal. The lambda stays registered for all three parts and
  // counts into the same variable.
  backend.route(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit"), [&](const sim::SimRequest& r) {
    ++calls;
    const bool fresh = r.header(QStringLiteral("authorization")) == QStringLiteral("Bearer renewed");
    return fresh ? sim::SimResponse::json(200, {{"ok", true}}) : sim::SimResponse::json(401, {{"ok", false}});
  });
  // Renewal works: the retry carries the new token.
  session->refreshAnswers = {true};
  // The first attempt carries the default header and gets 401, the renewal swaps the header, and
  // the second attempt gets 200: two calls, one renewal.
  session->onRefresh = [&] { session->userHeader = QStringLiteral("Bearer renewed"); };
  ApiResponsePayload answer = call(apiCall(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit")));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(session->refreshes, 1);

  // Renewal fails: the first 401 comes back.
  calls = 0;
  session->refreshes = 0;
  session->refreshAnswers = {false};
  // The hook must be cleared, or it would put the accepted token back in place and the later parts
  // would no longer see a lasting 401.
  session->onRefresh = {};
  session->userHeader = QStringLiteral("Bearer stale");
  answer = call(apiCall(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit")));
  EXPECT_EQ(answer.status, 401);
  // With the renewal refused there is no reason to try again, so the back-end is asked once and
  // its own 401 is the answer.
  EXPECT_EQ(calls, 1);

  // A renewal that still gets a 401: no third try.
  calls = 0;
  session->refreshes = 0;
  // Two successes are scripted although one is expected to be used: if the forwarder renewed again
  // after the second 401, the counts below would be 3 and 2 instead of 2 and 1.
  session->refreshAnswers = {true, true};
  answer = call(apiCall(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit")));
  EXPECT_EQ(answer.status, 401);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(session->refreshes, 1);
  // Tells the sign-in calls, one of which is itself a token renewal, from ordinary calls; checked
  // directly because the table refuses this path before it could be sent.
  EXPECT_TRUE(MasterApiForwarder::isLoginPath(QStringLiteral("/App/User/PinRefreshLogin")));
  EXPECT_FALSE(MasterApiForwarder::isLoginPath(QStringLiteral("/App/Unit/ListUnit")));
}

TEST_F(MasterApiForwarderTest, FailuresBecomeErrorOnlyAnswers) {
  // No address of the master's own.
  base->value.reset();
  EXPECT_EQ(call(apiCall(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit"))),
            ApiResponsePayload::errorOnly(ApiGatewayErrorCode::Internal));
  // An address that does not parse.
  base->value = QStringLiteral("http://127.0.0.1:notaport");
  // The port is not a number, so the address cannot form a valid URL; this is reported differently
  // from having no address at all.
  EXPECT_EQ(call(apiCall(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit"))),
            ApiResponsePayload::errorOnly(ApiGatewayErrorCode::BadRequest));
  // Nobody listening.
  QTcpServer closed;
  // Listening on port 0 lets the system choose a free port. Closing the listener at once leaves a
  // number where a connection is refused quickly, with no fixed port that might be in use on the
  // machine.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
  base->value = QStringLiteral("http://127.0.0.1:%1").arg(port);
  EXPECT_EQ(call(apiCall(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit"))),
            ApiResponsePayload::errorOnly(ApiGatewayErrorCode::UpstreamUnreachable));
}

TEST_F(MasterApiForwarderTest, AnExchangeLongerThanThirtySecondsIsATimeOut) {
  testing::ManualClock clock;
  // A forwarder of its own, as the fixture's one was built without the manual clock and would need
  // thirty real seconds.
  MasterApiForwarder timed(base, session, &clock);
  // The back-end accepts the request but keeps the answer back until release, so the exchange can
  // end only through the time limit.
  backend.script(QStringLiteral("/App/Unit/ListUnit"), sim::ScriptedReply::held());
  std::optional<ApiResponsePayload> answer;
  auto task = [&]() -> QCoro::Task<void> {
    answer = co_await timed.handle(apiCall(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit")));
  }();
  // The clock may move only once the request is known to be at the back-end; moved earlier, the
  // time could pass before the exchange and its limit have begun.
  ASSERT_TRUE(testing::waitUntil([&] { return backend.heldCount(QStringLiteral("/App/Unit/ListUnit")) == 1; }));
  clock.advance(29'999);
  // Gives a limit that fired too early the chance to deliver its answer, so the next check is not
  // passed merely because events were still waiting.
  QCoreApplication::processEvents();
  EXPECT_FALSE(answer);
  // 29'999 + 1 is 30'000 milliseconds, so the limit has to strike exactly at thirty seconds and
  // not a step later.
  clock.advance(1);
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, ApiResponsePayload::errorOnly(ApiGatewayErrorCode::UpstreamTimeout));
  // Lets go of the held reply, so the back-end is not left with an open exchange when the test
  // ends.
  backend.release(QStringLiteral("/App/Unit/ListUnit"));
}


// The master's own session as the forwarder reads it from the token cache.
class TokenCacheMasterSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The local copy lets the lambda hold the store itself and not the fixture, so the cache
    // service can open it independently of the fixture's lifetime.
    auto store = store_;
    cache_ = std::make_shared<CacheService>([store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return store; });
    tokens_ = std::make_shared<TokenCache>(cache_, std::make_shared<InMemorySecureStorage>());
    // The provider's reads are synchronous, so the cache has to be initialised before a test asks
    // for tokens.
    awaitTask(tokens_->init());
  }

  std::shared_ptr<InMemoryKeyValueStore> store_ = std::make_shared<InMemoryKeyValueStore>();
  std::shared_ptr<CacheService> cache_;
  std::shared_ptr<TokenCache> tokens_;
};

TEST_F(TokenCacheMasterSessionTest, SnapshotAndAuthorizationComeFromTheMastersStoredSignIn) {
  // The refresh service comes from a function and not as a fixed object; here it returns null,
  // which the provider must accept both now and when a renewal is asked for at the end.
  TokenCacheMasterSessionProvider provider(tokens_, [] { return std::shared_ptr<TokenRefreshService>(); });
  // With empty stores both answers are absent, not empty strings, so no "Bearer " header without a
  // token can arise.
  EXPECT_FALSE(provider.snapshot());
  EXPECT_FALSE(provider.authorizationFor(QStringLiteral("/App/Unit/ListUnit")));

  ASSERT_TRUE(awaitTask(tokens_->setPosToken(QStringLiteral("till-token"))));
  // Only the till is signed in: every call carries the till's token, and
  // there is no user to adopt.
  EXPECT_EQ(provider.authorizationFor(QStringLiteral("/App/Unit/ListUnit")), QStringLiteral("Bearer till-token"));
  EXPECT_FALSE(provider.snapshot());

  // The till's token stays stored beside the user's, and from here on the path decides which of
  // the two a call carries.
  ASSERT_TRUE(awaitTask(tokens_->setUserToken(QStringLiteral("user-token"))));
  UserData data;
  // The order of the permissions matters, since the snapshot is compared with them as a list.
  data.permissions = std::vector<QString>{QStringLiteral("Sales.View"), QStringLiteral("Basket.Edit")};
  data.salesPointType = LoginSalesPointType::connected;
  data.businessType = BusinessType::restaurant;
  ASSERT_TRUE(awaitTask(tokens_->setLoginResponse({std::nullopt, data})));
  // A user token without a stored user record: the user fields are null.
  std::optional<SlaveSessionSnapshot> snapshot = provider.snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->permissions, (QStringList{QStringLiteral("Sales.View"), QStringLiteral("Basket.Edit")}));
  // The snapshot carries the enum values as text in the spelling used between the tills, with a
  // capital first letter, and not as numbers.
  EXPECT_EQ(snapshot->salesPointType, QStringLiteral("Connected"));
  EXPECT_EQ(snapshot->businessType, QStringLiteral("Restaurant"));
  EXPECT_FALSE(snapshot->userId);
  ASSERT_TRUE(awaitTask(tokens_->setUserInfo(UserInfo{QStringLiteral("u-7"), QStringLiteral("Ayşe Kaya"),
                                                      QStringLiteral("a@example.com"), std::nullopt})));
  // The snapshot is taken again because the earlier one is a value: it does not follow changes in
  // the cache.
  snapshot = provider.snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->userId, QStringLiteral("u-7"));
  EXPECT_EQ(snapshot->userName, QStringLiteral("Ayşe Kaya"));
  EXPECT_FALSE(snapshot->userImageUrl);

  // The user's token for the user's calls, the till's for the till's.
  EXPECT_EQ(provider.authorizationFor(QStringLiteral("/App/Unit/ListUnit")), QStringLiteral("Bearer user-token"));
  // The user is signed in at this point, yet this path still gets the till's token, so the choice
  // depends on the path and not just on which tokens exist.
  EXPECT_EQ(provider.authorizationFor(QStringLiteral("/App/SalesPoint/GetWeather")), QStringLiteral("Bearer till-token"));
  // No renewal service: no renewal.
  EXPECT_FALSE(awaitTask(provider.refresh()));
}

}  // namespace
}  // namespace oklavo
