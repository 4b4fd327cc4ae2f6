/*
 * Signs in by PIN through the real login cubit and user login service against a simulated server,
 * then checks the published state and what was stored. A request travels from the cubit through
 * the world's client to the server, and the result lands in the token cache, the permissions, the
 * sales point module and the recorded reports. Tests that need a certain reply script it just
 * before signing in; otherwise the simulator answers by its own rules. The cubit's time comes from
 * a manual clock, so token expiry and rate-limit timers stand still until a test advances it.
 */
#include "feature/login/cubit/login_cubit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/cache/token_cache.h"
#include "core/config/error_message_config.h"
#include "core/permission/permission_cubit.h"
#include "core/permission/sales_point_module_cubit.h"
#include "core/utils/clock.h"
#include "core/utils/method_channel.h"
#include "core/service/login_serial_source.h"
#include "core/service/user_login_service.h"
#include "l10n/app_localizations.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sign_in_world.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/texts.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using sim::ScriptedReply;
using sim::SimResponse;
using testing::awaitTask;

// The longest a test waits for a sign-in, so a call that hangs ends as a failure instead of
// blocking the run.
constexpr auto kWait = 5s;
// Used both as the id of the picked user and as the user id given to the login call; the success
// test finds it again in the stored user and in the report.
const QString kAyseId = QStringLiteral("b3a9d2e1-6c4f-4a7b-8e2d-1f5c9a3b0001");

class FakeSerial : public LoginSerialSource {
 public:
  QString serial = QStringLiteral("DEV-1");
  bool fail = false;
  QCoro::Task<QString> getLoginSerial() override {
    // Thrown inside the coroutine, so the exception reaches the caller when it awaits the task,
    // not at the call itself.
    if (fail) throw PlatformException(QStringLiteral("UNAVAILABLE"), QStringLiteral("no device info"));
    co_return serial;
  }
};

using testing::l10n;

class LoginCubitTest : public ::testing::Test {
 protected:
  // The till token is issued by the simulator and stored first, since a sign-in is sent with it.
  // The cubit comes last because it takes the permission and module holders made here.
  void SetUp() override {
    tillToken = sim::SimSessions::of(world.server).issueTillToken(QStringLiteral("4827153"));
    ASSERT_TRUE(awaitTask(world.tokens->setPosToken(tillToken)));
    permissions = std::make_shared<PermissionCubit>(world.tokens);
    module = std::make_shared<SalesPointModuleCubit>(world.tokens);
    cubit = makeCubit();
  }

  // The serial source is shared with the fixture, so a test can make it fail after the cubit
  // exists. The callback notes the number and name it is given in `seeded`, and the manual clock
  // fills both time arguments.
  std::unique_ptr<LoginCubit> makeCubit() {
    return std::make_unique<LoginCubit>(LoginCubit::Dependencies{
        std::make_shared<UserLoginService>(world.client), world.tokens, serial, permissions, module,
        [this](const QString& number, const QString& name) { seeded = {number, name}; }, ClientType::ExternalDevice,
        reports.hooks(), &clock, &clock});
  }

  // An earlier user session that every sign-in clears first.
  void storeOldSession() {
    // Fills the user token, refresh token, user info and permissions with recognisable old values.
    // When they are missing afterwards, the sign-in must have cleared them; an empty cache would
    // prove nothing.
    ASSERT_TRUE(awaitTask(world.tokens->setUserToken(QStringLiteral("old-user-token"))));
    ASSERT_TRUE(awaitTask(world.tokens->setRefreshToken(QStringLiteral("old-refresh"))));
    ASSERT_TRUE(awaitTask(world.tokens->setUserInfo(UserInfo{QStringLiteral("old"), QStringLiteral("Eski")})));
    permissions->setPermissions(std::vector<QString>{QStringLiteral("SalesModule.Transaction.Sales")});
  }

  // Covers the whole user session and also the opposite rule: the till token must survive, because
  // the next sign-in needs it.
  void expectNoUserSession() {
    EXPECT_FALSE(world.tokens->userToken());
    EXPECT_FALSE(world.tokens->refreshToken());
    EXPECT_FALSE(world.tokens->userInfo());
    EXPECT_FALSE(world.tokens->getLoginResponse());
    EXPECT_FALSE(world.tokens->tokenExpiresAt());
    EXPECT_FALSE(permissions->state().loaded());
    EXPECT_EQ(world.tokens->posToken(), tillToken);
  }

