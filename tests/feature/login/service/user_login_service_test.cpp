/*
 * Runs PIN sign-in, token refresh and logout over HTTP against the simulated backend. The client
 * carries its bearer token as a default header, so a test changes the caller by swapping that
 * header. Outcomes take several forms: a success envelope, a refusal that still arrives as a
 * reply, an HttpFailure for 401 and 429, and a JsonReadError when the body cannot be read. The
 * simulated sessions are then asked directly which tokens still belong to a user.
 */
#include "core/service/user_login_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/service/user_logout_service.h"
#include "tests/support/async.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sim_sessions.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using sim::BackendServer;
using sim::ScriptedReply;
using sim::SimResponse;
using sim::SimSessions;
using testing::awaitTask;

constexpr auto kLoginWait = 5s;
// Has to be the id of a user the simulated backend knows, with 1234 as the PIN.
const QString kAyse = QStringLiteral("b3a9d2e1-6c4f-4a7b-8e2d-1f5c9a3b0001");

class UserLoginServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If listening fails, the fatal assertion ends the set-up and gtest skips the test body.
    ASSERT_TRUE(server.listen());
    sim::registerLoginEndpoints(server);
    client = std::make_shared<http::HttpClient>(server.baseUrl());
    // What the authorisation step would add: the till token, no user token yet.
    setBearer(SimSessions::of(server).issueTillToken(QStringLiteral("4827153")));
  }

  // Changes the shared client itself, so a service built earlier sends the new token with its next
  // request.
  void setBearer(const QString& token) {
    client->defaultHeaders().set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
  }

  UserLoginRequest request(const QString& pin) const {
    return UserLoginRequest{kAyse, pin, QStringLiteral("ExternalDevice"), QStringLiteral("serial-1")};
  }

  // Returns the HttpFailure the task ends in. If the task succeeds, the test is marked as failed
  // and nullopt comes back, so callers assert the optional before reading it. Other exceptions
  // pass through. The task is taken by value and moved on because a QCoro task cannot be copied.
  template <typename T>
  std::optional<http::HttpFailure> failureOf(QCoro::Task<T> task) {
    try {
      awaitTask(std::move(task), kLoginWait);
      ADD_FAILURE() << "expected an HTTP failure";
    } catch (const http::HttpFailure& failure) {
      return failure;
    }
    return std::nullopt;
  }

  // Declared before the client, so the fixture lets go of the client first.
  BackendServer server;
  std::shared_ptr<http::HttpClient> client;
};

TEST_F(UserLoginServiceTest, PinLoginSendsTheExactBodyAndReadsTheSession) {
  UserLoginService service(client);
  const ApiResult<UserData> reply = awaitTask(service.pinLogin(request(QStringLiteral("1234"))), kLoginWait);

  const auto sent = server.requestsTo(UserLoginService::kPinLoginPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, QStringLiteral("POST"));
  EXPECT_TRUE(sent[0].query.empty());
  // Compares bytes, which fixes the key order and compact form too. The service adds
  // haveRefreshToken itself; the request built here does not set it.
  EXPECT_EQ(sent[0].body, QByteArray(R"({"userId":"b3a9d2e1-6c4f-4a7b-8e2d-1f5c9a3b0001","pinCode":"1234",)"
                                     R"("clientType":"ExternalDevice","deviceSerial":"serial-1","haveRefreshToken":true})"));

  ASSERT_TRUE(reply.isSuccess());
  const UserData& data = *reply.result;
  ASSERT_TRUE(data.token && data.refreshToken);
  EXPECT_EQ(data.token->count(QLatin1Char('.')), 2);  // JWT-shaped
  EXPECT_NE(*data.token, *data.refreshToken);
  EXPECT_EQ(data.expiresIn, SimSessions::kUserTokenSeconds);
  ASSERT_TRUE(data.permissions.has_value());
  // The first user may write customers and suppliers, create products and
  // see the dashboard as well.
  EXPECT_EQ(data.permissions->size(), 12u);
  EXPECT_EQ(data.businessType, BusinessType::retail);
  EXPECT_EQ(data.salesPointType, LoginSalesPointType::standalone);
  ASSERT_TRUE(data.user && data.salesPoint);
  EXPECT_EQ(data.user->name, QStringLiteral("Ayşe Yılmaz"));
  EXPECT_EQ(data.salesPoint->number, QStringLiteral("4827153"));
  // Looks the token up on the server side, which ties it to the user who signed in and not just to
  // a plausible shape.
  EXPECT_EQ(SimSessions::of(server).userOfToken(*data.token), kAyse);
}

