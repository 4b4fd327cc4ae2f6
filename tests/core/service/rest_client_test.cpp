// The diagnostics and error-report REST client through the registry's HTTP
// client: each call's verb, path and body as they reach the back-end, the raw
// replies handed back whatever their status or body, the failures it lets
// through, its one instance per registry, and the four calls against the
// simulated back-end's own endpoints.

#include "core/service/rest_client.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/diagnostics/client_diagnostic_uploads.h"
#include "core/http/http_client.h"
#include "core/router/app_router.h"
#include "testing/backend/diagnostics_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using sim::ScriptedReply;
using sim::SimResponse;
using testing::awaitTask;

using Call = std::function<QCoro::Task<RawReply>(RestClient&)>;

// One activity in wire form. The Turkish reason and the explicit null stackTrace matter: whole
// objects are compared, so broken UTF-8 or a dropped null field fails the test.
Json activity() {
  return Json{{"correlationId", "6f1c2a9e-0d5b-4c3e-9a51-2b7c8d9e0f1a"},
              {"deviceId", "SN-4827"},
              {"activityType", 1},
              {"stage", 2},
              {"elapsedMs", 120},
              {"timestamp", 1765900800000},
              {"reason", "refresh başarısız"},
              {"stackTrace", nullptr},
              {"count", 1}};
}

ClientDiagnosticEventsBatchRequest activities() { return {{activity()}}; }

// Fixed values only, because the expected JSON comes from a second call to this function and has
// to equal what the first one sent. The error, sale and payload fields stay unset here and are
// filled on a copy where needed.
PosIntentEvent intentEvent() {
  PosIntentEvent event;
  event.correlationId = QStringLiteral("c-9");
  event.stage = PosIntentStage::received;
  event.elapsedMs = 840;
  event.timestamp = QDateTime::fromMSecsSinceEpoch(1765900800000);
  event.action = QStringLiteral("sale");
  event.responseCode = QStringLiteral("00");
  return event;
}

PosIntentEventsBatchRequest intentEvents() { return {ReadOnlyList<PosIntentEvent>({intentEvent()})}; }

// Leaves serverMessage, correlationId, screen, action, deviceInfo and salesPointId unset, so the
// bodies built from it also show that absent fields are left out.
ErrorReportRequest report() {
  ErrorReportRequest r;
  r.displayedMessage = QStringLiteral("Satış tamamlanamadı.");
  r.errorCode = QStringLiteral("Error.SaleNotFound");
  r.userNote = QStringLiteral("Kart çekildi ama fiş çıkmadı");
  r.clientState = std::map<QString, QString>{{QStringLiteral("screen"), QStringLiteral("payment")}};
  r.appVersion = QStringLiteral("1.4.0+112");
  return r;
}

// The four methods take different arguments, so each is wrapped to one signature and can sit in a
// table of cases.
const Call kSendActivities = [](RestClient& c) { return c.sendClientDiagnosticActivities(activities()); };
const Call kSendIntents = [](RestClient& c) { return c.sendPosIntentEvents(intentEvents()); };
const Call kSendReport = [](RestClient& c) { return c.sendErrorReport(report()); };
const Call kGetContact = [](RestClient& c) { return c.getErrorReportContact(); };

// Hands back the HttpFailure the call throws. A call that replies records a test failure and gives
// nullopt, so callers must assert on the result before reading it. Exceptions of other types pass
// through.
std::optional<http::HttpFailure> failureOf(const Call& call, RestClient& client) {
  try {
    const RawReply reply = awaitTask(call(client), 20s);
    ADD_FAILURE() << "expected a failure, got status " << reply.statusCode().value_or(-1);
  } catch (const http::HttpFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

// Each test starts signed in; the check for the "user" bearer token relies on that.
class RestClientTest : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    signIn();
  }
  // Looked up on each call rather than kept, so after a registry reset it gives the new registry's
  // client.
  static std::shared_ptr<RestClient> client() { return Locator::instance().get<RestClient>(); }
};

