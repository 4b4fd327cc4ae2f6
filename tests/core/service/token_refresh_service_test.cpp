/*
 * Checks how a user token is judged, renewed and given up. The first tests classify hand-made JWTs
 * by expiry and by client type without a server. The rest run the registry's service against a
 * simulated back-end and count the renewal and logout requests that reach it. A renewal refused
 * with 401 or a token of another client type ends the session, which clears the user's tokens and
 * resets the registry; other renewal failures leave the session as it was. A till linked to
 * another one does neither.
 */
#include "core/service/token_refresh_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include <QDateTime>

#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/permission/permission_cubit.h"
#include "core/router/app_router.h"
#include "core/session_mode/session_mode_controller.h"
#include "feature/customers/customers_routes.h"
#include "feature/home/home_routes.h"
#include "tests/support/error_line_capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::fakeJwt;
using testing::tokenName;

// A JWT payload expiring the given number of whole seconds after now; a negative number puts the
// expiry in the past.
QByteArray expAt(const QDateTime& now, qint64 seconds) {
  return QByteArray(R"({"exp":)") + QByteArray::number(now.toSecsSinceEpoch() + seconds) + '}';
}
// Uses the machine's clock, for tests of the real service. Their offsets of 60 and 600 seconds
// stay well clear of the 15-second margin, so a slow run does not change the outcome.
QByteArray expIn(qint64 seconds) { return expAt(QDateTime::currentDateTime(), seconds); }

TEST(JwtClassification, ReadsTheExpiryWithAFifteenSecondMargin) {
  testing::ManualClock clock;
  // Hides the file's own expIn, so every token here is measured against the manual clock and the
  // one-second boundary cases are exact.
  const auto expIn = [&clock](qint64 seconds) { return expAt(clock.now(), seconds); };
  struct Case {
    QString token;
    JwtValidity expected;
  };
  // With 15 seconds left a token already counts as expired, with 16 it is still valid. Malformed
  // covers a wrong number of parts, undecodable or non-object payloads, and an exp that is missing
  // or not an integer: 1.7e9 is refused because JSON reads it as a floating-point number.
  const std::vector<Case> cases = {
      {fakeJwt(expIn(10)), JwtValidity::expired},
      {fakeJwt(expIn(15)), JwtValidity::expired},
      {fakeJwt(expIn(16)), JwtValidity::valid},
      {fakeJwt(expIn(20)), JwtValidity::valid},
      {fakeJwt(expIn(-60)), JwtValidity::expired},
      {QStringLiteral("abc.def"), JwtValidity::malformed},
      {fakeJwt(expIn(60)) + QStringLiteral(".x"), JwtValidity::malformed},
      {QStringLiteral("abc.!!!.def"), JwtValidity::malformed},
      {fakeJwt("not json"), JwtValidity::malformed},
      {fakeJwt("\xff\xfe{}"), JwtValidity::malformed},
      {fakeJwt("[1,2]"), JwtValidity::malformed},
      {fakeJwt(R"({"exp":1.7e9})"), JwtValidity::malformed},
      {fakeJwt(R"({"exp":"1700000000"})"), JwtValidity::malformed},
      {fakeJwt(R"({"sub":"x"})"), JwtValidity::malformed},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(TokenRefreshService::classify(cases[i].token, clock), cases[i].expected) << i;
  }
  // The same token expires as the clock moves on.
  const QString token = fakeJwt(expIn(60));
  // 60 - 44 leaves 16 seconds, still valid; one second more leaves 15, which is expired.
  clock.advance(44s);
  EXPECT_EQ(TokenRefreshService::classify(token, clock), JwtValidity::valid);
  clock.advance(1s);
  EXPECT_EQ(TokenRefreshService::classify(token, clock), JwtValidity::expired);
  EXPECT_EQ(toString(JwtValidity::expired), QStringLiteral("JwtValidity.expired"));
}