TEST_F(UserLoginServiceTest, RefusalsArriveAsRepliesOrFailures) {
  UserLoginService service(client);

  // A wrong PIN is an answer carrying the error code.
  const ApiResult<UserData> wrong = awaitTask(service.pinLogin(request(QStringLiteral("0000"))), kLoginWait);
  // This refusal does not throw, although its meta carries status 400; the 429 and 401 below do.
  EXPECT_FALSE(wrong.isSuccess());
  ASSERT_TRUE(wrong.meta);
  EXPECT_EQ(wrong.meta->errorCode, QStringLiteral("Error.IncorrectPinCode"));
  EXPECT_EQ(wrong.meta->statusCode, 400);

  // Further wrong PINs lock the user out: 429 with Retry-After, also for the right PIN.
  for (int i = 1; i < SimSessions::kMaxWrongPins; ++i) awaitTask(service.pinLogin(request(QStringLiteral("0000"))), kLoginWait);
  // The wrong PIN sent at the top counts towards the limit, so the loop starts at 1: with a limit
  // of 5 it would send four more. This request has the right PIN and is still refused.
  auto limited = failureOf(service.pinLogin(request(QStringLiteral("1234"))));
  ASSERT_TRUE(limited && limited->response());
  EXPECT_EQ(limited->statusCode(), 429);
  const auto retryAfter = limited->response()->headers.get(QStringLiteral("retry-after"));
  ASSERT_TRUE(retryAfter);
  // toInt() gives 0 for text that is not a number, so this also shows that the header holds whole
  // seconds.
  EXPECT_GT(retryAfter->toInt(), 0);
  EXPECT_LE(retryAfter->toInt(), SimSessions::kLockSeconds);

  // Without a till token the sign-in is unauthorised.
  setBearer(QStringLiteral("not-a-token"));
  auto unauthorised = failureOf(service.pinLogin(request(QStringLiteral("1234"))));
  ASSERT_TRUE(unauthorised);
  // The PIN is right and a lock would show as 429, so the 401 is due to the token.
  EXPECT_EQ(unauthorised->statusCode(), 401);
}

TEST_F(UserLoginServiceTest, RefreshRenewsOnceAndLogoutEndsTheSession) {
  UserLoginService service(client);
  // Copies the result out, because the reply it belongs to is a temporary that ends with this
  // statement.
  const UserData first = *awaitTask(service.pinLogin(request(QStringLiteral("1234"))), kLoginWait).result;

  const ApiResult<UserData> renewed = awaitTask(service.pinRefreshLogin({*first.refreshToken}), kLoginWait);
  // Takes the latest request and compares parsed JSON, so the refresh token has to be the only key
  // in the body.
  EXPECT_EQ(server.requestsTo(UserLoginService::kPinRefreshLoginPath).back().json,
            (Json{{"refreshToken", first.refreshToken->toStdString()}}));
  ASSERT_TRUE(renewed.isSuccess());
  ASSERT_TRUE(renewed.result->token && renewed.result->refreshToken);
  EXPECT_NE(*renewed.result->token, *first.token);
  // Renewing also ends the old user token at once, without waiting for it to expire.
  EXPECT_FALSE(SimSessions::of(server).userOfToken(*first.token));

  // A refresh token is used once.
  auto reused = failureOf(service.pinRefreshLogin({*first.refreshToken}));
  ASSERT_TRUE(reused);
  EXPECT_EQ(reused->statusCode(), 401);

  UserLogoutService logout(client);
  // Until now the header held the till token; logout ends the session of the bearer, so the
  // renewed user token has to go in first.
  setBearer(*renewed.result->token);
  const ApiResult<Json> out = awaitTask(logout.logoutApp(), kLoginWait);
  EXPECT_EQ(out.meta->statusCode, 200);
  const auto sent = server.requestsTo(UserLogoutService::kLogoutAppPath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].body.isEmpty());
  EXPECT_FALSE(SimSessions::of(server).userOfToken(*renewed.result->token));
  // The header still carries the token that was just ended, so a second logout is unauthorised.
  auto again = failureOf(logout.logoutApp());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->statusCode(), 401);
}

TEST_F(UserLoginServiceTest, RepliesWithoutAReadableEnvelopeFail) {
  UserLoginService service(client);
  // None of these replies is a refusal, so the error comes from reading the body and not from the
  // status. Text that is not JSON ends in the same JsonReadError as a wrong shape, so callers need
  // to catch one type. The last case has a sound envelope and fails only at the strict token field
  // inside it.
  const struct {
    const char* name;
    SimResponse reply;
  } cases[] = {
      {"no body", SimResponse::raw(200, {}, {})},
      {"not JSON", SimResponse::raw(200, "<html>", "text/html")},
      {"a list", SimResponse::json(200, Json::array())},
      {"token of the wrong kind", SimResponse::envelope({{"token", 5}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.script(UserLoginService::kPinLoginPath, ScriptedReply::respond(c.reply));
    EXPECT_THROW(awaitTask(service.pinLogin(request(QStringLiteral("1234"))), kLoginWait), JsonReadError);
  }
}

}  // namespace
}  // namespace oklavo
