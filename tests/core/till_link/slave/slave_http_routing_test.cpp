// A linked till's REST calls through the shared HTTP client: on the LAN
// they reach the back-end through a real master with the master's own
// credentials (the till's never leave it, the master's never come back), a
// call outside the master's table is refused there, an answer beyond the
// client's body bound is refused here; a master that answers twice or with
// another request's id, or reports an error, is survived with the right
// failure; a till on the relay sends its calls straight to the back-end
// with its slave API session, or fails as "slave_relay_session_missing".

#include <gtest/gtest.h>

#include "core/local_network/api_gateway_transport_exception.h"
#include "core/till_link/slave/slave_gateway_http_client_adapter.h"
#include "tests/core/till_link/slave/routed_till_world.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::RealMaster;
using testing::RoutedTill;
using testing::TestMaster;
using testing::waitUntil;

// Turns a thrown HttpFailure into a value, so a test can look into it; nullopt means that the call
// succeeded. Other exceptions pass through and fail the test.
std::optional<http::HttpFailure> failureOf(QCoro::Task<http::Response> call) {
  try {
    awaitTask(std::move(call), 40s);
  } catch (const http::HttpFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

// Gives nullptr when the failure has no inner exception or one of another type. The pointer leads
// into the exception held by the failure, so it must not be used after that is gone.
const ApiGatewayTransportException* gatewayErrorOf(const http::HttpFailure& failure) {
  return dynamic_cast<const ApiGatewayTransportException*>(failure.inner().get());
}

// Searches the values under any header name and as part of a value, so a token is found behind
// "Bearer " or in an unexpected header too.
bool anyHeaderHolds(const sim::SimRequest& request, const QString& text) {
  return std::any_of(request.headers.begin(), request.headers.end(),
                     [&](const auto& header) { return header.second.contains(text); });
}

TEST(SlaveGatewayPath, OnlyCallsUnderTheBaseUrlHaveAGatewayPath) {
  struct Case {
    const char* base;
    const char* request;
    // Empty when the request does not lie under the base URL and so must not go through the
    // gateway.
    std::optional<QString> path;
  };
  // Scheme, host and port must all agree, with 443 taken as the default of https. The base path
  // matches whole segments only: "/apix" is not under "/api". The base itself gives "/", the query
  // stays, and "%2F" is not decoded, as that would change the path the back-end sees. A base that
  // is empty or no URL matches nothing.
  const Case cases[] = {
      {"http://10.0.0.5:8080/api/", "http://10.0.0.5:8080/api", QStringLiteral("/")},
      {"http://10.0.0.5:8080/api/", "http://10.0.0.5:8080/api/", QStringLiteral("/")},
      {"http://10.0.0.5:8080/api/", "http://10.0.0.5:8080/api/App/Basket?x=1", QStringLiteral("/App/Basket?x=1")},
      {"http://10.0.0.5:8080/api/", "http://10.0.0.5:8080/apix/App", std::nullopt},
      {"http://10.0.0.5:8080/api/", "http://10.0.0.5:8081/api/App", std::nullopt},
      {"http://10.0.0.5:8080/api/", "https://10.0.0.5:8080/api/App", std::nullopt},
      {"http://10.0.0.5:8080/api/", "http://10.0.0.6:8080/api/App", std::nullopt},
      {"https://back.example", "https://back.example/App/Unit/ListUnit", QStringLiteral("/App/Unit/ListUnit")},
      {"https://back.example", "https://back.example:443/x/y?a=%2F", QStringLiteral("/x/y?a=%2F")},
      {"https://back.example", "https://cdn.example/x", std::nullopt},
      {"not a url", "https://back.example/x", std::nullopt},
      {"", "https://back.example/x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " | " + c.request);
    EXPECT_EQ(SlaveGatewayHttpClientAdapter::gatewayPath(QUrl(QString::fromLatin1(c.request)),
                                                         QString::fromLatin1(c.base)),
              c.path);
  }
}

// Puts a real master between the till and the simulated back-end, so a request crosses the link
// and the master's own HTTP call before it is answered.
class ThroughTheRealMaster : public ::testing::Test {
 protected:
  ThroughTheRealMaster() {
    // Must come first: the base URL handed to master and till below is that of the listening
    // server.
    EXPECT_TRUE(backend.listen());
    backend.route(QStringLiteral("GET"), QStringLiteral("/App/Unit/ListUnit"), [](const sim::SimRequest&) {
      return sim::SimResponse::envelope(Json::array({Json{{"id", 1}, {"name", "Adet"}}}));
    });
    // Sends the parsed body back, so a test can compare what arrived after both hops; a body that
    // is not JSON comes back as null.
    backend.route(QStringLiteral("POST"), QStringLiteral("/App/Basket/AddBasketItem"), [](const sim::SimRequest& r) {
      return sim::SimResponse::envelope(Json{{"echo", r.json.value_or(Json())}});
    });
    // 10 * 1024 * 1024 makes a body of 10,485,760 characters. It is no JSON despite its type, but
    // the size is what has to stop it.
    backend.route(QStringLiteral("GET"), QStringLiteral("/App/Product/ListScalePluFormats"), [](const sim::SimRequest&) {
      return sim::SimResponse::raw(200, QByteArray(10 * 1024 * 1024, 'x'), "application/json");
    });
    // The master is built first, as the till needs its id and the port it listens on. Both get the
    // same token, which makes them a pair.
    master = std::make_unique<RealMaster>(backend.baseUrl(), RoutedTill::kToken);
    till = std::make_unique<RoutedTill>(backend.baseUrl(), master->masterId, QStringLiteral("127.0.0.1"),
                                        int(master->listener->port()));
  }
  // The till ends before the master it is connected to; the back-end is a member and outlives
  // both.
  ~ThroughTheRealMaster() override {
    till.reset();
    master.reset();
  }

  sim::BackendServer backend;
  std::unique_ptr<RealMaster> master;
  std::unique_ptr<RoutedTill> till;
};

TEST_F(ThroughTheRealMaster, CallsAreAnsweredWithTheMastersCredentialsThatNeverReachTheTill) {
  till->startConnected();
  // In another mode the calls would take another route and the credential checks below would prove
  // nothing about the master.
  ASSERT_EQ(till->modes->current(), SessionMode::SlaveLocalMode);

  const http::Response list = awaitTask(till->client->get(QStringLiteral("/App/Unit/ListUnit")), 20s);
  EXPECT_EQ(list.statusCode, 200);
  ASSERT_TRUE(list.json().has_value());
  EXPECT_EQ((*list.json())["result"][0]["name"], "Adet");
  // The route is noted on the request: "local" for a call through the master, "relay" for one sent
  // straight to the back-end.
  EXPECT_EQ(list.request.extraValue(QStringLiteral("sessionRoute")).toString(), QStringLiteral("local"));

  // A fraction and letters beyond ASCII, so a loss of precision or a wrong encoding on either hop
  // would show in the echo.
  Json line{{"productId", 42}, {"quantity", 1.5}, {"note", "İçecek ₺"}};
  const http::Response added = awaitTask(till->client->post(QStringLiteral("/App/Basket/AddBasketItem"), line), 20s);
  EXPECT_EQ(added.statusCode, 200);
  EXPECT_EQ((*added.json())["result"]["echo"], line);

  // A call outside the master's table is refused by the master and reaches nothing.
  const http::Response refused =
      awaitTask(till->client->post(QStringLiteral("/App/SalesPoint/LinkedDevice/OpenPairing"), Json::object()), 20s);
  // The refusal arrives as an ordinary response with a status, not as a thrown failure.
  EXPECT_EQ(refused.statusCode, 403);

  // Three calls were made and two arrived; the refused one ended at the master.
  ASSERT_EQ(backend.requests().size(), 2u);
  for (const sim::SimRequest& seen : backend.requests()) {
    SCOPED_TRACE(seen.path.toStdString());
    // The master has put its own authorisation in place of whatever the till sent.
    EXPECT_EQ(seen.header(QStringLiteral("Authorization")), RealMaster::kOwnHeader);
    EXPECT_FALSE(anyHeaderHolds(seen, RoutedTill::kOwnUserToken));
    EXPECT_FALSE(anyHeaderHolds(seen, RoutedTill::kToken));
  }
  // Nothing of the master's session comes back to the till.
  for (const http::Response* answer : {&list, &added, &refused}) {
    EXPECT_FALSE(answer->body.contains("master-own-token"));
    // Looked for in each header of each answer, the refusal included, because a master might pass
    // on more than the body.
    for (const auto& [name, value] : answer->headers.items()) EXPECT_FALSE(value.contains(QStringLiteral("master-own-token")));
  }
}

TEST_F(ThroughTheRealMaster, AnAnswerBeyondTheClientsBodyBoundIsRefusedAndTheLinkGoesOn) {
  till->startConnected();
  const auto failure = failureOf(till->client->get(QStringLiteral("/App/Product/ListScalePluFormats")));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind(), http::FailureKind::BadResponse);
  // No response is attached, so a caller cannot mistake part of the body for an answer.
  EXPECT_FALSE(failure->response().has_value());
  // Only the one call fails; the link stays up, and the next request shows that it still carries
  // answers.
  EXPECT_EQ(till->link->status(), SlaveLinkStatus::connected);
  const http::Response next = awaitTask(till->client->get(QStringLiteral("/App/Unit/ListUnit")), 20s);
  EXPECT_EQ(next.statusCode, 200);
}

// The same till against a master that misbehaves frame by frame.
class AgainstAScriptedMaster : public ::testing::Test {
 protected:
  AgainstAScriptedMaster() {
    EXPECT_TRUE(backend.listen());
    // The master has to know the till's id and token before the till connects, or it would turn
    // the connection away.
    master.pair(QStringLiteral("slave-1"), RoutedTill::kToken);
    till = std::make_unique<RoutedTill>(backend.baseUrl(), master.masterId, master.address().host,
                                        master.address().port);
  }
  ~AgainstAScriptedMaster() override { till.reset(); }

  // Adds up over all sessions, as a reconnect opens a new one, and counts only API requests,
  // leaving out the other messages of the link.
  int apiRequests() const {
    int n = 0;
    for (const auto& session : master.sessions) {
      for (const auto& e : session->received) n += e.type == LocalMessageType::apiRequest ? 1 : 0;
    }
    return n;
  }

  sim::BackendServer backend;
  TestMaster master;
  std::unique_ptr<RoutedTill> till;
};

TEST_F(AgainstAScriptedMaster, RepeatedAndStrangersAnswersAreNotTakenForTheCallsOwn) {
  till->startConnected();
  int served = 0;
  // Installed once for three calls; `served` picks the behaviour, so the order of the calls below
  // matters.
  master.onRequest = [&](TestMaster::Session& s, const LocalMessageEnvelope& e) {
    ++served;
    const auto request = ApiRequestPayload::tryParse(e.payload);
    // The body carries the number of the request, so an answer given to the wrong call can be
    // recognised by its content.
    const Json answer = ApiResponsePayload{200, {}, "{\"n\":" + QByteArray::number(served) + "}", std::nullopt}.toJson();
    if (served == 1) {
      // The answer twice.
      master.send(s, LocalMessageType::apiResponse, answer, e.requestId);
      // By now the call with this id is already answered, so the copy has to be dropped and not
      // kept for the next request.
      master.send(s, LocalMessageType::apiResponse, answer, e.requestId);
    } else if (served == 2) {
      // Another request's id first, then its own.
      master.send(s, LocalMessageType::apiResponse,
                  ApiResponsePayload{200, {}, "{\"n\":\"stranger\"}", std::nullopt}.toJson(), std::string("other-id"));
      master.send(s, LocalMessageType::apiResponse, answer, e.requestId);
    } else {
      master.send(s, LocalMessageType::apiResponse, answer, e.requestId);
    }
    // Checked after the answer was sent, so an unreadable request fails the test without leaving
    // the call waiting.
    ASSERT_TRUE(request.has_value());
  };
  // Each call must see its own number: a 1 in the second would be the repeated answer, "stranger"
  // the one sent under another id.
  EXPECT_EQ((*awaitTask(till->client->get(QStringLiteral("/App/Unit/ListUnit")), 20s).json())["n"], 1);
  EXPECT_EQ((*awaitTask(till->client->get(QStringLiteral("/App/Unit/ListUnit")), 20s).json())["n"], 2);
  EXPECT_EQ((*awaitTask(till->client->get(QStringLiteral("/App/Unit/ListUnit")), 20s).json())["n"], 3);
  EXPECT_EQ(served, 3);
  EXPECT_EQ(till->link->status(), SlaveLinkStatus::connected);
}

TEST_F(AgainstAScriptedMaster, FailuresCarryTheGatewayCodeAndAreUncertainOnlyForACallThatMayHaveRun) {
  till->startConnected();
  // Read by the handler through its reference, so the loop below changes the master's behaviour
  // without installing a new handler.
  std::optional<ApiGatewayErrorCode> answerWith;
  master.onRequest = [&](TestMaster::Session& s, const LocalMessageEnvelope& e) {
    if (!answerWith) return;  // silent
    master.send(s, LocalMessageType::apiResponse, ApiResponsePayload::errorOnly(*answerWith).toJson(), e.requestId);
  };
  struct Case {
    const char* method;
    std::optional<ApiGatewayErrorCode> answer;  // none: the master stays silent
    ApiGatewayErrorCode code;
    bool uncertain;
  };
  // After a timeout a POST may have run, so its outcome is uncertain; a GET can be repeated
  // without harm and is never marked so. With the back-end unreachable even the POST cannot have
  // run. A master that stays silent is reported with the same code as one that reports a timeout.
  const Case cases[] = {
      {"POST", ApiGatewayErrorCode::UpstreamTimeout, ApiGatewayErrorCode::UpstreamTimeout, true},
      {"GET", ApiGatewayErrorCode::UpstreamTimeout, ApiGatewayErrorCode::UpstreamTimeout, false},
      {"POST", ApiGatewayErrorCode::UpstreamUnreachable, ApiGatewayErrorCode::UpstreamUnreachable, false},
      {"POST", std::nullopt, ApiGatewayErrorCode::UpstreamTimeout, true},
      {"GET", std::nullopt, ApiGatewayErrorCode::UpstreamTimeout, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.answer ? " answered" : " silent"));
    answerWith = c.answer;
    http::RequestOptions request;
    request.method = QString::fromLatin1(c.method);
    request.path = QStringLiteral("/App/Basket/AddBasketItem");
    request.body = Json::object();
    // The caller's own deadline bounds the wait on the link.
    request.deadline = 1500ms;
    const auto failure = failureOf(till->client->fetch(request));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), http::FailureKind::ConnectionError);
    // The message is the fixed prefix with the code's wire name, so callers can tell the failures
    // apart without the inner exception.
    EXPECT_EQ(failure->message(), QStringLiteral("api_gateway_") + apiGatewayWireCode(c.code));
    const auto* gateway = gatewayErrorOf(*failure);
    ASSERT_NE(gateway, nullptr);
    EXPECT_EQ(gateway->code(), c.code);
    EXPECT_EQ(gateway->outcomeUncertain(), c.uncertain);
  }
  // None of the five calls went to the back-end directly: a linked till does not go round its
  // master when that fails.
  EXPECT_EQ(backend.requests().size(), 0u);
}