  // Runs one attempt to its end. Passing no user leaves the cubit with just the user in the reply,
  // while the user id sent along stays the same.
  void login(const QString& pin, std::optional<SalesPointUser> user = ayse()) {
    awaitTask(cubit->loginWithPinCode(pin, user, kAyseId), kWait);
  }

  static SalesPointUser ayse() {
    return SalesPointUser{kAyseId, QStringLiteral("Ayşe Y."), std::nullopt,
                          FileAsset{QStringLiteral("https://img.test/ayse.png"), std::nullopt}};
  }

  // Declared first and so destroyed last: the cubit holds the clock's address and must go before
  // it.
  testing::ManualClock clock;
  testing::SignInWorld world;
  testing::RecordedReports reports;
  std::shared_ptr<FakeSerial> serial = std::make_shared<FakeSerial>();
  std::shared_ptr<PermissionCubit> permissions;
  std::shared_ptr<SalesPointModuleCubit> module;
  std::unique_ptr<LoginCubit> cubit;
  // Stays empty until the cubit calls the callback, so a sign-in that skips it is noticed.
  std::optional<std::pair<QString, QString>> seeded;
  QString tillToken;
};

TEST_F(LoginCubitTest, SuccessStoresTheSessionAndKeepsTheTillToken) {
  storeOldSession();
  login(QStringLiteral("1234"));

  // Stops the test on another state, because userData is dereferenced below.
  ASSERT_EQ(cubit->state().kind, LoginState::Kind::loaded) << cubit->state().toString().toStdString();
  const auto sent = world.server.requestsTo(UserLoginService::kPinLoginPath);
  ASSERT_EQ(sent.size(), 1u);
  // The request has to carry the till's token even though an old user token was in the cache when
  // the attempt began.
  EXPECT_EQ(sent[0].header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + tillToken);
  EXPECT_EQ(sent[0].json->at("deviceSerial"), "DEV-1");
  EXPECT_EQ(sent[0].json->at("clientType"), "ExternalDevice");

  const UserData& data = *cubit->state().userData;
  EXPECT_EQ(world.tokens->userToken(), data.token);
  EXPECT_EQ(world.tokens->refreshToken(), data.refreshToken);
  EXPECT_EQ(world.tokens->posToken(), tillToken);
  const auto expiry = world.tokens->tokenExpiresAt();
  ASSERT_TRUE(expiry);
  // Exact equality is possible because the manual clock was not advanced between the reply and
  // this check.
  EXPECT_EQ(*expiry, clock.now().addSecs(sim::SimSessions::kUserTokenSeconds));
  // The picked user, not the reply's user, becomes the stored user.
  EXPECT_EQ(world.tokens->userInfo(), (UserInfo{kAyseId, QStringLiteral("Ayşe Y."), std::nullopt,
                                                QStringLiteral("https://img.test/ayse.png")}));
  EXPECT_TRUE(world.tokens->getLoginResponse());
  EXPECT_EQ(world.tokens->salesPointType(), SalesPointType::standalone);
  EXPECT_TRUE(permissions->has(QStringLiteral("AccountingModule.Customer.ReadCustomer")));
  EXPECT_EQ(module->state().businessType, BusinessType::retail);
  EXPECT_EQ(seeded, (std::pair{QStringLiteral("4827153"), QStringLiteral("Oklavo Demo Market")}));

  ASSERT_EQ(reports.begun.size(), 1u);
  EXPECT_EQ(reports.begun[0].first, QStringLiteral("login"));
  // The whole context is compared, so an extra entry, such as the PIN, would fail the test.
  EXPECT_EQ(reports.begun[0].second, (Json{{"userId", kAyseId.toStdString()}, {"clientType", "ExternalDevice"}}));
  EXPECT_EQ(reports.ended, 1);
  EXPECT_TRUE(reports.records.empty());
}

