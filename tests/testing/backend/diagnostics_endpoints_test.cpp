// The simulated back-end's diagnostics uploads and error reports: who may
// send them, which bodies it refuses, and what it keeps and answers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/backend/backend_server.h"
#include "testing/backend/diagnostics_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/testing/backend/handled_call.h"

namespace oklavo::sim {
namespace {

// Three of these paths take a POST, while kContact is read with GET. The error report paths have
// no "/App" prefix.
constexpr const char* kActivities = "/App/Diagnostics/ClientActivities";
constexpr const char* kIntents = "/App/Diagnostics/PosIntentEvents";
constexpr const char* kReports = "/error-reports";
constexpr const char* kContact = "/error-reports/contact";

// A valid event that the refusal cases alter in one place at a time. It must stay acceptable
// itself, or those cases would be refused for the wrong reason.
Json activity() {
  return Json{{"correlationId", "6f1c2a9e"}, {"deviceId", "SN-1"}, {"activityType", 2}, {"stage", 6},
              {"elapsedMs", 0},             {"timestamp", 1765900800000}, {"reason", nullptr}, {"stackTrace", "at x"},
              {"count", 3}};
}

// Valid with nulls in the optional fields, so each success with it also shows that null is
// accepted there.
Json intent() {
  return Json{{"correlationId", "c-1"}, {"provider", "pavo"}, {"stage", "sent"}, {"elapsedMs", 0},
              {"timestamp", 1765900800000}, {"action", "sale"}, {"responseCode", nullptr}, {"errorMessage", nullptr},
              {"saleId", nullptr}, {"orderNo", nullptr}, {"requestPayload", "{}"}, {"responsePayload", nullptr}};
}

// Only the two required fields. The cases below add optional ones through with().
Json report() { return Json{{"displayedMessage", "Bir hata oluştu."}, {"source", "mobile"}}; }

// `base` with `key` set to `value`, or without `key`.
Json with(Json base, const char* key, const Json& value, bool remove = false) {
  // `base` is taken by value, so the caller's event stays as it was. On removal `value` is
  // ignored, which is why callers pass {} for it.
  if (remove) {
    base.erase(key);
  } else {
    // Also adds a key the base does not have, such as errorCode on a report.
    base[key] = value;
  }
  return base;
}

Json batch(const char* key, const Json& event, int count = 1) {
  // Starts as an explicit array so that a count of 0 sends [] and not null. The copies are
  // identical, correlation id included.
  Json list = Json::array();
  for (int i = 0; i < count; ++i) list.push_back(event);
  return Json{{key, list}};
}

class SimDiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The inbox is what the endpoints store into, so the tests can check what was kept as well as
    // what was answered.
    inbox = registerDiagnosticsEndpoints(server);
    // Two kinds of token, one for the till by its sales point number and one from a user session.
    // Both are expected to be accepted.
    till = SimSessions::of(server).issueTillToken(server.data().salesPoint.number);
    user = SimSessions::of(server).issueUserSession(server.data().users.at(0).id).token;
  }
  SimResponse call(const char* method, const char* path, const QString& token, const QByteArray& body) {
    return handledCall(server, QString::fromLatin1(method), QString::fromLatin1(path), token, body);
  }
  SimResponse post(const char* path, const Json& body, const QString& token) {
    return call("POST", path, token, QByteArray::fromStdString(body.dump()));
  }
  static Json bodyOf(const SimResponse& response) { return Json::parse(response.body.toStdString()); }

  BackendServer server;
  std::shared_ptr<SimDiagnosticsInbox> inbox;
  QString till;
  QString user;
};

TEST_F(SimDiagnosticsTest, EveryEndpointNeedsATokenItIssued) {
  // Each path is paired with a body it accepts, so a 401 can only be due to the token.
  const std::vector<std::pair<const char*, Json>> posts = {
      {kActivities, batch("activities", activity())}, {kIntents, batch("events", intent())}, {kReports, report()}};
  for (const QString& token : {QString(), QStringLiteral("not-a-token")}) {
    SCOPED_TRACE(token.toStdString());
    for (const auto& [path, body] : posts) EXPECT_EQ(post(path, body, token).status, 401) << path;
    EXPECT_EQ(call("GET", kContact, token, {}).status, 401);
  }
  // A refused call must leave nothing behind. This has to be checked before the accepted calls
  // below fill the inbox.
  EXPECT_TRUE(inbox->activities.empty() && inbox->posIntentEvents.empty() && inbox->errorReports.empty());
  for (const QString& token : {till, user}) {
    for (const auto& [path, body] : posts) EXPECT_EQ(post(path, body, token).status, 200) << path;
    EXPECT_EQ(call("GET", kContact, token, {}).status, 200);
  }
}