// The master drops the session with the call unanswered: a GET is sent again
// on the next session (same request id) and answered; a POST is never sent
// twice and fails as uncertain.
TEST_F(AgainstAScriptedMaster, OnlyASafeCallIsSentAgainAfterTheSessionDrops) {
  till->startConnected();
  // Counts per request id, so one entry with the value 2 means a resend under the same id, while
  // two entries would mean a new request.
  std::map<std::string, int> seen;
  master.onRequest = [&](TestMaster::Session& s, const LocalMessageEnvelope& e) {
    // The first sight of an id ends the session without an answer; the second sight is answered.
    if (++seen[*e.requestId] == 1) return master.closeSession(s, 1001);
    master.send(s, LocalMessageType::apiResponse, ApiResponsePayload{200, {}, "{\"again\":true}", std::nullopt}.toJson(),
                e.requestId);
  };
  // The long limit covers the loss of the session, the reconnect and the resend.
  const http::Response list = awaitTask(till->client->get(QStringLiteral("/App/Unit/ListUnit")), 40s);
  EXPECT_EQ((*list.json())["again"], true);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.begin()->second, 2);

  // The link has to be up again, or the POST would fail for want of a session instead of after
  // being sent.
  ASSERT_TRUE(waitUntil([&] { return till->link->status() == SlaveLinkStatus::connected; }, 20s));
  seen.clear();
  const auto failure = failureOf(till->client->post(QStringLiteral("/App/Basket/AddBasketItem"), Json::object()));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->message(), QStringLiteral("api_gateway_gateway_unavailable"));
  const auto* gateway = gatewayErrorOf(*failure);
  ASSERT_NE(gateway, nullptr);
  // The master had received the POST when the session dropped, so the till cannot know whether it
  // ran and must say so.
  EXPECT_TRUE(gateway->outcomeUncertain());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.begin()->second, 1);
  // The failed call is no longer counted as under way, which would otherwise make the link look
  // busy for good.
  EXPECT_EQ(till->link->activity().inFlight(), 0);
}