TEST_F(RestClientTest, EachCallSendsItsBodyToItsPathAndHandsBackTheRawReply) {
  struct Case {
    const char* name;
    Call call;
    const char* method;
    QString path;
    // Left empty for the GET calls, which must send no JSON at all.
    std::optional<Json> sent;
    SimResponse reply;
    // The decoded reply. It is empty for a reply without a body and for a JSON null alike.
    std::optional<Json> data;
  };
  // Parsed once so the same value serves as the scripted reply and as the expected data.
  const Json refusal = Json::parse(SimResponse::refusal("Error.ValidationError", 400, "Geçersiz").body.toStdString());
  // The replies span 200, 201, 202, 204 and 400, and the client returns all of them. The 500, 502
  // and 503 replies are thrown instead and have their own test.
  const std::vector<Case> cases = {
      {"activities, created", kSendActivities, "POST", RestClient::kClientActivitiesPath,
       Json{{"activities", Json::array({activity()})}}, SimResponse::json(201, Json{{"ok", true}}), Json{{"ok", true}}},
      {"intent events, no content", kSendIntents, "POST", RestClient::kPosIntentEventsPath,
       Json{{"events", Json::array({intentEvent().toJson()})}}, SimResponse::raw(204, {}, {}), std::nullopt},
      // The repository refuses it; the client hands it over as it came.
      {"error report, refused", kSendReport, "POST", RestClient::kErrorReportsPath, report().toJson(),
       SimResponse::json(400, refusal), refusal},
      {"error report, empty body with a status", kSendReport, "POST", RestClient::kErrorReportsPath,
       report().toJson(), SimResponse::raw(202, {}, "application/json"), std::nullopt},
      {"error report, a list", kSendReport, "POST", RestClient::kErrorReportsPath, report().toJson(),
       SimResponse::json(200, Json::array({1, 2})), Json::array({1, 2})},
      {"contact, a text", kGetContact, "GET", RestClient::kErrorReportContactPath, std::nullopt,
       SimResponse::raw(200, "destek hattı", "text/plain; charset=utf-8"), Json("destek hattı")},
      {"contact, JSON null", kGetContact, "GET", RestClient::kErrorReportContactPath, std::nullopt,
       SimResponse::json(200, nullptr), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several rows share a path. Without clearing, the second error-report row would find two
    // requests where the check below expects one.
    server.clearRequests();
    server.script(c.path, ScriptedReply::respond(c.reply));
    const RawReply reply = awaitTask(c.call(*client()), 20s);
    EXPECT_EQ(reply.statusCode(), c.reply.status);
    // A text/plain reply becomes a JSON string, and a list stays a list: nothing requires the data
    // to be an object.
    EXPECT_EQ(reply.data, c.data);
    // The untouched bytes still tell apart what the decoded data cannot, such as an empty body and
    // a JSON null.
    EXPECT_EQ(reply.response.body, c.reply.body);

    const auto requests = server.requestsTo(c.path);
    // Asserted, not just expected, since front() on an empty list is undefined.
    ASSERT_EQ(requests.size(), 1u);
    const sim::SimRequest& sent = requests.front();
    EXPECT_EQ(sent.method, QLatin1String(c.method));
    EXPECT_TRUE(sent.query.empty());
    EXPECT_EQ(sent.json, c.sent);
    // A missing JSON value does not prove that no bytes went out, so the body itself is checked
    // too.
    if (!c.sent) {
      EXPECT_TRUE(sent.body.isEmpty());
    }
    // The shared client's interceptors ran: the user's token went with it.
    EXPECT_EQ(testing::bearerOf(sent), QStringLiteral("user"));
  }
}

// Server errors arrive as a BadResponse failure that still carries the reply; a lost connection
// arrives as a failure with neither reply nor status.
TEST_F(RestClientTest, RefusedStatusesAndTransportProblemsAreThrown) {
  struct Case {
    const char* name;
    Call call;
    QString path;
    int status;
  };
  const std::vector<Case> cases = {
      {"error report, unavailable", kSendReport, RestClient::kErrorReportsPath, 503},
      {"activities, server error", kSendActivities, RestClient::kClientActivitiesPath, 500},
      {"contact, bad gateway", kGetContact, RestClient::kErrorReportContactPath, 502},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the status varies between rows. The refusal's JSON is the same, so its error code can
    // be looked for in each failure.
    server.script(c.path, ScriptedReply::respond(SimResponse::refusal("Error.Unavailable", c.status, "Bakımda")));
    const auto failure = failureOf(c.call, *client());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), http::FailureKind::BadResponse);
    EXPECT_EQ(failure->statusCode(), c.status);
    // Both the reply and its JSON are optional, and both are dereferenced on the next line.
    ASSERT_TRUE(failure->response() && failure->response()->json());
    EXPECT_EQ((*failure->response()->json())["Meta"]["ErrorCode"], "Error.Unavailable");
  }

  // A connection that closes unanswered: a failure without a reply.
  server.dropEvery(RestClient::kPosIntentEventsPath);
  // Every attempt is dropped, not just the first, so a resend by the transport cannot turn the
  // failure into a reply.
  const auto dropped = failureOf(kSendIntents, *client());
  // Restored before the assertions, which may leave the test early.
  server.stopDropping(RestClient::kPosIntentEventsPath);
  ASSERT_TRUE(dropped);
  EXPECT_FALSE(dropped->response());
  EXPECT_EQ(dropped->statusCode(), std::nullopt);
}

