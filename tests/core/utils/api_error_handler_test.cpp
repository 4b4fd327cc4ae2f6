/*
 * Pins down which Turkish message a failure turns into and what is reported about it on the way.
 * Three table tests feed the handler an HTTP failure, an API result's meta or a plain exception,
 * and compare the returned text with the one passed to the report sink. The fallbackBranch value
 * in the report tells apart the branches that end in the same generic text. The sink is installed
 * through a static call and stays until replaced, so the tests take theirs out again at the end.
 * The last two tests cover a missing or throwing sink and the separate mapping for collection hub
 * errors.
 */
#include "core/utils/api_error_handler.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

#include "core/local_network/api_gateway_transport_exception.h"
#include "core/utils/error_report_sink.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

using http::FailureKind;
using http::HttpFailure;

// Expected when no more specific text applies. Table rows that expect it also name a fallback
// label, because several branches end in this same text.
const QString kGeneric = QStringLiteral("Bir hata oluştu. Lütfen tekrar deneyin.");
// Planted as the server's own message in envelopes and metas. The returned text must not contain
// it, while the report made for an API result has to carry it as serverMessage.
const QString kServerText = QStringLiteral("Sunucunun kendi iç metni: stack at Foo.Bar");

// One sink call, flattened so that both sink methods fit the same list. A "record" entry leaves
// errorType empty, and a "recordError" entry leaves the three optionals unset.
struct Recorded {
  QString kind;  // "record" or "recordError"
  QString message;
  std::optional<QString> errorCode;
  std::optional<QString> serverMessage;
  std::optional<QString> correlationId;
  QString errorType;
  Json state;
};

// Keeps the calls in arrival order, so a test can check both how many reports were made and what
// was in them.
class RecordingSink : public ErrorReportSink {
 public:
  std::vector<Recorded> calls;
  void record(const QString& message, const std::optional<QString>& errorCode,
              const std::optional<QString>& serverMessage, const std::optional<QString>& correlationId,
              const Json& state) override {
    // The values are placed by position, so they have to follow the field order of Recorded. The
    // empty braces stand for errorType.
    calls.push_back({QStringLiteral("record"), message, errorCode, serverMessage, correlationId, {}, state});
  }
  void recordError(const std::exception& error, const QString& message, const Json& state) override {
    // Stores the type name instead of the exception, so the entry holds no reference to an object
    // that may be gone once the call returns.
    calls.push_back({QStringLiteral("recordError"), message, {}, {}, {},
                     ErrorMessageConfig::errorTypeName(error), state});
  }
};

// Fails on both kinds of report, which lets a test show that an exception from the sink does not
// reach the caller who asked for a message.
class ThrowingSink : public ErrorReportSink {
 public:
  void record(const QString&, const std::optional<QString>&, const std::optional<QString>&,
              const std::optional<QString>&, const Json&) override {
    throw std::runtime_error("store full");
  }
  void recordError(const std::exception&, const QString&, const Json&) override {
    throw std::runtime_error("store full");
  }
};

// Gives each of its tests a fresh recording sink. The test keeps its own shared pointer to it, so
// the calls can be read while the handler reports into the same object.
class ApiErrorHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sink_ = std::make_shared<RecordingSink>();
    ErrorReportSink::install(sink_);
  }
  // Without this the sink would stay installed for tests that do not use the fixture.
  void TearDown() override { ErrorReportSink::install(nullptr); }

  // Needs at least one recorded call, as back() on an empty vector is undefined. The tests
  // therefore assert the number of calls before they use it.
  const Recorded& last() const { return sink_->calls.back(); }

  std::shared_ptr<RecordingSink> sink_;
};

// Looks up the expected text in the config instead of spelling it out. The code must be one the
// config knows, because the optional is dereferenced unchecked.
QString text(const char* code) { return *ErrorMessageConfig::getErrorCodeMessage(QString::fromUtf8(code)); }

// The envelope's meta as the real reader reads it.
std::optional<ApiMeta> readMeta(const Json& body) { return detail::readEnvelopeMeta(body); }

// Builds a failure of a fixed POST request. The inner exception is how a gateway error travels
// inside an HTTP failure, and the message can carry a gateway code as text.
HttpFailure failure(FailureKind kind, std::optional<int> status = std::nullopt, QByteArray body = {},
                    QString message = {}, std::shared_ptr<const std::exception> inner = {}) {
  http::RequestOptions request;
  request.method = QStringLiteral("POST");
  request.path = QStringLiteral("/App/SalesPoint/LoginWithSalesPointPinCode");
  std::optional<http::Response> response;
  // A response exists only when a status or a body is given. So failure(Cancel) means that no
  // reply came, while failure(BadResponse, 401) is a reply with an empty body, and the handler has
  // to tell the two apart.
  if (status || !body.isEmpty()) {
    response.emplace();
    response->statusCode = status;
    response->body = std::move(body);
  }
  return HttpFailure(kind, request, response, std::move(message), std::move(inner));
}