// Signs in without a picked user, so the stored user has to come from the reply. The same cubit
// and cache serve each case in turn.
TEST_F(LoginCubitTest, ReplyShapesDecideWhatIsStored) {
  const Json base = {{"token", "t-1"},
                     {"refreshToken", "r-1"},
                     {"expiresIn", 60},
                     {"permissions", Json::array({"SalesModule.Transaction.Sales"})},
                     {"user", {{"id", "u-9"}, {"name", "Yanıttaki"}, {"imageUrl", nullptr}}}};
  struct Case {
    const char* name;
    Json result;
    bool withUser;
    LoginState::Kind kind;
    bool token, expiry, refresh;
    std::optional<UserInfo> info;
  };
  // Each variant changes a single field of the base reply, so a different result can be traced to
  // that field.
  Json noExpiry = base;
  noExpiry.erase("expiresIn");
  Json noToken = base;
  noToken.erase("token");
  Json emptyRights = base;
  emptyRights["permissions"] = Json::array();
  const UserInfo fromReply{QStringLiteral("u-9"), QStringLiteral("Yanıttaki"), std::nullopt, std::nullopt};
  // Each missing field must end up absent in the cache, not left over. "no expiry" follows "full",
  // which stored an expiry, and "no token" starts with the old user token in place, so both show
  // that earlier values are cleared.
  const Case cases[] = {
      {"full", base, false, LoginState::Kind::loaded, true, true, true, fromReply},
      {"no expiry", noExpiry, false, LoginState::Kind::loaded, true, false, true, fromReply},
      {"no token", noToken, false, LoginState::Kind::loaded, false, false, true, fromReply},
      {"empty rights", emptyRights, false, LoginState::Kind::loaded, true, true, true, fromReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storeOldSession();
    // One reply is scripted for each sign-in, right before it, so each case gets its own.
    world.server.script(UserLoginService::kPinLoginPath, ScriptedReply::respond(SimResponse::envelope(c.result)));
    login(QStringLiteral("1234"), std::nullopt);
    EXPECT_EQ(cubit->state().kind, c.kind);
    EXPECT_EQ(world.tokens->userToken().has_value(), c.token);
    EXPECT_EQ(world.tokens->tokenExpiresAt().has_value(), c.expiry);
    EXPECT_EQ(world.tokens->refreshToken().has_value(), c.refresh);
    EXPECT_EQ(world.tokens->userInfo(), c.info);
    // Holds for the empty list too: no rights at all is a valid answer, while a null or absent
    // list is refused in the failure test below.
    EXPECT_TRUE(permissions->state().loaded());
  }
}

// The message depends first on an error code the app knows, which wins even with status 401; an
// unknown or missing code gives the generic text. A successful reply without a usable permission
// list has a text of its own.
TEST_F(LoginCubitTest, FailuresPublishTheirTextAndStoreNothing) {
  // Dereferenced directly, so this code must have an entry in the message table.
  const QString incorrectPin = *ErrorMessageConfig::getErrorCodeMessage(QStringLiteral("Error.IncorrectPinCode"));
  Json noRights = {{"token", "t-1"}, {"permissions", nullptr}};
  Json textRights = {{"token", "t-1"}, {"permissions", "all"}};
  const struct {
    const char* name;
    std::optional<SimResponse> reply;  // none: the sim's own answer to a wrong PIN
    QString message;
  } cases[] = {
      {"wrong PIN", std::nullopt, incorrectPin},
      {"permissions null", SimResponse::envelope(noRights), l10n().loginPermissionsMissing()},
      {"permissions not a list", SimResponse::envelope(textRights), l10n().loginPermissionsMissing()},
      {"permissions absent", SimResponse::envelope({{"token", "t-1"}}), l10n().loginPermissionsMissing()},
      {"unknown code", SimResponse::refusal(QStringLiteral("Error.NoSuchThing"), 400, QStringLiteral("x")),
       l10n().loginErrorGeneric()},
      {"401 with a known code", SimResponse::refusal(QStringLiteral("Error.IncorrectPinCode"), 401, {}), incorrectPin},
      {"500 without a code", SimResponse::refusal({}, 500, QStringLiteral("boom")), l10n().loginErrorGeneric()},
      {"token of the wrong kind", SimResponse::envelope({{"token", 42}}), l10n().loginErrorGeneric()},
      {"not JSON", SimResponse::raw(200, "<html/>", "text/html"), l10n().loginErrorGeneric()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restored for each case, so the check at the end of the loop shows that this very attempt
    // left no session, old or new.
    storeOldSession();
    // Without a scripted reply the request reaches the simulator's own PIN check, which refuses
    // 0000.
    if (c.reply) world.server.script(UserLoginService::kPinLoginPath, ScriptedReply::respond(*c.reply));
    login(QStringLiteral("0000"));
    EXPECT_EQ(cubit->state(), LoginState::error(c.message));
    expectNoUserSession();
  }
  // Each begun action must also be ended when it fails: nine cases, nine ends.
  EXPECT_EQ(reports.ended, int(std::size(cases)));

  // The state stays usable: the right PIN signs in afterwards.
  login(QStringLiteral("1234"));
  EXPECT_EQ(cubit->state().kind, LoginState::Kind::loaded);
}

// A receive timeout is produced by moving the clock and a connection error by an address where
// nothing listens. Both take their text from the transport failure table.
TEST_F(LoginCubitTest, TransportFailuresShowTheirKindsText) {
  {
    // The reply is held, so only the client's receive limit ends the call.
    const DefaultTimeOverride time(clock, clock);
    // Only the last limit, 200 ms, is meant to run out; the wait below recognises it by that
    // value.
    world.client->setTimeouts(2s, 2s, 200ms);
    world.server.script(UserLoginService::kPinLoginPath, ScriptedReply::held());
    // Started without the login() helper, which would wait for the end, because the clock has to
    // be moved while the request is open.
    auto slow = cubit->loginWithPinCode(QStringLiteral("1234"), ayse(), kAyseId);
    // Both conditions are needed: the server holds the request and the 200 ms timer is the next
    // one due. Advancing the clock earlier would use up time before the limit starts to run.
    ASSERT_TRUE(testing::waitUntil([&] {
      return world.server.heldCount(UserLoginService::kPinLoginPath) == 1 && clock.nextDueIn() == 200;
    }, kWait));
    clock.advance(200ms);
    // Finished inside the block, while the time override is still in force.
    awaitTask(std::move(slow), kWait);
  }
  EXPECT_EQ(cubit->state(),
            LoginState::error(*ErrorMessageConfig::getTransportFailureMessage(QStringLiteral("receiveTimeout"))));
  expectNoUserSession();
  ASSERT_FALSE(reports.records.empty());
  // The report names the kind of failure, the same key that picks the text shown to the user.
  EXPECT_EQ(reports.records.back().state["exceptionType"], "receiveTimeout");

  // Nothing listening: a connection failure.
  world.client->setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
  login(QStringLiteral("1234"));
  EXPECT_EQ(cubit->state(),
            LoginState::error(*ErrorMessageConfig::getTransportFailureMessage(QStringLiteral("connectionError"))));
}

TEST_F(LoginCubitTest, RateLimitReadsRetryAfterAndLiftsItself) {
  // Only a positive whole number counts as a waiting time. "30" gives 30 seconds; zero, a negative
  // number, a word and a missing header still give the rate-limited state, but without seconds.
  const struct {
    const char* header;
    std::optional<qint64> seconds;
  } cases[] = {{"30", 30}, {"0", std::nullopt}, {"-5", std::nullopt}, {"soon", std::nullopt}, {nullptr, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header ? c.header : "no header");
    SimResponse reply = SimResponse::refusal({}, 429, QStringLiteral("yavaş"));
    if (c.header) reply.withHeader("Retry-After", c.header);
    world.server.script(UserLoginService::kPinLoginPath, ScriptedReply::respond(reply));
    login(QStringLiteral("1234"));
    EXPECT_EQ(cubit->state(), LoginState::rateLimited(c.seconds));
    // A timer runs exactly when a waiting time is known. The second case also shows that the 30
    // second timer of the first one is cancelled by a new attempt.
    EXPECT_EQ(cubit->rateLimitTimerActive(), c.seconds.has_value());
    if (c.seconds) {
      // Nothing has advanced the clock since the timer was set, so the full time is left: 30 *
      // 1000 = 30000 ms.
      EXPECT_EQ(clock.nextDueIn(), *c.seconds * 1000);
    }
    expectNoUserSession();
    EXPECT_EQ(reports.records.back().state["statusCode"], 429);
  }

  // A new attempt cancels the pending timer; `reset` returns to initial.
  world.server.script(UserLoginService::kPinLoginPath,
                      ScriptedReply::respond(SimResponse::refusal({}, 429, {}).withHeader("Retry-After", "1")));
  login(QStringLiteral("1234"));
  ASSERT_TRUE(cubit->rateLimitTimerActive());
  EXPECT_EQ(clock.pendingTimers(), 1) << "the earlier 30 s timer must be gone";
  // The header asked for 1 second. After 999 ms the state still holds, and the last millisecond
  // lifts it without a call from outside.
  clock.advance(999ms);
  EXPECT_EQ(cubit->state().kind, LoginState::Kind::rateLimited);
  clock.advance(1ms);
  EXPECT_EQ(cubit->state(), LoginState::initial());
  EXPECT_FALSE(cubit->rateLimitTimerActive());

  // The sim's own lock-out after repeated wrong PINs arrives the same way.
  for (int i = 0; i < sim::SimSessions::kMaxWrongPins; ++i) login(QStringLiteral("0000"));
  // Even the right PIN is refused now, because the simulator has counted its limit of wrong ones.
  login(QStringLiteral("1234"));
  ASSERT_EQ(cubit->state().kind, LoginState::Kind::rateLimited);
  // Checked for presence alone, since the waiting time is chosen by the simulator and not by this
  // test.
  EXPECT_TRUE(cubit->state().retryAfterSeconds);
  login(QStringLiteral("1234"));  // still locked; the new attempt replaced the timer
  // Called with a timer still pending, so it has to cancel that timer as well as change the state.
  cubit->reset();
  EXPECT_FALSE(cubit->rateLimitTimerActive());
  EXPECT_EQ(cubit->state(), LoginState::initial());
}

// The serial is part of the request, so failing to read it ends the attempt before anything is
// sent. The old user session is gone all the same, and the action is still reported as ended.
TEST_F(LoginCubitTest, UnreadableDeviceInfoSendsNothing) {
  storeOldSession();
  serial->fail = true;
  login(QStringLiteral("1234"));
  EXPECT_EQ(cubit->state(), LoginState::error(l10n().loginDeviceInfoUnavailable()));
  EXPECT_TRUE(world.server.requestsTo(UserLoginService::kPinLoginPath).empty());
  expectNoUserSession();
  // Exactly one record, carrying the platform's own error code, so the cause remains visible
  // behind the general text shown to the user.
  ASSERT_EQ(reports.records.size(), 1u);
  EXPECT_EQ(reports.records[0].errorCode, QStringLiteral("UNAVAILABLE"));
  EXPECT_EQ(reports.ended, 1);
}

TEST_F(LoginCubitTest, FailedTokenStoreIsNotASuccess) {
  // Switched on after SetUp, which itself has to store the till token. The server accepts the PIN
  // here, so the error comes from the failed write alone.
  world.secrets->setFailWrites(true);
  login(QStringLiteral("1234"));
  EXPECT_EQ(cubit->state(), LoginState::error(l10n().loginErrorGeneric()));
}

// Goes through a refused PIN, a successful sign-in and a server error, so the reports of different
// outcomes are searched.
TEST_F(LoginCubitTest, NoSecretReachesTheErrorReports) {
  for (const char* pin : {"0000", "1234"}) login(QString::fromLatin1(pin));  // allocated texts, not literals
  // A failing reply to the right PIN, so that the search below covers a failure that happened
  // while 1234 was in use.
  world.server.script(UserLoginService::kPinLoginPath, ScriptedReply::respond(SimResponse::refusal({}, 500, {})));
  login(QStringLiteral("1234"));
  for (const auto& record : reports.records) {
    // Joins the message, the server's message and the state as JSON text, so one search covers
    // these parts of a record.
    const QString all = record.message + record.serverMessage.value_or(QString()) +
                        QString::fromStdString(record.state.dump());
    EXPECT_FALSE(all.contains(QLatin1String("1234")));
    EXPECT_FALSE(all.contains(tillToken));
  }
  // The context of a begun action is separate from the error records, so it is checked on its own
  // for the PIN's key.
  for (const auto& [action, context] : reports.begun) EXPECT_FALSE(context.contains("pinCode"));
}

}  // namespace
}  // namespace oklavo
