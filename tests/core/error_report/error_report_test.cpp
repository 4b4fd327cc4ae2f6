// Error reports: what the recorder keeps of a shown message (and what it
// never keeps: secrets), what the extractor reads out of a failed call, the
// request the service builds, and its two calls against the simulated
// back-end.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/error_report/error_report_recorder.h"
#include "core/error_report/error_report_service.h"
#include "core/http/http_types.h"
#include "core/service/rest_client.h"
#include "testing/backend/diagnostics_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

QString stateOf(const ErrorReportContext& context, const QString& key) {
  for (const auto& [k, v] : context.clientState) {
    if (k == key) return v;
  }
  return QStringLiteral("<absent>");
}

class RecorderTest : public ::testing::Test {
 protected:
  testing::ManualClock clock;
  ErrorReportRecorder recorder{&clock};
};

TEST_F(RecorderTest, ContextTakesProvidersActionAndStateInOrder) {
  recorder.setScreenProvider([] { return std::optional<QString>(QStringLiteral(" PointOfSaleLoginRoute ")); });
  recorder.setCorrelationIdProvider([] { return std::optional<QString>(QStringLiteral("basket-corr")); });
  recorder.registerStateProvider(QStringLiteral("app"), [] { return Json{{"clientType", "POS"}, {"x", "1"}}; });
  recorder.registerStateProvider(QStringLiteral("broken"), []() -> Json { throw std::runtime_error("x"); });
  recorder.registerStateProvider(QStringLiteral("salesPoint"), [] { return Json{{"salesPointNumber", "4827153"}}; });
  recorder.beginAction(QStringLiteral("posLogin"), Json{{"salesPointId", "4827153"}, {"pinCode", "2468"}});

  const ErrorReportContext c = recorder.capture(QStringLiteral("  Şifre hatalı  "), QStringLiteral(" "),
                                                QStringLiteral(" Geçersiz "), std::nullopt,
                                                Json{{"x", "2"}, {"statusCode", 400}});
  EXPECT_EQ(c.displayedMessage, QStringLiteral("Şifre hatalı"));
  EXPECT_EQ(c.errorCode, std::nullopt);  // blank
  EXPECT_EQ(c.serverMessage, QStringLiteral("Geçersiz"));
  EXPECT_EQ(c.correlationId, QStringLiteral("basket-corr"));
  EXPECT_EQ(c.screen, QStringLiteral("PointOfSaleLoginRoute"));
  EXPECT_EQ(c.action, QStringLiteral("posLogin"));
  const ErrorReportRecorder::State expected = {{"clientType", "POS"},     {"x", "2"},          {"salesPointNumber", "4827153"},
                                               {"salesPointId", "4827153"}, {"statusCode", "400"}};
  EXPECT_EQ(c.clientState, expected);
  EXPECT_EQ(recorder.last(), c);

  // The sales point's provider goes at a failed till sign-in; an action two
  // minutes old no longer counts.
  recorder.unregisterStateProvider();
  clock.advance(121'000);
  const ErrorReportContext later = recorder.capture(QStringLiteral("m"), std::nullopt, std::nullopt,
                                                    QStringLiteral("own"), Json::object());
  EXPECT_EQ(later.correlationId, QStringLiteral("own"));
  EXPECT_EQ(later.action, std::nullopt);
  EXPECT_EQ(stateOf(later, QStringLiteral("salesPointNumber")), QStringLiteral("<absent>"));
  EXPECT_EQ(stateOf(later, QStringLiteral("salesPointId")), QStringLiteral("<absent>"));
  EXPECT_TRUE(recorder.beginSubAction());
  EXPECT_EQ(recorder.currentAction(), QStringLiteral("startSale"));
  recorder.endSubAction(true);
  EXPECT_EQ(recorder.currentAction(), std::nullopt);
}

TEST_F(RecorderTest, SubActionMarksTheRunningActionAndLeavesItRunning) {
  recorder.beginAction(QStringLiteral("payment"), Json{{"paymentType", "cash"}});
  EXPECT_FALSE(recorder.beginSubAction());
  EXPECT_EQ(stateOf(recorder.capture(QStringLiteral("a"), {}, {}, {}, Json::object()), QStringLiteral("subAction")),
            QStringLiteral("startSale"));
  recorder.endSubAction(false);
  const ErrorReportContext c = recorder.capture(QStringLiteral("b"), {}, {}, {}, Json::object());
  EXPECT_EQ(c.action, QStringLiteral("payment"));
  EXPECT_EQ(stateOf(c, QStringLiteral("subAction")), QStringLiteral("<absent>"));
  EXPECT_EQ(stateOf(c, QStringLiteral("paymentType")), QStringLiteral("cash"));
}

TEST(ErrorReportSanitize, DropsSensitiveKeysAndCutsKeysValuesAndCount) {
  Json state = Json::object();
  for (const char* key : {"userName", "user_name", "UserName", "cardNo", "authorization", "otpCode", "email",
                          "phoneNumber", "companyName", "pinCode", "password", "posToken", "apiSecret"}) {
    state[key] = "x";
  }
  state["blank"] = "  ";
  state["none"] = nullptr;
  state["salesPointNumber"] = "4827153";
  state["long"] = std::string(300, 'a');
  state[std::string(120, 'k')] = "cut key";
  // An emoji across the 256th unit is not split.
  state["emoji"] = std::string(255, 'b') + "\xF0\x9F\x98\x80";
  for (int i = 0; i < 60; ++i) state["k" + std::to_string(i)] = i;

  const ErrorReportRecorder::State out = ErrorReportRecorder::sanitize(state);
  ASSERT_EQ(out.size(), 50u);
  EXPECT_EQ(out[0], (std::pair<QString, QString>{"salesPointNumber", "4827153"}));
  EXPECT_EQ(out[1].second.size(), 256);
  EXPECT_EQ(out[2].first, QString(100, QLatin1Char('k')));
  EXPECT_EQ(out[3].first, QStringLiteral("emoji"));
  EXPECT_EQ(out[3].second.size(), 255);
  EXPECT_EQ(out[4], (std::pair<QString, QString>{"k0", "0"}));
  EXPECT_EQ(out.back(), (std::pair<QString, QString>{"k45", "45"}));
}

TEST(ErrorReportText, TruncateNeverSplitsASurrogatePair) {
  const QString emoji = QString::fromUtf8("ab\xF0\x9F\x98\x80");
  EXPECT_EQ(ErrorReportText::truncate(emoji, 3), QStringLiteral("ab"));
  EXPECT_EQ(ErrorReportText::truncate(emoji, 4), emoji);
  EXPECT_EQ(ErrorReportText::truncate(emoji, 0), QString());
  EXPECT_EQ(ErrorReportText::truncate(std::optional<QString>(), 3), std::nullopt);
}

TEST_F(RecorderTest, ContextForAMessageIsReusedForThirtySeconds) {
  const ErrorReportContext first = recorder.capture(QStringLiteral("Bağlantı yok"), {}, {}, {}, Json::object());
  clock.advance(25'000);
  EXPECT_EQ(recorder.contextForMessage(QStringLiteral(" Bağlantı yok "), false), first);
  clock.advance(6'000);
  EXPECT_EQ(recorder.contextForMessage(QStringLiteral("Bağlantı yok"), false), std::nullopt);
  const auto fresh = recorder.contextForMessage(QStringLiteral("Bağlantı yok"), true);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->capturedAt, clock.now());
  EXPECT_EQ(recorder.contextForMessage(QStringLiteral("  "), true), std::nullopt);

  // Restating: only a context captured since the given time.
  const QDateTime since = clock.now().addSecs(1);
  EXPECT_EQ(recorder.restateLast(QStringLiteral("Ödeme alınamadı"), since), std::nullopt);
  clock.advance(2'000);
  const ErrorReportContext recorded = recorder.restateLastOrRecord(QStringLiteral("Ödeme alınamadı"),
                                                                   QStringLiteral("declined"), since);
  EXPECT_EQ(recorded.serverMessage, QStringLiteral("declined"));
  clock.advance(1'000);
  const auto restated = recorder.restateLast(QStringLiteral("Tekrar deneyin"), since);
  ASSERT_TRUE(restated);
  EXPECT_EQ(restated->serverMessage, QStringLiteral("declined"));
  EXPECT_EQ(restated->displayedMessage, QStringLiteral("Tekrar deneyin"));
  EXPECT_EQ(restated->capturedAt, clock.now());
}

// Nothing secret reaches a context, whichever way it is handed in.
TEST_F(RecorderTest, SecretsNeverReachAContext) {
  const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl");
  const QStringList secrets = {jwt, QStringLiteral("2468"), QStringLiteral("S3cretPass"), QStringLiteral("10000000146"),
                               QStringLiteral("1234567890"), QStringLiteral("4543590000000006"),
                               QStringLiteral("A1B2C3")};
  recorder.registerStateProvider(QStringLiteral("app"), [&] {
    return Json{{"token", jwt.toStdString()}, {"pinCode", "2468"}, {"password", "S3cretPass"}};
  });
  recorder.beginAction(QStringLiteral("login"), Json{{"userPin", "2468"}, {"note", "pin=2468"}});
  const ErrorReportContext c = recorder.capture(
      QStringLiteral("Kimlik 10000000146 ile giriş yapılamadı"), QStringLiteral("Error.Bad"),
      QStringLiteral(R"(Bearer %1 {"password":"S3cretPass","taxNumber":"1234567890","cardNo":"4543590000000006",)"
                     R"("authorizationCode":"A1B2C3"})")
          .arg(jwt),
      std::nullopt,
      Json{{"detail", "kart 4543 5900 0000 0006 tckn=10000000146 vkn: 1234567890"},
           {"cardNumber", "4543590000000006"}, {"password", "S3cretPass"}});
  const QString all = QString::fromStdString(
      ErrorReportService::buildRequest(c, std::nullopt, std::nullopt, std::nullopt, QString()).toJson().dump());
  for (const QString& secret : secrets) EXPECT_FALSE(all.contains(secret)) << secret.toStdString() << " in " << all.toStdString();
  EXPECT_TRUE(all.contains(QStringLiteral("giriş yapılamadı"))) << all.toStdString();
}

http::HttpFailure failure(std::optional<int> status, QByteArray body, QString message = {},
                          QString requestCorrelation = {}, QString replyCorrelation = {}) {
  http::RequestOptions request;
  request.method = QStringLiteral("POST");
  request.path = QStringLiteral("/App/User/Login");
  if (!requestCorrelation.isEmpty()) request.headers.set(QStringLiteral("X-Correlation-Id"), requestCorrelation);
  std::optional<http::Response> response;
  if (status) {
    response.emplace();
    response->statusCode = status;
    response->body = std::move(body);
    if (!replyCorrelation.isEmpty()) response->headers.set(QStringLiteral("X-CORRELATION-ID"), replyCorrelation);
  }
  return http::HttpFailure(status ? http::FailureKind::BadResponse : http::FailureKind::ConnectionError, request,
                           response, std::move(message));
}

TEST(ErrorReportExtractorTest, ReadsCodeMessageAndCorrelationOfAFailedCall) {
  struct Case {
    const char* name;
    http::HttpFailure failure;
    ErrorReportDetails expected;
  };
  const Case cases[] = {
      {"meta with messages and a trace id",
       failure(500, R"({"meta":{"errorCode":" Error.Boom ","messages":[{"message":"Patladı"}]},"traceId":"t-1","message":"x"})",
               "m", "req-1", "rep-1"),
       {QStringLiteral("Error.Boom"), QStringLiteral("Patladı"), QStringLiteral("t-1"), 500}},
      {"top-level fields, correlation from the reply header",
       failure(429, R"({"errorCode":"Error.Rate","title":"Çok fazla"})", "m", "req-1", "rep-1"),
       {QStringLiteral("Error.Rate"), QStringLiteral("Çok fazla"), QStringLiteral("rep-1"), 429}},
      {"PascalCase is not read", failure(500, R"({"Meta":{"ErrorCode":"Error.X"}})", "own"),
       {std::nullopt, QStringLiteral("own"), std::nullopt, 500}},
      {"plain text body, untrimmed", failure(502, " Bad gateway ", "own", "req-2"),
       {std::nullopt, QStringLiteral(" Bad gateway "), QStringLiteral("req-2"), 502}},
      {"broken JSON is text", failure(500, "{oops", "own"),
       {std::nullopt, QStringLiteral("{oops"), std::nullopt, 500}},
      {"no answer", failure(std::nullopt, {}, "connection refused", " req-3 "),
       {std::nullopt, QStringLiteral("connection refused"), QStringLiteral("req-3"), std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ErrorReportDetails got = ErrorReportExtractor::fromHttpException(c.failure);
    EXPECT_EQ(got.errorCode, c.expected.errorCode);
    EXPECT_EQ(got.message, c.expected.message);
    EXPECT_EQ(got.correlationId, c.expected.correlationId);
    EXPECT_EQ(got.statusCode, c.expected.statusCode);
  }
}

TEST_F(RecorderTest, RecordingAFailedCallKeepsItsDetailsAndKind) {
  const ErrorReportContext c = recorder.captureError(
      failure(500, R"({"meta":{"errorCode":"Error.Boom"},"traceId":"t-9"})", "m"), QStringLiteral("Sunucu hatası"),
      Json{{"fallbackBranch", "apiResult.metaMissing"}});
  EXPECT_EQ(c.errorCode, QStringLiteral("Error.Boom"));
  EXPECT_EQ(c.correlationId, QStringLiteral("t-9"));
  EXPECT_EQ(stateOf(c, QStringLiteral("statusCode")), QStringLiteral("500"));
  EXPECT_EQ(stateOf(c, QStringLiteral("exceptionType")), http::failureKindName(http::FailureKind::BadResponse));
  EXPECT_EQ(stateOf(c, QStringLiteral("fallbackBranch")), QStringLiteral("apiResult.metaMissing"));
  EXPECT_NE(stateOf(c, QStringLiteral("errorType")), QStringLiteral("<absent>"));

  const ErrorReportContext plain = recorder.captureError(std::runtime_error("failed with Error.SaleNotFound here"),
                                                         QStringLiteral("Satış yok"), Json::object());
  EXPECT_EQ(plain.errorCode, QStringLiteral("Error.SaleNotFound"));
  EXPECT_EQ(plain.serverMessage, QStringLiteral("failed with Error.SaleNotFound here"));
}

TEST(ErrorReportRequestBuild, AppliesTheLimitsAndLeavesOutWhatIsAbsent) {
  ErrorReportContext c;
  c.displayedMessage = QString(2500, QLatin1Char('m'));
  c.correlationId = QString(150, QLatin1Char('c'));
  const Json bare = ErrorReportService::buildRequest(c, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("   "))
                        .toJson();
  EXPECT_EQ(bare["displayedMessage"].get<std::string>().size(), 2000u);
  EXPECT_EQ(bare["correlationId"].get<std::string>().size(), 100u);
  for (const char* key : {"errorCode", "screen", "action", "userNote", "clientState", "salesPointId"}) {
    EXPECT_FALSE(bare.contains(key)) << key;
  }
  const Json noted = ErrorReportService::buildRequest(c, QStringLiteral("1.0"), QStringLiteral("windows 10"),
                                                      QStringLiteral("4827153"), QString(1200, QLatin1Char('n')))
                         .toJson();
  EXPECT_EQ(noted["userNote"].get<std::string>().size(), 1000u);
  EXPECT_EQ(noted["salesPointId"], "4827153");
}

TEST(ErrorReportContactTest, DefaultsStandInForMissingOrBlankNumbers) {
  const ErrorReportContact defaults = ErrorReportContact::defaults();
  const ErrorReportContact read =
      ErrorReportContact::fromBody(Json{{"result", {{"contactPhone", " +90 212 555 00 11 "}, {"whatsAppPhone", "  "}}}});
  EXPECT_EQ(read.contactPhone, QStringLiteral("+90 212 555 00 11"));
  EXPECT_EQ(read.contactPhoneDigits(), QStringLiteral("902125550011"));
  EXPECT_EQ(read.whatsAppPhone, defaults.whatsAppPhone);
  EXPECT_EQ(ErrorReportContact::fromBody(Json{{"result", "x"}}), defaults);
}

// Against the simulated back-end over loopback.
class ErrorReportServiceTest : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    inbox = sim::registerDiagnosticsEndpoints(server);
    ErrorReportSalesPoint::forget();
  }
  void TearDown() override {
    ErrorReportSalesPoint::forget();
    SimSessionTest::TearDown();
  }
  std::shared_ptr<ErrorReportService> service(bool anonymous) {
    auto repository = std::make_shared<HttpErrorReportRepository>(Locator::instance().get<RestClient>());
    ErrorReportService::Providers providers;
    providers.anonymous = [anonymous] { return anonymous; };
    return std::make_shared<ErrorReportService>(repository, providers);
  }
  std::shared_ptr<sim::SimDiagnosticsInbox> inbox;
};

TEST_F(ErrorReportServiceTest, SignedOutTillReportsForItsRememberedSalesPoint) {
  const auto reports = service(true);
  EXPECT_FALSE(reports->canReport());
  ErrorReportSalesPoint::remember(QStringLiteral(" ") + server.data().salesPoint.number + QStringLiteral(" "));
  ASSERT_TRUE(reports->canReport());

  ErrorReportContext c;
  c.displayedMessage = QStringLiteral("Satış noktası şifresi hatalı");
  c.correlationId = QStringLiteral("corr-1");
  c.screen = QStringLiteral("PointOfSaleLoginRoute");
  c.action = QStringLiteral("posLogin");
  const std::optional<QString> id = awaitTask(reports->submit(c, QStringLiteral(" şifre doğruydu ")), 20s);
  ASSERT_EQ(inbox->errorReports.size(), 1u);
  EXPECT_EQ(id, inbox->errorReports[0].id);
  const Json& body = inbox->errorReports[0].body;
  EXPECT_EQ(body["salesPointId"], server.data().salesPoint.number.toStdString());
  EXPECT_EQ(body["userNote"], "şifre doğruydu");
  EXPECT_EQ(body["correlationId"], "corr-1");
  EXPECT_TRUE(body.contains("appVersion") && body.contains("deviceInfo"));

  // A sales point the back-end does not know is refused.
  ErrorReportSalesPoint::remember(QStringLiteral("9999999"));
  EXPECT_ANY_THROW(awaitTask(reports->submit(c, QString()), 20s));
  EXPECT_EQ(inbox->errorReports.size(), 1u);
}

TEST_F(ErrorReportServiceTest, SignedInReportCarriesNoSalesPointAndContactIsCached) {
  QString owner;
  storeIssuedTillAndUserTokens(owner);
  ErrorReportSalesPoint::remember(QStringLiteral("4827153"));
  const auto reports = service(false);
  ErrorReportContext c;
  c.displayedMessage = QStringLiteral("Bir hata oluştu.");
  awaitTask(reports->submit(c, QString()), 20s);
  ASSERT_EQ(inbox->errorReports.size(), 1u);
  EXPECT_FALSE(inbox->errorReports[0].body.contains("salesPointId"));

  inbox->contactPhone = QStringLiteral("0212 000 11 22");
  inbox->whatsAppPhone = QStringLiteral(" ");
  EXPECT_EQ(reports->cachedContact(), ErrorReportContact::defaults());
  const ErrorReportContact first = awaitTask(reports->loadContact(), 20s);
  EXPECT_EQ(first.contactPhone, QStringLiteral("0212 000 11 22"));
  EXPECT_EQ(first.whatsAppPhone, ErrorReportContact::defaults().whatsAppPhone);
  inbox->contactPhone = QStringLiteral("changed");
  EXPECT_EQ(awaitTask(reports->loadContact(), 20s), first);  // loaded once
}

TEST_F(ErrorReportServiceTest, ARefusedReportFailsAndAFailedContactLoadKeepsTheDefaults) {
  const auto reports = service(false);  // no tokens stored: the back-end refuses
  ErrorReportContext c;
  c.displayedMessage = QStringLiteral("x");
  EXPECT_ANY_THROW(awaitTask(reports->submit(c, QString()), 20s));
  EXPECT_EQ(awaitTask(reports->loadContact(), 20s), ErrorReportContact::defaults());
  // Not marked loaded: once signed in, the next call asks again.
  QString owner;
  storeIssuedTillAndUserTokens(owner);
  EXPECT_EQ(awaitTask(reports->loadContact(), 20s).contactPhone, inbox->contactPhone);
}

// Before and after the contact has loaded, the support line shown is the
// same: the back-end answers the numbers the till ships with.
TEST_F(ErrorReportServiceTest, TheLoadedContactIsTheSupportLineTheTillShowsBeforeLoading) {
  QString owner;
  storeIssuedTillAndUserTokens(owner);
  const auto reports = service(false);
  const ErrorReportContact before = reports->cachedContact();
  EXPECT_EQ(before, ErrorReportContact::defaults());
  EXPECT_EQ(awaitTask(reports->loadContact(), 20s), before);
  // It was the back-end's answer: a loaded contact is not asked for again.
  inbox->contactPhone = QStringLiteral("changed");
  EXPECT_EQ(awaitTask(reports->loadContact(), 20s), before);
}

}  // namespace
}  // namespace oklavo