TEST(JwtClassification, ClientTypeClaimMustMatchThisBuild) {
  struct Case {
    QByteArray payload;
    bool matches;
  };
  // Only a non-empty string counts as a claim. "client-type" is read first, and "clientType"
  // decides when the first is null or absent. A readable token without a usable claim matches.
  const std::vector<Case> cases = {
      {R"({"client-type":"POS"})", false},
      {R"({"client-type":"ExternalDevice"})", true},
      {R"({"client-type":""})", true},
      {R"({"client-type":5})", true},
      {R"({"clientType":"ExternalDevice"})", true},
      {R"({"clientType":"POS"})", false},
      {R"({"client-type":null,"clientType":"POS"})", false},
      {R"({"client-type":"ExternalDevice","clientType":"POS"})", true},
      {R"({})", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TokenRefreshService::matchesClientType(fakeJwt(c.payload), ClientType::ExternalDevice), c.matches)
        << c.payload.toStdString();
  // A token that cannot be read does not match, unlike a readable one that merely lacks the claim.
  EXPECT_FALSE(TokenRefreshService::matchesClientType(QStringLiteral("opaque"), ClientType::ExternalDevice));
}

class TokenRefreshServiceTest : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    server.route("POST", "/App/User/LogoutApp", [](const sim::SimRequest&) { return sim::SimResponse::envelope(nullptr); });
    server.route("POST", "/App/User/PinRefreshLogin", [](const sim::SimRequest&) {
      return sim::SimResponse::envelope(sim::Json{{"token", testing::kFakeRenewedToken.toStdString()}});
    });
    // Taken once and kept: after a logout resets the registry, this is still the old instance,
    // which the tests compare with the new one.
    service = Locator::instance().get<TokenRefreshService>();
  }

  // Counts requests as the server saw them, running through the whole test, so resends of a
  // dropped connection are included.
  size_t renewals() const { return server.requestsTo(QStringLiteral("/App/User/PinRefreshLogin")).size(); }
  // Polls because the logout request may reach the server after the local logout has finished.
  bool waitForLogout() {
    return testing::waitUntil([&] { return !server.requestsTo(QStringLiteral("/App/User/LogoutApp")).empty(); }, 3s);
  }

  std::shared_ptr<TokenRefreshService> service;
};

TEST_F(TokenRefreshServiceTest, FreshnessTrustsAValidTokenOrAStoredExpiryAndRenewsOtherwise) {
  signIn();
  // An expired JWT whose stored expiry is still a minute ahead.
  ASSERT_TRUE(awaitTask(tokens()->setUserToken(fakeJwt(expIn(-60)))));
  // Either sign of freshness is enough. Here the stored expiry outweighs the expired JWT; next, a
  // valid JWT outweighs a stored expiry already past.
  ASSERT_TRUE(awaitTask(tokens()->setTokenExpiresAt(std::chrono::system_clock::now() + 1min)));
  EXPECT_TRUE(awaitTask(service->ensureFreshToken(), 5s));
  ASSERT_TRUE(awaitTask(tokens()->setUserToken(fakeJwt(expIn(600)))));
  ASSERT_TRUE(awaitTask(tokens()->setTokenExpiresAt(std::chrono::system_clock::now() - 1min)));
  EXPECT_TRUE(awaitTask(service->ensureFreshToken(), 5s));
  EXPECT_EQ(renewals(), 0u);

  // An expired token with an expired stored expiry, and no token at all, renew.
  ASSERT_TRUE(awaitTask(tokens()->setUserToken(fakeJwt(expIn(-60)))));
  // The stored expiry is still the one set a minute back above, so neither sign holds and a
  // renewal is due.
  EXPECT_TRUE(awaitTask(service->ensureFreshToken(), 5s));
  EXPECT_EQ(renewals(), 1u);
  EXPECT_EQ(tokenName(tokens()->userToken()), QStringLiteral("renewed"));
  awaitTask(tokens()->clearUserTokensExceptPos());
  // A renewal needs a refresh token, so one is stored again after the clearing; only the user
  // token is then missing.
  ASSERT_TRUE(awaitTask(tokens()->setRefreshToken(testing::kFakeRefreshToken)));
  EXPECT_TRUE(awaitTask(service->ensureFreshToken(), 5s));
  EXPECT_EQ(renewals(), 2u);
}

TEST_F(TokenRefreshServiceTest, ConcurrentCallersShareOneRenewal) {
  signIn();
  // Holding the reply keeps the first renewal open while the other callers arrive.
  server.script(QStringLiteral("/App/User/PinRefreshLogin"), sim::ScriptedReply::held());
  // The tasks start running when called, not when awaited, so all three overlap and isRenewing()
  // is already true below.
  auto a = service->refresh();
  auto b = service->refresh(RequestRoute::relay);
  auto c = service->ensureFreshToken();
  EXPECT_TRUE(service->isRenewing());
  // Releasing before the request has arrived would free nothing and leave the callers waiting.
  ASSERT_TRUE(testing::waitUntil(
      [&] { return server.heldCount(QStringLiteral("/App/User/PinRefreshLogin")) == 1; }, 5s));
  EXPECT_EQ(server.release(QStringLiteral("/App/User/PinRefreshLogin")), 1u);

  EXPECT_TRUE(awaitTask(std::move(a), 5s));
  EXPECT_TRUE(awaitTask(std::move(b), 5s));
  EXPECT_TRUE(awaitTask(std::move(c), 5s));
  EXPECT_EQ(renewals(), 1u);
  EXPECT_FALSE(service->isRenewing());
  // Once idle, a new call renews again.
  EXPECT_TRUE(awaitTask(service->refresh(), 5s));
  EXPECT_EQ(renewals(), 2u);
}