TEST_F(AgainstAScriptedMaster, ARequestRecordOverTheLinksBoundIsNeverSent) {
  till->startConnected();
  master.onRequest = [&](TestMaster::Session& s, const LocalMessageEnvelope& e) {
    master.send(s, LocalMessageType::apiResponse, ApiResponsePayload{204, {}, {}, std::nullopt}.toJson(), e.requestId);
  };
  // A record of exactly the bound, and one character more.
  ApiRequestPayload record{QStringLiteral("POST"), QStringLiteral("/App/Basket/UpdateBasketNote"),
                           {{QStringLiteral("X-Pad"), {QString()}}}, "{}"};
  // The size of the record with an empty pad, which tells how much room is left up to the bound.
  const qsizetype bare = qsizetype(record.toJson().dump().size());
  // Each "p" adds exactly one character to the JSON text, so the pad brings the record from `bare`
  // to the bound itself.
  record.headers[0].second[0] = QString(SlaveApiGateway::kMaxRequestChars - bare, QLatin1Char('p'));
  ASSERT_EQ(qsizetype(record.toJson().dump().size()), SlaveApiGateway::kMaxRequestChars);
  EXPECT_EQ(awaitTask(till->gateway->forward(record), 20s).status, 204);
  // A record of exactly the bound is still sent; the limit is inclusive.
  EXPECT_EQ(apiRequests(), 1);

  record.headers[0].second[0] += QLatin1Char('p');
  try {
    awaitTask(till->gateway->forward(record), 20s);
    ADD_FAILURE() << "an oversized record was forwarded";
  } catch (const ApiGatewayTransportException& error) {
    EXPECT_EQ(error.code(), ApiGatewayErrorCode::RequestTooLarge);
    // Nothing was sent, so the outcome is certain even though this is a POST.
    EXPECT_FALSE(error.outcomeUncertain());
  }
  EXPECT_EQ(apiRequests(), 1);

  // Control characters are written as six-character escapes: a record of a
  // sixth of the bound in them is still over it.
  record.headers[0].second[0] = QString(SlaveApiGateway::kMaxRequestChars / 6 + 1, QChar(0x01));
  // Division rounds down, so the one extra character is needed: with a bound of 604, 604 / 6 + 1 =
  // 101 characters make 606 in escapes. The size has to be measured on the written JSON and not on
  // the header text.
  ASSERT_GT(qsizetype(QString::fromStdString(record.toJson().dump()).size()), SlaveApiGateway::kMaxRequestChars);
  try {
    awaitTask(till->gateway->forward(record), 20s);
    ADD_FAILURE() << "a record over the bound in escapes was forwarded";
  } catch (const ApiGatewayTransportException& error) {
    EXPECT_EQ(error.code(), ApiGatewayErrorCode::RequestTooLarge);
  }
  EXPECT_EQ(apiRequests(), 1);
}

