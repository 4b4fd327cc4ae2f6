// The end of a session rebuilds the service registry while the screens, the
// hubs and the start-up work of the old session are still running. Here the
// running program goes through that again and again against the simulated
// back-end: started with a stored session whose refresh token the back-end
// refuses, signed out from the account menu and from the sign-in drawer, and
// signed in again after each. The program is also built with AddressSanitizer
// and UBSan (scripts/test_sanitized), where a use of what a reset freed ends
// the test with the sanitizer's report.

#include <gtest/gtest.h>

#include "core/cache/token_cache.h"
#include "core/customer/customers_service.h"
#include "core/http/http_types.h"
#include "core/router/app_router.h"
#include "core/service/token_refresh_service.h"
#include "feature/basket/service/basket_persistent_hub_events.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/qt_print.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

const QString kRefreshPath = QStringLiteral("/App/User/PinRefreshLogin");

class SessionReset : public testing::RunningAppSuite {
 protected:
  void SetUp() override { backend_->server.clearRequests(); }

  static sim::BackendServer& server() { return backend_->server; }
  static sim::SimSessions& sessions() { return sim::SimSessions::of(server()); }
  static std::shared_ptr<TokenCache> tokens() { return Locator::instance().get<TokenCache>(); }

  // Each of the three hubs has `each` connections open on the back-end (or
  // at least that many).
  static bool hubsConnected(int each, bool exactly = true) {
    for (sim::SimHub hub : {sim::SimHub::sales, sim::SimHub::basket, sim::SimHub::collection}) {
      const int count = backend_->hubs->connectionCount(hub);
      if (exactly ? count != each : count < each) return false;
    }
    return true;
  }

  // The till and its first user signed in from empty settings, on home. (A
  // start here is no new process: what the last test's program still held
  // may keep a connection open a while.)
  static void startSignedIn() {
    QString failure;
    ASSERT_TRUE(testing::startOnHome(*backend_, failure)) << failure.toStdString();
    ASSERT_TRUE(waitUntil([] { return hubsConnected(1, false); }, 20s)) << "hub connections: " << hubCounts();
  }

  // The stored session outlived: its time ran out while the till was off,
  // and the back-end ended it, so its refresh token is refused. The program
  // then starts again on the stored settings.
  static void restartWithARefusedRefreshToken() {
    const std::optional<QString> token = tokens()->userToken();
    ASSERT_TRUE(token);
    ASSERT_TRUE(tokens()->refreshToken());
    ASSERT_TRUE(awaitTask(tokens()->setTokenExpiresAt(QDateTime::currentDateTimeUtc().addSecs(-60))));
    ASSERT_TRUE(sessions().endUserSession(*token));
    testing::startApp(*backend_, true);
  }

  // The user sign-in on screen after the registry was rebuilt `resets` times
  // more than `before`, with the till still signed in and the user not.
  static void expectUserSignInAfterResets(int before, int resets) {
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("LoginRoute"); }, 30s)) << topRoute().toStdString();
    ASSERT_TRUE(waitUntil([&] { return Locator::resetGeneration() >= before + resets; }, 30s))
        << "resets: " << Locator::resetGeneration() - before;
    // Whatever else the ended session had started runs out meanwhile.
    ASSERT_TRUE(waitUntil([] { return findVisible("userSignInViewModel") != nullptr; }, 15s));
    for (int i = 0; i < 10; ++i) QTest::qWait(100);
    EXPECT_EQ(topRoute(), QStringLiteral("LoginRoute"));
    EXPECT_FALSE(tokens()->isUserAuthenticated());
    EXPECT_TRUE(tokens()->isPosAuthenticated()) << "the till stays signed in";
  }

  static void signInUser() {
    QString failure;
    ASSERT_TRUE(testing::signInFirstUser(failure)) << failure.toStdString();
  }

  static std::string hubCounts() {
    std::string out;
    for (sim::SimHub hub : {sim::SimHub::sales, sim::SimHub::basket, sim::SimHub::collection}) {
      out += std::to_string(backend_->hubs->connectionCount(hub)) + " ";
    }
    return out;
  }

  // The new session works: its hubs, and only those, come up, and the
  // basket loads over its hub.
  static void expectAWorkingSession(const QString& route = QStringLiteral("HomeRoute")) {
    ASSERT_TRUE(waitUntil([] { return hubsConnected(1); }, 20s)) << "hub connections: " << hubCounts();
    ASSERT_TRUE(waitUntil([] { return Locator::instance().get<BasketPersistentHubEvents>()->isReady(); }, 20s));
    EXPECT_EQ(topRoute(), route);
  }

  // The user signs out from home's account menu.
  static void signOutFromTheAccountMenu() {
    ASSERT_NO_FATAL_FAILURE(testing::resizeWindow(1280, 800));
    QObject* anchor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (anchor = findVisible("accountMenuAnchor")) != nullptr; }, 10s));
    ASSERT_TRUE(clickItem(anchor));
    QObject* signOut = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (signOut = findVisible("accountMenuItem1")) != nullptr; }, 10s));
    ASSERT_TRUE(clickItem(signOut));
  }
};