TEST_F(TokenRefreshServiceTest, RenewalRefusedWith401LogsOutOnce) {
  signIn();
  // Permissions and a two-route stack are set up first, so that the logout has something visible
  // to clear.
  Locator::instance().get<PermissionCubit>()->setPermissions(std::vector<QString>{QStringLiteral("A.B.C")});
  router->replaceAll({kHomeRoute, kCustomersRoute});
  server.script(QStringLiteral("/App/User/PinRefreshLogin"),
                sim::ScriptedReply::respond(sim::SimResponse::refusal(QStringLiteral("Error.Unauthorized"), 401, {})));
  testing::ErrorLineCapture diagnostics;
  const int generation = Locator::resetGeneration();
  // Fetched before the reset. Asking the registry afterwards would give a new cubit and prove
  // nothing about the old one being cleared.
  auto permissions = Locator::instance().get<PermissionCubit>();

  EXPECT_FALSE(awaitTask(service->refresh(), 10s));

  EXPECT_TRUE(service->logoutTriggered());
  ASSERT_TRUE(waitForLogout());
  // The logout request still carries the user's token although the local copy is gone by the end,
  // so the token has to be taken before the tokens are cleared.
  EXPECT_EQ(testing::bearerOf(server.requestsTo(QStringLiteral("/App/User/LogoutApp")).front()), QStringLiteral("user"));
  EXPECT_EQ(tokenName(tokens()->userToken()), QStringLiteral("none"));
  EXPECT_FALSE(tokens()->refreshToken().has_value());
  // The till's own token outlives the user's session.
  EXPECT_EQ(tokenName(tokens()->posToken()), QStringLiteral("till"));
  EXPECT_FALSE(permissions->state().loaded());
  EXPECT_EQ(router->stackNames(), QStringList{QStringLiteral("LoginRoute")});
  EXPECT_EQ(Locator::resetGeneration(), generation + 1);
  EXPECT_NE(Locator::instance().get<TokenRefreshService>(), service);
  EXPECT_EQ(diagnostics.events(),
            (QStringList{QStringLiteral("refreshFailed: renewOwnSession: pinRefreshLogin 401 döndü, oturum sonlandırılıyor"),
                         QStringLiteral("silentLogout: handleUnauthorized: local logout tetiklendi")}));

  // The same instance never logs out twice.
  awaitTask(service->handleUnauthorized(), 5s);
  // The counter stays at one reset, so a second call on an instance that has already logged out
  // does nothing.
  EXPECT_EQ(Locator::resetGeneration(), generation + 1);
}

TEST_F(TokenRefreshServiceTest, OtherRenewalFailuresKeepTheSession) {
  signIn();
  const QString renewal = QStringLiteral("/App/User/PinRefreshLogin");
  testing::ErrorLineCapture diagnostics;
  const int generation = Locator::resetGeneration();

  // A server error, a dropped connection (with the transport's own resends),
  // an answer without a token.
  server.script(renewal, sim::ScriptedReply::respond(sim::SimResponse::json(500, sim::Json::object())));
  EXPECT_FALSE(awaitTask(service->refresh(), 10s));
  EXPECT_EQ(renewals(), 1u);
  server.dropEvery(renewal);
  EXPECT_FALSE(awaitTask(service->refresh(), 10s));
  server.stopDropping(renewal);
  // The number of resends is not fixed, so the count is taken as a baseline: one request from the
  // 500 plus at least one dropped makes two or more.
  const std::size_t afterDrop = renewals();
  EXPECT_GE(afterDrop, 2u);
  server.script(renewal, sim::ScriptedReply::respond(sim::SimResponse::envelope(sim::Json{{"token", ""}})));
  EXPECT_FALSE(awaitTask(service->refresh(), 10s));

  EXPECT_EQ(renewals(), afterDrop + 1) << "one request for each renewal, no renewal of our own repeated";
  EXPECT_FALSE(service->logoutTriggered());
  EXPECT_EQ(tokenName(tokens()->userToken()), QStringLiteral("user"));
  EXPECT_EQ(Locator::resetGeneration(), generation);
  EXPECT_TRUE(server.requestsTo(QStringLiteral("/App/User/LogoutApp")).empty());
  // Three failures but two events: the reply with an empty token only writes the plain line
  // checked below.
  EXPECT_EQ(diagnostics.events(),
            (QStringList{QStringLiteral("refreshFailed: renewOwnSession: pinRefreshLogin başarısız"),
                         QStringLiteral("refreshFailed: renewOwnSession: pinRefreshLogin başarısız")}));
  EXPECT_TRUE(diagnostics.captured().contains(QStringLiteral("TokenRefreshService: yanıt token içermiyor")));
}