// A till paired over the relay only: its calls go straight to the back-end
// with its slave API session, and fail without one.
TEST(SlaveOnTheRelay, CallsGoStraightWithTheSlaveSessionOrFailWithoutOne) {
  sim::BackendServer backend;
  ASSERT_TRUE(backend.listen());
  backend.route(QStringLiteral("POST"), QStringLiteral("/App/Basket/AddBasketItem"), [](const sim::SimRequest& r) {
    return sim::SimResponse::envelope(Json{{"echo", r.json.value_or(Json())}});
  });
  // An empty host and port 0 leave the till without a LAN address for its master, so the mode
  // resolves to the relay.
  RoutedTill till(backend.baseUrl(), QStringLiteral("master-r"), QString(), 0);
  ASSERT_EQ(awaitTask(till.modes->resolve()), SessionMode::SlaveRelayMode);

  const auto missing = failureOf(till.client->post(QStringLiteral("/App/Basket/AddBasketItem"), Json::object()));
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->kind(), http::FailureKind::ConnectionError);
  EXPECT_EQ(missing->message(), QStringLiteral("slave_relay_session_missing"));
  // The missing session is noticed before anything is sent, so no request goes out without
  // authorisation.
  EXPECT_TRUE(backend.requests().empty());

  // Set on the running till: the same client that has just failed picks the session up with its
  // next call.
  till.slaveSessionHeader = QStringLiteral("Bearer slave-api-session-9");
  const Json line{{"productId", 7}};
  const http::Response added = awaitTask(till.client->post(QStringLiteral("/App/Basket/AddBasketItem"), line), 20s);
  EXPECT_EQ((*added.json())["result"]["echo"], line);
  EXPECT_EQ(added.request.extraValue(QStringLiteral("sessionRoute")).toString(), QStringLiteral("relay"));
  ASSERT_EQ(backend.requests().size(), 1u);
  // The header is the slave session's, not the till user's own token.
  EXPECT_EQ(backend.requests()[0].header(QStringLiteral("Authorization")), QStringLiteral("Bearer slave-api-session-9"));
}

}  // namespace
}  // namespace oklavo