TEST_F(RestClientTest, OneClientPerRegistryRebuiltOnReset) {
  const auto first = client();
  EXPECT_EQ(client(), first);
  // The test still holds the first client, so its address cannot be reused and the inequality
  // below really means a new object.
  awaitTask(Locator::reset(), 10s);
  signIn();
  const auto second = client();
  EXPECT_NE(second, first);
  EXPECT_EQ(client(), second);
  server.route("GET", RestClient::kErrorReportContactPath, [](const sim::SimRequest&) {
    return SimResponse::envelope(Json::object());
  });
  // The rebuilt client has to work as well as differ, so it makes one real call.
  EXPECT_EQ(awaitTask(second->getErrorReportContact(), 20s).statusCode(), 200);
}

TEST_F(RestClientTest, TheSimulatedBackEndTakesWhatTheTillSends) {
  const auto inbox = sim::registerDiagnosticsEndpoints(server);
  // The simulated endpoints refuse a session that has ended, so the till gets a token the
  // simulator itself issued.
  const auto session = sim::SimSessions::of(server).issueUserSession(server.data().users.front().id);
  ASSERT_TRUE(awaitTask(tokens()->setUserToken(session.token)));

  EXPECT_EQ(awaitTask(kSendActivities(*client()), 20s).statusCode(), 200);
  ASSERT_EQ(inbox->activities.size(), 1u);
  EXPECT_EQ(inbox->activities[0], activity());

  // Every field of a POS-intent event filled.
  PosIntentEvent full = intentEvent();
  full.stage = PosIntentStage::error;
  full.errorMessage = QStringLiteral("zaman aşımı");
  full.saleId = QStringLiteral("s-7");
  full.orderNo = QStringLiteral("7");
  full.requestPayload = QStringLiteral(R"({"amount":10})");
  full.responsePayload = QStringLiteral("{}");
  // A sparse and a full event travel in one batch. Reading the full one back at index 1 also
  // checks that the order is kept.
  const PosIntentEventsBatchRequest events{ReadOnlyList<PosIntentEvent>({intentEvent(), full})};
  EXPECT_EQ(awaitTask(client()->sendPosIntentEvents(events), 20s).statusCode(), 200);
  ASSERT_EQ(inbox->posIntentEvents.size(), 2u);
  EXPECT_EQ(inbox->posIntentEvents[1], full.toJson());

  const RawReply sent = awaitTask(kSendReport(*client()), 20s);
  EXPECT_EQ(sent.statusCode(), 200);
  ASSERT_EQ(inbox->errorReports.size(), 1u);
  EXPECT_EQ(inbox->errorReports[0].body, report().toJson());
  ASSERT_TRUE(sent.data);
  // The id in the reply must be the one the back-end stored, which ties the answer to this very
  // report.
  EXPECT_EQ((*sent.data)["result"]["reportId"], inbox->errorReports[0].id.toStdString());

  const RawReply contact = awaitTask(kGetContact(*client()), 20s);
  EXPECT_EQ(contact.statusCode(), 200);
  ASSERT_TRUE(contact.data && contact.data->is_object());
  EXPECT_EQ((*contact.data)["result"]["contactPhone"], inbox->contactPhone.toStdString());
}

