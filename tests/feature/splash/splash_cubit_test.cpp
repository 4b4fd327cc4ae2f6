#include "feature/splash/cubit/splash_cubit.h"

#include <gtest/gtest.h>

#include "app/composition/feature_modules.h"
#include "core/permission/permission_cubit.h"
#include "core/permission/sales_point_module_cubit.h"
#include "core/router/app_router.h"
#include "core/service/device_info_service.h"
#include "feature/device_registration/public/device_info_registrar.h"
#include "feature/point_of_sale_login/point_of_sale_login_routes.h"
#include "tests/feature/support/session_fakes.h"
#include "tests/feature/support/session_fixture.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

// Both spans are measured on the manual clock, so they cost no real time. The hub delay is counted
// only after the decision, which is why the helpers advance the clock in two separate stages.
constexpr auto kMinimum = 80ms;
constexpr auto kHubDelay = 30ms;

const std::vector<QString> kPermissions{QStringLiteral("SalesModule.Transaction.ReadSales")};

class SplashTest : public ::testing::Test {
 protected:
  // Builds a new set of dependencies on each call around the same fixture objects, so a second
  // splash in one test meets the router stack, tokens and registrar the first one left. The client
  // type is copied here and must be set before the call; the mode is shared through a pointer and
  // can still be changed afterwards.
  SplashDependencies deps() {
    SplashDependencies d;
    d.cache = session_.cache;
    d.tokenCache = session_.tokens;
    d.permissions = permissions_;
    d.salesPointModule = module_;
    d.router = router_;
    d.clientType = clientType_;
    d.sessionMode = mode_;
    d.deviceInfo = deviceInfo_;
    d.registrar = registrar_;
    d.pendingPaymentDrain = std::make_shared<testing::RecordingDrain>(journal_);
    d.hubs = hubs_;
    d.forcedLogout = [journal = journal_]() -> QCoro::Task<void> {
      *journal << QStringLiteral("logout");
      co_return;
    };
    d.minimumDuration = kMinimum;
    d.hubStartDelay = kHubDelay;
    d.timers = &clock_;
    return d;
  }

  // One splash from start to its decision. The decision must wait for the
  // minimum time and not a moment longer.
  QStringList runSplash(double width, SplashDependencies d) {
    SplashCubit splash(std::move(d));
    splash.setScreenWidth(width);
    // A second splash starts with a route already on the stack, so the check during the wait
    // compares with this snapshot and not with an empty stack.
    const QStringList before = router_->stackNames();
    auto decision = splash.checkTokensAndLoadTarget();
    // The timer must be registered before the clock moves. Advancing earlier would make the wait
    // count from a later time, and the decision would still be pending after 80 ms.
    EXPECT_TRUE(waitUntil([&] { return clock_.pendingTimers() > 0; }, 2s)) << "the minimum wait never started";
    // Stops at 79 of 80 ms and drains the event loop, so a decision taken too early would already
    // show in the phase or the stack. The last millisecond then releases it.
    clock_.advance(kMinimum - 1ms);
    testing::drainEvents();
    EXPECT_EQ(splash.state().phase, SplashPhase::waiting) << "decided before the minimum wait";
    EXPECT_EQ(router_->stackNames(), before);
    clock_.advance(1ms);
    awaitTask(std::move(decision), 5s);
    // The cubit is destroyed when this helper returns, so its final state is copied out for the
    // tests. Hub work checked later therefore runs after the splash itself is gone.
    lastState_ = splash.state();
    return router_->stackNames();
  }
  QStringList runSplash(double width) { return runSplash(width, deps()); }

  void signIn(std::optional<LoginSalesPointType> type, std::optional<BusinessType> business = std::nullopt) {
    session_.setPosToken();
    session_.setUserToken();
    session_.storeLoginResponse(type, kPermissions, business);
  }

  // Lets the delayed hub start run out.
  void waitForHubStart() {
    // Same approach as the minimum wait: after 29 of 30 ms the journal must not have grown, and
    // the last millisecond releases the hub start.
    const qsizetype before = journal_->size();
    clock_.advance(kHubDelay - 1ms);
    testing::drainEvents();
    EXPECT_EQ(journal_->size(), before) << "the hubs started before their delay";
    clock_.advance(1ms);
    // A bypassed hub start logs "mode" but never connects, so either entry ends the wait.
    // ASSERT_TRUE leaves only this helper, not the calling test.
    ASSERT_TRUE(waitUntil([&] { return journal_->contains(QStringLiteral("mode")) ||
                                       journal_->contains(QStringLiteral("connect CollectionPersistentHub")); },
                          2s));
    // The wait can end on "mode", which is logged before the coordinator and the connects;
    // draining lets those steps follow before the caller reads the journal.
    testing::drainEvents();
  }