// Two starts in a row with a refused refresh token: each ends the stored
// session on screen, whatever else the start-up had under way; the cashier
// signs in again to a working session, which the next start keeps.
TEST_F(SessionReset, StartsWithARefusedRefreshTokenEndTheSessionAndTheCashierSignsInAgain) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const int before = Locator::resetGeneration();
    server().clearRequests();
    ASSERT_NO_FATAL_FAILURE(restartWithARefusedRefreshToken());
    ASSERT_NO_FATAL_FAILURE(expectUserSignInAfterResets(before, 1));
    EXPECT_FALSE(server().requestsTo(kRefreshPath).empty()) << "the renewal was asked for";
    if (round == 1) {
      EXPECT_TRUE(testing::waitForFrame(appWindow()));
      testing::saveShot(appWindow(), QStringLiteral("e2e_user_sign_in_after_a_refused_renewal"));
    }
    ASSERT_NO_FATAL_FAILURE(signInUser());
    ASSERT_NO_FATAL_FAILURE(expectAWorkingSession());
    // The session signed in on the rebuilt registry is the one kept: the
    // next start goes past both sign-ins, with no renewal and no reset.
    const int resets = Locator::resetGeneration();
    server().clearRequests();
    testing::startApp(*backend_, true);
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 30s)) << topRoute().toStdString();
    ASSERT_NO_FATAL_FAILURE(expectAWorkingSession(QStringLiteral("SalesRoute")));
    EXPECT_TRUE(server().requestsTo(kRefreshPath).empty());
    EXPECT_EQ(Locator::resetGeneration(), resets);
  }
}