// The diagnostics upload runs on its own schedule, at start too, before the
// start-up has looked at the session: a 401 to it neither renews nor ends the
// session. The events wait, and go with the next upload once the cashier's
// session is good again.
TEST_F(RestClientTest, ARefusedDiagnosticsUploadLeavesTheSessionAlone) {
  const auto inbox = sim::registerDiagnosticsEndpoints(server);
  auto& sessions = sim::SimSessions::of(server);
  const auto ended = sessions.issueUserSession(server.data().users.front().id);
  storeSessionTokens(ended, sessions.issueTillToken(server.data().salesPoint.number));
  // Ended only after its token was stored: the till keeps a token that looks usable while the
  // back-end answers it with 401.
  ASSERT_TRUE(sessions.endUserSession(ended.token));
  // The counter goes up with each registry reset, and a forced logout makes one, so an unchanged
  // value means the session was not ended.
  const int generation = Locator::resetGeneration();
  server.clearRequests();

  const auto logger = Locator::instance().get<QueuedClientDiagnosticLogger>();
  ASSERT_TRUE(logger);
  const auto queue = Locator::instance().get<ClientDiagnosticQueue>();
  logger->log(QStringLiteral("refresh token yok"), ClientDiagnosticStage::tokenExpired);
  // Logging does not wait for the queue. Flushing before the event is counted could find nothing
  // to send, and no request would be made.
  ASSERT_TRUE(testing::waitUntil([&] { return awaitTask(queue->pendingCount(), 5s) == 1; }, 10s));
  awaitTask(logger->flush(), 30s);

  // Exactly one request: the refused upload is not sent again within the same flush.
  ASSERT_EQ(server.requestsTo(RestClient::kClientActivitiesPath).size(), 1u);
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/App/User/PinRefreshLogin")).empty()) << "no renewal asked";
  EXPECT_EQ(Locator::resetGeneration(), generation) << "no session end";
  EXPECT_EQ(tokens()->userToken(), ended.token);
  EXPECT_EQ(router->topRouteName(), kHomeRoute.text());
  // The refused event stays in the queue instead of being lost.
  EXPECT_EQ(awaitTask(queue->pendingCount(), 5s), 1);
  EXPECT_TRUE(inbox->activities.empty());

  const auto fresh = sessions.issueUserSession(server.data().users.front().id);
  // Only the user token changes. The same logger and queue then deliver the event that waited.
  ASSERT_TRUE(awaitTask(tokens()->setUserToken(fresh.token)));
  awaitTask(logger->flush(), 30s);
  EXPECT_EQ(awaitTask(queue->pendingCount(), 5s), 0);
  // The earlier refused attempt left no copy behind, so the event arrives once.
  ASSERT_EQ(inbox->activities.size(), 1u);
  EXPECT_EQ(inbox->activities[0]["stage"], 1);
}

TEST(ErrorReportRequestTest, WritesThePresentFieldsInOrderAndTheSourceAlways) {
  // Comparing the dumped text checks the order too, and shows that unset fields are omitted rather
  // than written as null.
  EXPECT_EQ(ErrorReportRequest{.displayedMessage = QStringLiteral("Hata")}.toJson().dump(),
            R"({"displayedMessage":"Hata","source":"mobile"})");
  ErrorReportRequest full = report();
  full.serverMessage = QStringLiteral("Sale not found");
  full.correlationId = QStringLiteral("c-1");
  full.screen = QStringLiteral("PaymentView");
  full.action = QStringLiteral("commit");
  full.deviceInfo = QStringLiteral("windows 10.0.19045");
  full.salesPointId = QStringLiteral("4827153");
  const Json written = full.toJson();
  // The keys are gathered in iteration order. The expected order is not alphabetical, so this also
  // relies on Json keeping insertion order.
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"displayedMessage", "source", "errorCode", "serverMessage", "correlationId",
                                            "userNote", "screen", "action", "clientState", "appVersion", "deviceInfo",
                                            "salesPointId"}));
  EXPECT_EQ(written["clientState"], (Json{{"screen", "payment"}}));
}

}  // namespace
}  // namespace oklavo