// Builds the body of a server reply with its meta block. A missing status or code is written as an
// explicit null, not left out: envelope(500, nullopt) gives "StatusCode":500 and "ErrorCode":null.
QByteArray envelope(std::optional<int> status, std::optional<const char*> code) {
  Json meta = Json::object();
  meta["StatusCode"] = status ? Json(*status) : Json(nullptr);
  meta["ErrorCode"] = code ? Json(*code) : Json(nullptr);
  // The message text is there to tempt the handler: were it to pass server messages through, the
  // check for kServerText in the test would fail.
  meta["Messages"] = Json::array({Json{{"Type", "Error"}, {"Message", kServerText.toStdString()}}});
  return QByteArray::fromStdString(Json{{"Meta", meta}, {"result", nullptr}}.dump());
}

// The rows fix the order of sources: a gateway code first, then a readable envelope, then the 401
// status, then the failure kind. Within an envelope the error code goes before the status.
TEST_F(ApiErrorHandlerTest, HttpFailurePrecedence) {
  using C = ApiGatewayErrorCode;
  const QString pin = QStringLiteral("PIN kodu hatalı. Kodu kontrol edip tekrar deneyin.");
  const QString unauthorized = QStringLiteral("Yetkisiz erişim. Lütfen tekrar giriş yapın.");
  const QString badResponse = QStringLiteral("Sunucudan hatalı yanıt alındı.");
  // Expected only if the gateway exception is flagged as uncertain, since the request may already
  // have been carried out and repeating it blindly could do it twice.
  const QString timeoutUncertain = QStringLiteral(
      "Ana cihaz zamanında yanıt vermedi. İşlem ana cihaza ulaşmış olabilir; tekrarlamadan önce "
      "listeyi kontrol edin.");
  const QString timeoutPlain =
      QStringLiteral("Ana cihaz zamanında yanıt vermedi. Lütfen birkaç saniye sonra tekrar deneyin.");
  // This error has a single wording, so the uncertain flag set in its row must not change the
  // text.
  const QString tooLarge = QStringLiteral(
      "İstek ana cihaza iletilemeyecek kadar büyük. Lütfen işlemi küçültüp tekrar deneyin.");
  const std::optional<QString> none;
  // A label of nullopt means that a specific text was found. Otherwise it names the fallback
  // branch that has to appear in the report.
  struct Case {
    const char* name;
    HttpFailure failure;
    QString message;
    std::optional<QString> label;
  };
  // Traced for status 401: an envelope with Error.IncorrectPinCode gives the PIN text, but the
  // same code beside a StatusCode written as the string "401" makes the envelope unreadable, which
  // leaves the unauthorized text. A JSON array is not taken as an envelope either, whereas a JSON
  // object without meta is, and ends in the generic text with apiResult.metaMissing.
  const std::vector<Case> cases = {
      {"gateway failure, outcome uncertain",
       failure(FailureKind::ConnectionError, std::nullopt, {}, QStringLiteral("api_gateway_upstream_timeout"),
               std::make_shared<ApiGatewayTransportException>(C::UpstreamTimeout, true)),
       timeoutUncertain, none},
      {"gateway failure",
       failure(FailureKind::ConnectionError, std::nullopt, {}, QStringLiteral("api_gateway_upstream_timeout"),
               std::make_shared<ApiGatewayTransportException>(C::UpstreamTimeout)),
       timeoutPlain, none},
      {"gateway failure without uncertain text",
       failure(FailureKind::ConnectionError, std::nullopt, {}, QStringLiteral("api_gateway_request_too_large"),
               std::make_shared<ApiGatewayTransportException>(C::RequestTooLarge, true)),
       tooLarge, none},
      {"gateway code wins over an envelope body",
       failure(FailureKind::BadResponse, 401, envelope(401, "Error.IncorrectPinCode"),
               QStringLiteral("api_gateway_upstream_timeout")),
       timeoutPlain, none},
      {"401 with an envelope: its error code", failure(FailureKind::BadResponse, 401, envelope(401, "Error.IncorrectPinCode")),
       pin, none},
      {"401 with a body that is not JSON", failure(FailureKind::BadResponse, 401, "<html>nope</html>"),
       unauthorized, none},
      {"401 with a JSON array body", failure(FailureKind::BadResponse, 401, "[\"Error.IncorrectPinCode\"]"),
       unauthorized, none},
      {"401 with an unreadable envelope",
       failure(FailureKind::BadResponse, 401, R"({"Meta":{"StatusCode":"401","ErrorCode":"Error.IncorrectPinCode"}})"),
       unauthorized, none},
      {"401 without body", failure(FailureKind::BadResponse, 401), unauthorized, none},
      {"500 without body: the failure kind, not the 500 text", failure(FailureKind::BadResponse, 500),
       badResponse, none},
      {"500 with an unreadable envelope", failure(FailureKind::BadResponse, 500, R"({"Meta":[1]})"),
       badResponse, none},
      {"envelope with an unknown code", failure(FailureKind::BadResponse, 500, envelope(500, "Error.Nope")),
       kGeneric, QStringLiteral("apiResult.unknownErrorCode")},
      {"envelope without code: status text", failure(FailureKind::BadResponse, 500, envelope(500, std::nullopt)),
       QStringLiteral("Sunucu hatası. Lütfen daha sonra tekrar deneyin."), none},
      {"JSON object without meta", failure(FailureKind::BadResponse, 503, R"({"title":"Service Unavailable"})"),
       kGeneric, QStringLiteral("apiResult.metaMissing")},
      {"no reply", failure(FailureKind::ConnectionTimeout),
       QStringLiteral("Bağlantı zaman aşımı. İnternet bağlantınızı kontrol edin."), none},
      {"cancelled", failure(FailureKind::Cancel), QStringLiteral("İşlem iptal edildi."), none},
      {"connection error without gateway code",
       failure(FailureKind::ConnectionError, std::nullopt, {}, QStringLiteral("Connection refused"),
               std::make_shared<std::runtime_error>("socket")),
       QStringLiteral("İnternet bağlantısı bulunamadı. Lütfen kontrol edin."), none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sink is shared by all rows, so it is emptied first to make the count below belong to
    // this row.
    sink_->calls.clear();
    const QString message = ApiErrorHandler::handleHttpErrorWithMetaReader(c.failure, readMeta);
    EXPECT_EQ(message, c.message);
    EXPECT_FALSE(message.contains(kServerText));
    // Exactly one report per failure: none would lose the error, two would count it twice. The
    // assertion also protects the last() calls that follow.
    ASSERT_EQ(sink_->calls.size(), 1u);
    EXPECT_EQ(last().kind, QStringLiteral("recordError"));
    // The report names the outer failure, also in rows where the gateway exception inside it
    // decided the text.
    EXPECT_EQ(last().errorType, QStringLiteral("HttpFailure"));
    EXPECT_EQ(last().message, c.message);
    // The key is present even without a fallback, with null as its value. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(last().state, (Json{{"fallbackBranch", c.label ? Json(c.label->toStdString()) : Json(nullptr)}}));
  }
}

// Covers results that carry an error in their meta: a known code wins, then a mapped status, then
// the generic text. No exception is involved, so the report arrives through record() with the
// server's details as separate arguments.
TEST_F(ApiErrorHandlerTest, EnvelopePrecedence) {
  const std::optional<QString> none;
  // Builds a meta with the given number of identical server messages; 0 gives an empty list, for
  // the case where the report has no server message.
  auto meta = [](std::optional<int> status, std::optional<QString> code, int messages = 1) {
    ApiMeta m;
    m.statusCode = status;
    m.errorCode = std::move(code);
    std::vector<ApiMessage> list;
    for (int i = 0; i < messages; ++i) list.push_back({QStringLiteral("Error"), kServerText});
    m.messages = std::move(list);
    return m;
  };
  struct Case {
    const char* name;
    std::optional<ApiMeta> meta;
    QString message;
    std::optional<QString> label;
  };
  // An empty code counts as no code, so 404 supplies the text. A code that is present but unknown
  // does not fall back to the status: 400 with Error.NoSuchCode gives the generic text. Codes are
  // not trimmed, so a trailing blank makes a known one unknown.
  const std::vector<Case> cases = {
      {"no meta", std::nullopt, kGeneric, QStringLiteral("apiResult.metaMissing")},
      {"error code wins over status", meta(400, QStringLiteral("Error.BasketNotFound")),
       text("Error.BasketNotFound"), none},
      {"empty error code: status text", meta(404, QString()),
       QStringLiteral("Aradığınız kayıt bulunamadı. Kayıt silinmiş olabilir, lütfen listeyi yenileyip tekrar deneyin."),
       none},
      {"403 status", meta(403, std::nullopt), QStringLiteral("Bu işlem için yetkiniz bulunmuyor."), none},
      {"unknown code", meta(400, QStringLiteral("Error.NoSuchCode")), kGeneric,
       QStringLiteral("apiResult.unknownErrorCode")},
      {"code with a blank is not a key", meta(400, QStringLiteral("Error.BasketNotFound ")), kGeneric,
       QStringLiteral("apiResult.unknownErrorCode")},
      {"status 200 without result", meta(200, std::nullopt), kGeneric, QStringLiteral("apiResult.unmappedStatusCode")},
      {"status 409", meta(409, std::nullopt), kGeneric, QStringLiteral("apiResult.unmappedStatusCode")},
      {"status 418", meta(418, std::nullopt), kGeneric, QStringLiteral("apiResult.unmappedStatusCode")},
      {"no status", meta(std::nullopt, std::nullopt, 0), kGeneric, QStringLiteral("apiResult.unmappedStatusCode")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink_->calls.clear();
    // Only the meta is filled in, as the message has to come from there; int is an arbitrary
    // payload type.
    ApiResult<int> result;
    result.meta = c.meta;
    const QString message = ApiErrorHandler::getErrorMessage(result);
    EXPECT_EQ(message, c.message);
    EXPECT_FALSE(message.contains(kServerText));
    ASSERT_EQ(sink_->calls.size(), 1u);
    const Recorded& r = last();
    EXPECT_EQ(r.kind, QStringLiteral("record"));
    EXPECT_EQ(r.message, c.message);
    // The code is reported as received, even if it did not lead to a text. For Error.NoSuchCode
    // the user sees the generic message while the report still holds the code, and an empty code
    // stays an empty string instead of turning into nullopt.
    EXPECT_EQ(r.errorCode, c.meta ? c.meta->errorCode : std::nullopt);
    EXPECT_EQ(r.serverMessage, c.meta && !c.meta->messages.empty() ? std::optional<QString>(kServerText) : none);
    EXPECT_EQ(r.correlationId, none);
    const Json status = c.meta && c.meta->statusCode ? Json(*c.meta->statusCode) : Json(nullptr);
    const Json label = c.label ? Json(c.label->toStdString()) : Json(nullptr);
    // Comparing the printed form is stricter than comparing values: 400 and 400.0 are equal as
    // JSON numbers but print differently.
    EXPECT_EQ(r.state.dump(), (Json{{"statusCode", status}, {"fallbackBranch", label}}).dump());
  }
}

// Covers exceptions of any type, where the handler has to judge by the type or by the text of
// what(). Three different branches end in the caller's fallback here, and the label is what
// separates them.
TEST_F(ApiErrorHandlerTest, AnyErrorPrecedence) {
  const ErrorMessageConfig::TextProducer fallback = [](const AppLocalizations& l10n) {
    return l10n.errorGeneric();
  };
  const std::optional<QString> none;
  struct Case {
    const char* name;
    // Held by pointer because a std::exception stored by value would be sliced, losing both the
    // text and the type that the handler looks at.
    std::shared_ptr<const std::exception> error;
    QString message;
    std::optional<QString> label;
  };
  // A code is found inside a longer text: "Hub: SalesPoint.Error.SalesPointNotFound" gives the
  // text of Error.SalesPointNotFound. The HTTP failure row expects the uncertain wording, so the
  // flag of its inner gateway exception has to survive this path too.
  const std::vector<Case> cases = {
      {"permission", std::make_shared<std::runtime_error>("403: required permissions missing"),
       QStringLiteral("Bu işlem için yetkiniz bulunmuyor."), none},
      {"code in text", std::make_shared<std::runtime_error>("Hub: SalesPoint.Error.SalesPointNotFound"),
       text("Error.SalesPointNotFound"), none},
      {"unknown code", std::make_shared<std::runtime_error>("Error.NoSuchCode"), kGeneric,
       QStringLiteral("userFriendly.unknownErrorCode")},
      {"technical words use the same fallback", std::make_shared<std::runtime_error>("bad type cast"), kGeneric,
       QStringLiteral("userFriendly.technicalError")},
      {"plain", std::make_shared<std::runtime_error>("something odd"), kGeneric, QStringLiteral("userFriendly.fallback")},
      {"empty what()", std::make_shared<std::runtime_error>(""), kGeneric, QStringLiteral("userFriendly.fallback")},
      {"gateway failure",
       std::make_shared<ApiGatewayTransportException>(ApiGatewayErrorCode::GatewayUnavailable, true),
       QStringLiteral("Ana cihaz bağlantısı işlem sırasında koptu. İşlem ana cihaza ulaşmış olabilir; "
                      "tekrarlamadan önce listeyi kontrol edin."),
       none},
      {"HTTP failure by its text form",
       std::make_shared<HttpFailure>(failure(
           FailureKind::ConnectionError, std::nullopt, {}, QStringLiteral("api_gateway_upstream_timeout"),
           std::make_shared<ApiGatewayTransportException>(ApiGatewayErrorCode::UpstreamTimeout, true))),
       QStringLiteral("Ana cihaz zamanında yanıt vermedi. İşlem ana cihaza ulaşmış olabilir; "
                      "tekrarlamadan önce listeyi kontrol edin."),
       none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink_->calls.clear();
    EXPECT_EQ(ApiErrorHandler::handleError(*c.error, fallback), c.message);
    ASSERT_EQ(sink_->calls.size(), 1u);
    EXPECT_EQ(last().kind, QStringLiteral("recordError"));
    // The row's error is named through its base reference, so the expected name follows the real
    // type of the object and not std::exception.
    EXPECT_EQ(last().errorType, ErrorMessageConfig::errorTypeName(*c.error));
    EXPECT_EQ(last().state, (Json{{"fallbackBranch", c.label ? Json(c.label->toStdString()) : Json(nullptr)}}));
  }
  // The caller's fallback text is used as it is.
  const ErrorMessageConfig::TextProducer own = [](const AppLocalizations&) {
    return QStringLiteral("Müşteriler yüklenirken bir hata oluştu. Lütfen tekrar deneyin.");
  };
  // "x" contains no code, permission or technical word, so the text has to come from the caller's
  // producer.
  EXPECT_EQ(ApiErrorHandler::handleError(std::runtime_error("x"), own), own(AppLocalizationsProvider::current()));
}

// Stands outside the fixture because it controls the sink itself. Reporting is a side effect, and
// the user must get the same message whether it works or not.
TEST(ApiErrorHandlerSink, MissingOrFailingSinkDoesNotChangeTheMessage) {
  const ErrorMessageConfig::TextProducer fallback = [](const AppLocalizations& l10n) {
    return l10n.errorGeneric();
  };
  ApiMeta meta;
  meta.errorCode = QStringLiteral("Error.BasketNotFound");
  // The first round runs with no sink at all, the second with one that throws. Both go through the
  // three entry points of the handler.
  for (bool throwing : {false, true}) {
    ErrorReportSink::install(throwing ? std::make_shared<ThrowingSink>() : nullptr);
    EXPECT_EQ(ApiErrorHandler::getErrorMessage(meta), text("Error.BasketNotFound"));
    EXPECT_EQ(ApiErrorHandler::handleError(std::runtime_error("Error.BasketNotFound"), fallback),
              text("Error.BasketNotFound"));
    EXPECT_EQ(ApiErrorHandler::handleHttpErrorWithMetaReader(failure(FailureKind::Cancel), readMeta),
              QStringLiteral("İşlem iptal edildi."));
  }
  // Removes the throwing sink, which would otherwise stay in place for the tests that run
  // afterwards.
  ErrorReportSink::install(nullptr);
}

// Hub errors are matched by a piece of their text, with the device checked first. The match is
// case-sensitive, so the lower-case spelling ends in the general text, as an empty error does.
TEST(CollectionHubError, DeviceThenSalesPointThenGeneric) {
  // The first row contains both names and expects the device text, which is what fixes the order.
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("Error.NotFoundConnectedDevice / Error.SalesPointNotFound"),
       QStringLiteral("POS cihazı bağlı değil. Lütfen POS cihazını açıp bağlayın.")},
      {QStringLiteral("HubException: SalesPointNotFound"), QStringLiteral("Satış noktası bulunamadı.")},
      {QStringLiteral("notfoundconnecteddevice"), QStringLiteral("Tahsilat başlatılamadı.")},
      {QString(), QStringLiteral("Tahsilat başlatılamadı.")},
  };
  for (const auto& [error, message] : cases) {
    EXPECT_EQ(getCollectionHubErrorMessage(error), message) << error.toStdString();
  }
  // The overload for exceptions has to apply the same search to the text of what().
  EXPECT_EQ(getCollectionHubErrorMessage(std::runtime_error("x NotFoundConnectedDevice")),
            QStringLiteral("POS cihazı bağlı değil. Lütfen POS cihazını açıp bağlayın."));
}

}  // namespace
}  // namespace oklavo