  // Members are initialised in this order and later ones read earlier ones: the router needs
  // module_, the mode and hubs need journal_, the registrar needs registration_ and deviceInfo_.
  // The clock comes first, so it is destroyed last, after the objects that may hold a pointer to
  // it.
  testing::ManualClock clock_;
  testing::SessionFixture session_;
  testing::Journal journal_ = testing::newJournal();
  std::shared_ptr<PermissionCubit> permissions_ = std::make_shared<PermissionCubit>(session_.tokens);
  std::shared_ptr<SalesPointModuleCubit> module_ = std::make_shared<SalesPointModuleCubit>(session_.tokens);
  std::shared_ptr<AppRouter> router_ = std::make_shared<AppRouter>(appRoutes(), AppRouterQueries{
      .isPosAuthenticated = [t = session_.tokens] { return t->isPosAuthenticated(); },
      .isRestaurant = [m = module_] { return m->isRestaurant(); },
  });
  ClientType clientType_ = ClientType::POS;
  std::shared_ptr<testing::FixedSessionMode> mode_ = [this] {
    auto mode = std::make_shared<testing::FixedSessionMode>();
    mode->journal = journal_;
    mode->label = QStringLiteral("mode");
    return mode;
  }();
  std::shared_ptr<testing::RecordingHubs> hubs_ = std::make_shared<testing::RecordingHubs>(journal_);
  std::shared_ptr<DeviceInfoService> deviceInfo_ = std::make_shared<DeviceInfoService>(
      std::make_shared<InMemorySecureStorage>(), session_.cache, DeviceEdition::ordinary);
  std::shared_ptr<testing::RecordingRegistrationService> registration_ =
      std::make_shared<testing::RecordingRegistrationService>(journal_);
  // The registrar gets its own session mode without a journal. With the shared mode_, its resolves
  // would add "mode" entries and upset the tests that compare journal contents exactly.
  std::shared_ptr<DeviceInfoRegistrar> registrar_ = std::make_shared<DeviceInfoRegistrar>(
      registration_, deviceInfo_, session_.tokens, std::make_shared<testing::FixedSessionMode>(),
      DeviceInfoRegistrar::Probes{
          .isOnline = []() -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; },
          .localIp = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
      });
  SplashState lastState_;
};

TEST_F(SplashTest, NoTokensLandOnTheTillSignInNotBeforeTheMinimumWait) {
  EXPECT_EQ(runSplash(1000), QStringList{QStringLiteral("PointOfSaleLoginRoute")});
  EXPECT_EQ(lastState_, (SplashState{SplashPhase::routed, kPointOfSaleLoginRoute}));
  // Moves past the hub delay, so that hub work wrongly scheduled without a session would have run
  // and shown up in the checks below.
  clock_.advance(kHubDelay);
  testing::drainEvents();
  EXPECT_EQ(clock_.pendingTimers(), 0);
  EXPECT_FALSE(journal_->contains(QStringLiteral("drain")));
  EXPECT_FALSE(journal_->contains(QStringLiteral("coordinator")));
}

TEST_F(SplashTest, TillTokenAloneLandsOnTheUserSignIn) {
  session_.setPosToken();
  EXPECT_EQ(runSplash(1000), QStringList{QStringLiteral("LoginRoute")});
  // Only the session gate asked for the mode; no session work started.
  EXPECT_EQ(*journal_, QStringList{QStringLiteral("mode")});
}

TEST_F(SplashTest, UserSessionWithoutPermissionsIsLoggedOut) {
  session_.setPosToken();
  session_.setUserToken();
  // No permissions means the list is absent, not empty. With both tokens present this leads to a
  // forced logout, and the splash itself pushes no route.
  session_.storeLoginResponse(LoginSalesPointType::standalone, std::nullopt);
  EXPECT_TRUE(runSplash(1000).isEmpty());
  EXPECT_EQ(lastState_.phase, SplashPhase::loggedOut);
  EXPECT_EQ(*journal_, (QStringList{QStringLiteral("mode"), QStringLiteral("logout")}));
}

TEST_F(SplashTest, SignedInSessionRoutesAtOnceAndStartsItsWork) {
  signIn(LoginSalesPointType::connected, BusinessType::restaurant);
  // Gives the three hubs three outcomes: basket connects without error but does not report as
  // connected, sales comes up, and collection throws. Only sales may be followed by "initialize",
  // and the throw must not escape.
  hubs_->connected = {PersistentHub::sales};
  hubs_->failing = {PersistentHub::collection};
  EXPECT_EQ(runSplash(1000), QStringList{QStringLiteral("PosWaitingRoute")});
  // The business type was restored on the way.
  EXPECT_TRUE(module_->isRestaurant());
  // Drain and registration start with the routing; the hubs only later.
  EXPECT_TRUE(journal_->contains(QStringLiteral("drain")));
  EXPECT_FALSE(journal_->contains(QStringLiteral("coordinator")));
  ASSERT_TRUE(waitUntil([&] { return registration_->calls == 1; }, 2s));

  // Also clears the hub timer before the second splash. runSplash takes any pending timer as the
  // sign that the minimum wait has begun, so a leftover one would let it move the clock too soon.
  waitForHubStart();
  // Cuts the journal after the first "mode", which leaves out the drain and the registration,
  // whose order relative to each other is not tested.
  const QStringList hubSteps = journal_->mid(journal_->indexOf(QStringLiteral("mode")) + 1);
  // Only the hub that came up has its event handlers initialised.
  EXPECT_EQ(hubSteps, (QStringList{QStringLiteral("coordinator"), QStringLiteral("connect BasketPersistentHub"),
                                   QStringLiteral("connect SalesPersistentHub"),
                                   QStringLiteral("initialize SalesPersistentHub"),
                                   QStringLiteral("connect CollectionPersistentHub")}));

  // A later splash decides again but does not register the same token twice.
  EXPECT_EQ(runSplash(1000), QStringList{QStringLiteral("PosWaitingRoute")});
  // Gives a second registration the chance to arrive before the count is checked.
  testing::drainEvents();
  EXPECT_EQ(registration_->calls, 1);
  waitForHubStart();
}