// A refused renewal while the program runs, then the user's own sign-out
// twice: each rebuilds the registry once, and each sign-in after it starts a
// working session.
TEST_F(SessionReset, ARefusedRenewalAndTwoSignOutsEachLeaveAWorkingSignIn) {
  ASSERT_NO_FATAL_FAILURE(startSignedIn());

  // The session ends on the back-end while the till runs. Its renewal is
  // held while a call of the session, refused too, waits for that renewal;
  // then the renewal is refused, and both ways out of the session (the
  // renewal's and the refused call's) end it at the same time.
  {
    const int before = Locator::resetGeneration();
    const std::optional<QString> token = tokens()->userToken();
    ASSERT_TRUE(token);
    ASSERT_TRUE(awaitTask(tokens()->setTokenExpiresAt(QDateTime::currentDateTimeUtc().addSecs(-60))));
    ASSERT_TRUE(sessions().endUserSession(*token));
    auto refresher = Locator::instance().get<TokenRefreshService>();
    auto customers = Locator::instance().get<CustomersService>();
    bool callRefused = false;
    auto call = [](std::shared_ptr<CustomersService> service, bool& refused) -> QCoro::Task<void> {
      try {
        co_await service->getCustomers(1, 20, std::nullopt);
      } catch (const http::HttpFailure& failure) {
        refused = failure.statusCode() == std::optional<int>(401);
      }
    }(customers, callRefused);
    server().script(kRefreshPath, sim::ScriptedReply::held());
    QCoro::Task<bool> renewal = refresher->ensureFreshToken();
    ASSERT_TRUE(waitUntil([] { return server().heldCount(kRefreshPath) == 1; }, 15s));
    ASSERT_TRUE(waitUntil([] { return !server().requestsTo(QStringLiteral("/App/Party/ListCustomers")).empty(); }, 15s));
    for (int i = 0; i < 5; ++i) QTest::qWait(50);
    EXPECT_EQ(server().release(kRefreshPath), 1u);
    EXPECT_FALSE(awaitTask(std::move(renewal), 30s));
    awaitTask(std::move(call), 30s);
    EXPECT_TRUE(callRefused);
    ASSERT_NO_FATAL_FAILURE(expectUserSignInAfterResets(before, 1));
    ASSERT_TRUE(waitUntil([] { return hubsConnected(0); }, 20s)) << "the ended session's hubs closed";
    ASSERT_NO_FATAL_FAILURE(signInUser());
    ASSERT_NO_FATAL_FAILURE(expectAWorkingSession());
  }

  // Signed out from the account menu, twice.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const int before = Locator::resetGeneration();
    ASSERT_NO_FATAL_FAILURE(signOutFromTheAccountMenu());
    ASSERT_NO_FATAL_FAILURE(expectUserSignInAfterResets(before, 1));
    ASSERT_NO_FATAL_FAILURE(signInUser());
    ASSERT_NO_FATAL_FAILURE(expectAWorkingSession());
  }
}

// The back-end forgets the session (it restarted) and the till starts again
// on it, on the sales screen. Its first calls are refused and wait for the
// renewal, which is held until the cashier has pressed "Ödeme Al"; then the
// renewal is refused too: the session ends once (the renewal's end, not
// again for each refused call, also those answered after the end), and the
// program lands on the user sign-in, where the cashier signs in again.
TEST_F(SessionReset, ASessionEndedUnderThePaymentPageEndsOnceOnTheSignIn) {
  QString failure;
  ASSERT_TRUE(testing::startOnSalesScreen(*backend_, failure)) << failure.toStdString();
  ASSERT_NO_FATAL_FAILURE(expectAWorkingSession(QStringLiteral("SalesRoute")));
  const std::optional<QString> token = tokens()->userToken();
  ASSERT_TRUE(token);
  // The till is switched off, and the back-end restarts meanwhile: it knows
  // neither the session nor its hub connections. The till starts again on
  // its stored session, straight on the sales screen; nothing of its last
  // run asks the back-end anything any more (only the held renewal below
  // is the new start's).
  testing::stopApp();
  ASSERT_TRUE(sessions().endUserSession(*token));
  backend_->hubs->dropAll();
  server().script(kRefreshPath, sim::ScriptedReply::held());
  testing::startApp(*backend_, true);
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 30s)) << topRoute().toStdString();
  ASSERT_NO_FATAL_FAILURE(testing::resizeWindow(1280, 800));
  ASSERT_TRUE(waitUntil([] { return server().heldCount(kRefreshPath) == 1; }, 30s));
  const int before = Locator::resetGeneration();
  QObject* pay = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (pay = findVisible("basketPayTablet")) != nullptr; }, 10s));
  ASSERT_TRUE(clickItem(pay));
  EXPECT_EQ(server().release(kRefreshPath), 1u);
  ASSERT_NO_FATAL_FAILURE(expectUserSignInAfterResets(before, 1));
  EXPECT_FALSE(server().requestsTo(kRefreshPath).empty()) << "the renewal was asked for";
  EXPECT_EQ(Locator::resetGeneration(), before + 1) << "the session ends once";
  ASSERT_NO_FATAL_FAILURE(signInUser());
  ASSERT_NO_FATAL_FAILURE(expectAWorkingSession());
}

}  // namespace
}  // namespace oklavo