TEST_F(SimDiagnosticsTest, BodiesOfTheWrongShapeAreRefused) {
  struct Case {
    const char* name;
    const char* path;
    Json body;
  };
  // Most cases change one thing in a valid body. The size limits are tried one step too far: 51
  // events, a reason of 501 characters and a message of 2001 are refused, while the next test has
  // 50, 500 and 2000 accepted.
  const std::vector<Case> cases = {
      {"activities: a list", kActivities, Json::array({activity()})},
      {"activities: no list", kActivities, Json{{"events", Json::array({activity()})}}},
      {"activities: empty", kActivities, batch("activities", activity(), 0)},
      {"activities: 51", kActivities, batch("activities", activity(), 51)},
      {"activities: event not an object", kActivities, Json{{"activities", Json::array({"x"})}}},
      {"activities: no correlation id", kActivities, batch("activities", with(activity(), "correlationId", {}, true))},
      {"activities: type 3", kActivities, batch("activities", with(activity(), "activityType", 3))},
      {"activities: stage 0", kActivities, batch("activities", with(activity(), "stage", 0))},
      {"activities: stage as text", kActivities, batch("activities", with(activity(), "stage", "2"))},
      {"activities: elapsed too long", kActivities, batch("activities", with(activity(), "elapsedMs", 300001))},
      {"activities: timestamp a fraction", kActivities, batch("activities", with(activity(), "timestamp", 1.5))},
      {"activities: count 0", kActivities, batch("activities", with(activity(), "count", 0))},
      {"activities: reason too long", kActivities,
       batch("activities", with(activity(), "reason", std::string(501, 'r')))},
      {"events: 51", kIntents, batch("events", intent(), 51)},
      {"events: unknown provider", kIntents, batch("events", with(intent(), "provider", "other"))},
      {"events: unknown stage", kIntents, batch("events", with(intent(), "stage", "done"))},
      {"events: no timestamp", kIntents, batch("events", with(intent(), "timestamp", {}, true))},
      {"events: payload not a text", kIntents, batch("events", with(intent(), "requestPayload", Json::object()))},
      {"report: a list", kReports, Json::array({report()})},
      {"report: no message", kReports, with(report(), "displayedMessage", {}, true)},
      {"report: blank message", kReports, with(report(), "displayedMessage", "  ")},
      {"report: message too long", kReports, with(report(), "displayedMessage", std::string(2001, 'm'))},
      {"report: no source", kReports, with(report(), "source", {}, true)},
      {"report: error code a number", kReports, with(report(), "errorCode", 400)},
      {"report: note too long", kReports, with(report(), "userNote", std::string(1001, 'n'))},
      {"report: state of numbers", kReports, with(report(), "clientState", Json{{"step", 2}})},
      {"report: state a text", kReports, with(report(), "clientState", "payment")},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since all of them run through the same two checks.
    SCOPED_TRACE(c.name);
    const SimResponse response = post(c.path, c.body, user);
    EXPECT_EQ(response.status, 400);
    EXPECT_EQ(bodyOf(response)["Meta"]["ErrorCode"], "Error.ValidationError");
  }
  for (const char* path : {kActivities, kIntents, kReports}) {
    // Sent through call() because post() serialises a Json value and so cannot produce a malformed
    // or an empty body.
    EXPECT_EQ(call("POST", path, user, "not json").status, 400) << path;
    EXPECT_EQ(call("POST", path, user, {}).status, 400) << path;
  }
  // Checked once after all cases: had any refused body been stored, even in part, one of the lists
  // would not be empty.
  EXPECT_TRUE(inbox->activities.empty() && inbox->posIntentEvents.empty() && inbox->errorReports.empty());
}

TEST_F(SimDiagnosticsTest, KeepsWhatItTookAndAnswersTheReportIdAndTheContact) {
  // Longest allowed values, nulls for the optional ones and 50 events are taken.
  Json fifty = Json{{"activities", Json::array()}};
  // Each event gets its own correlation id, "c-0" to "c-49". With identical events the check for
  // repeats could keep fewer than 50.
  for (int i = 0; i < 50; ++i)
    fifty["activities"].push_back(
        with(with(activity(), "reason", std::string(500, 'r')), "correlationId", "c-" + std::to_string(i)));
  EXPECT_EQ(post(kActivities, fifty, till).status, 200);
  EXPECT_EQ(inbox->activities.size(), 50u);
  // A till that lost the answer sends the batch again: taken, kept once.
  EXPECT_EQ(post(kActivities, fifty, till).status, 200);
  // The repeat is answered with 200 like the first time, so the till can stop resending, but the
  // count stays at 50.
  EXPECT_EQ(inbox->activities.size(), 50u);
  EXPECT_EQ(post(kIntents, batch("events", with(intent(), "provider", "tesvo"), 2), till).status, 200);
  // Both events carry the same correlation id and both are kept, unlike the activities sent twice
  // above.
  EXPECT_EQ(inbox->posIntentEvents.size(), 2u);

  Json full = report();
  full["displayedMessage"] = std::string(2000, 'm');
  // Null is accepted here, while the number 400 is refused in the cases above.
  full["errorCode"] = nullptr;
  // The client state has to be an object of texts: a plain text and an object with a number are
  // both refused above.
  full["clientState"] = Json{{"screen", "payment"}, {"basket", "b-1"}};
  full["salesPointId"] = "4827153";
  const Json first = bodyOf(post(kReports, full, till));
  const Json second = bodyOf(post(kReports, report(), user));
  // Guards the index access below, which would be undefined on an empty list.
  ASSERT_EQ(inbox->errorReports.size(), 2u);
  // The report is kept as it was sent, including the null and the optional members. Json compares
  // by content, so the order of the keys plays no part.
  EXPECT_EQ(inbox->errorReports[0].body, full);
  EXPECT_EQ(first["result"]["reportId"], inbox->errorReports[0].id.toStdString());
  // Each report needs an id of its own, since that is what the sender gets back to refer to it.
  EXPECT_NE(first["result"]["reportId"], second["result"]["reportId"]);

  // Changed after the endpoints were registered, so the answer must read the inbox at each request
  // and not a copy made at the start.
  inbox->contactPhone = QStringLiteral("0212 555 00 00");
  const Json contact = bodyOf(call("GET", kContact, till, {}));
  EXPECT_EQ(contact["result"]["contactPhone"], "0212 555 00 00");
  EXPECT_EQ(contact["result"]["whatsAppPhone"], inbox->whatsAppPhone.toStdString());
}

}  // namespace
}  // namespace oklavo::sim