TEST_F(SplashTest, RestaurantGoesToTheTablePlanAndStandaloneTillStartsNoHubs) {
  signIn(LoginSalesPointType::standalone, BusinessType::restaurant);
  mode_->mode.hubsBypassed = true;
  EXPECT_EQ(runSplash(1000), QStringList{QStringLiteral("TablePlanRoute")});
  waitForHubStart();
  EXPECT_FALSE(journal_->contains(QStringLiteral("coordinator")));
  EXPECT_TRUE(journal_->contains(QStringLiteral("drain")));
}

TEST_F(SplashTest, NarrowScreenGoesToTheBasket) {
  // Set before runSplash, which copies it through deps(). As a POS, this connected session would
  // go to the waiting screen whatever the width.
  clientType_ = ClientType::ExternalDevice;
  signIn(LoginSalesPointType::connected);
  EXPECT_EQ(runSplash(600), QStringList{QStringLiteral("BasketRoute")});
  waitForHubStart();
}

TEST_F(SplashTest, SplashGoneDuringTheWaitNavigatesNowhere) {
  session_.setPosToken();
  SplashCubit splash(deps());
  QCoro::Task<void> decision = splash.checkTokensAndLoadTarget();
  // Closes the cubit while the minimum wait is pending. The task must still finish once the clock
  // moves, but leave the stack and the phase untouched, although the till token would otherwise
  // lead to the user sign-in.
  splash.close();
  ASSERT_TRUE(waitUntil([&] { return clock_.pendingTimers() > 0; }, 2s));
  clock_.advance(kMinimum);
  awaitTask(std::move(decision), 5s);
  EXPECT_TRUE(router_->stackNames().isEmpty());
  EXPECT_EQ(splash.state().phase, SplashPhase::waiting);
}

TEST_F(SplashTest, AnUnexpectedErrorSendsTheTillToItsSignIn) {
  session_.setPosToken();
  // Resolving the mode now throws. The till token alone would lead to LoginRoute, so landing on
  // the till sign-in shows that the error path was taken.
  mode_->fail = true;
  EXPECT_EQ(runSplash(1000), QStringList{QStringLiteral("PointOfSaleLoginRoute")});
}

TEST_F(SplashTest, LinkedTillWithoutASessionIsSentToTheTillSignInKeepingItsTillToken) {
  session_.setPosToken();
  session_.setUserToken();
  // Same tokens and missing permissions as in the forced logout test. Here the linked mode and the
  // failed handover decide instead: the user token goes, the till token stays and no logout runs.
  session_.storeLoginResponse(std::nullopt, std::nullopt);
  mode_->mode.slave = true;
  SplashDependencies d = deps();
  d.establishSlaveSession = []() -> QCoro::Task<bool> { co_return false; };
  EXPECT_EQ(runSplash(1000, d), QStringList{QStringLiteral("PointOfSaleLoginRoute")});
  EXPECT_FALSE(session_.tokens->isUserAuthenticated());
  EXPECT_TRUE(session_.tokens->isPosAuthenticated());
  EXPECT_FALSE(journal_->contains(QStringLiteral("logout")));
}

TEST_F(SplashTest, LinkedTillWithASessionFromItsMasterRoutesAndWatchesForItsLoss) {
  session_.setPosToken();
  mode_->mode.slave = true;
  std::function<void()> onLost;
  SplashDependencies d = deps();
  d.establishSlaveSession = [this]() -> QCoro::Task<bool> {
    // Stands in for the handover from the master. Both steps are needed, because a user token
    // without permissions would end in a forced logout instead of a route.
    co_await session_.tokens->setUserToken(testing::kFakeUserToken);
    permissions_->setPermissions(kPermissions);
    co_return true;
  };
  d.watchSlaveSessionLoss = [&onLost](std::function<void()> callback) { onLost = std::move(callback); };
  EXPECT_EQ(runSplash(1280, d), QStringList{QStringLiteral("SalesRoute")});
  waitForHubStart();
  ASSERT_TRUE(onLost);
  // The slave's message channel starts even though no hub reports a connection.
  EXPECT_TRUE(journal_->contains(QStringLiteral("coordinator")));
  // The splash has already been destroyed here, yet the callback it registered must still replace
  // the whole stack with the till sign-in.
  onLost();
  EXPECT_EQ(router_->stackNames(), QStringList{QStringLiteral("PointOfSaleLoginRoute")});
}

}  // namespace
}  // namespace oklavo