TEST_F(TokenRefreshServiceTest, AReplyThatCannotBeReadIsAnUnexpectedFailureThatKeepsTheSession) {
  signIn();
  const QString renewal = QStringLiteral("/App/User/PinRefreshLogin");
  testing::ErrorLineCapture diagnostics;
  const int generation = Locator::resetGeneration();
  // A token that is an array cannot be read as text, which takes the unexpected-error path rather
  // than the empty-token one.
  server.script(renewal, sim::ScriptedReply::respond(sim::SimResponse::envelope(sim::Json{{"token", sim::Json::array()}})));
  EXPECT_FALSE(awaitTask(service->refresh(), 10s));
  EXPECT_EQ(renewals(), 1u);
  EXPECT_FALSE(service->logoutTriggered());
  EXPECT_EQ(tokenName(tokens()->userToken()), QStringLiteral("user"));
  EXPECT_EQ(Locator::resetGeneration(), generation);
  EXPECT_EQ(diagnostics.events(), QStringList{QStringLiteral("refreshFailed: renewOwnSession: beklenmeyen hata")});
  const QStringList lines = diagnostics.captured();
  // Only the start of the line is compared, because the error text after it is not fixed here.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
    return line.startsWith(QStringLiteral("TokenRefreshService: yenileme başarısız: "));
  })) << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TokenRefreshServiceTest, NoRefreshTokenGivesFalseWithoutLogout) {
  signIn(/*withRefreshToken=*/false);
  // Without a refresh token there is nothing to send, so the answer is false and the user token
  // stays in place.
  EXPECT_FALSE(awaitTask(service->renewOwnSession(), 5s));
  EXPECT_EQ(renewals(), 0u);
  EXPECT_FALSE(service->logoutTriggered());
  EXPECT_EQ(tokenName(tokens()->userToken()), QStringLiteral("user"));
}

TEST_F(TokenRefreshServiceTest, TokenOfAnotherClientTypeEndsTheSessionWithoutRenewal) {
  signIn();
  // Picks a type this build does not have, so the test holds for a POS build and for other builds.
  const QByteArray other = AppEnvironment::current().clientType() == ClientType::POS ? "ExternalDevice" : "POS";
  // The expiry is far ahead, which leaves the client type as the only reason to end the session.
  ASSERT_TRUE(awaitTask(tokens()->setUserToken(fakeJwt(R"({"exp":4102444800,"client-type":")" + other + "\"}"))));
  const int generation = Locator::resetGeneration();

  EXPECT_FALSE(awaitTask(service->renewOwnSession(), 10s));

  EXPECT_EQ(renewals(), 0u);
  EXPECT_TRUE(service->logoutTriggered());
  EXPECT_EQ(tokenName(tokens()->userToken()), QStringLiteral("none"));
  EXPECT_EQ(Locator::resetGeneration(), generation + 1);
}

TEST_F(TokenRefreshServiceTest, ConcurrentForcedLogoutsRunOnce) {
  signIn();
  const int generation = Locator::resetGeneration();
  // Both logouts start before either is awaited. The second is awaited first and must finish on
  // its own while the logout runs once.
  auto first = service->handleUnauthorized();
  auto second = service->handleUnauthorized();
  awaitTask(std::move(second), 5s);
  awaitTask(std::move(first), 10s);
  ASSERT_TRUE(waitForLogout());
  // Lets pending events run, so a stray second logout request would have a chance to show up
  // before the count.
  testing::drainEvents();
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/User/LogoutApp")).size(), 1u);
  EXPECT_EQ(Locator::resetGeneration(), generation + 1);
}

TEST_F(TokenRefreshServiceTest, LinkedTillNeitherChecksFreshnessNorLogsOut) {
  // Slave mode is wanted but the relay is off, which gives the local slave mode.
  auto modes = std::make_shared<SessionModeController>(
      tokens(), SessionModeLink{.slaveWanted = []() -> QCoro::Task<bool> { co_return true; },
                                .onRelay = [] { return false; }});
  // The mode has to be resolved before the service asks for it.
  awaitTask(modes->resolve(), 5s);
  auto linked = std::make_shared<TokenRefreshService>(tokens(), modes);
  const int generation = Locator::resetGeneration();

  // For an unlinked till a missing token would start a renewal; here the answer is true without
  // one.
  EXPECT_TRUE(awaitTask(linked->ensureFreshToken(), 5s));  // no token stored at all
  awaitTask(linked->handleUnauthorized(), 5s);
  // The local slave mode renews nothing itself.
  EXPECT_FALSE(awaitTask(linked->refresh(), 5s));

  EXPECT_FALSE(linked->logoutTriggered());
  EXPECT_EQ(renewals(), 0u);
  EXPECT_EQ(Locator::resetGeneration(), generation);
  // No forced logout took place, so the router was not sent to the login page.
  EXPECT_EQ(router->topRouteName(), QStringLiteral("HomeRoute"));
}

}  // namespace
}  // namespace oklavo
