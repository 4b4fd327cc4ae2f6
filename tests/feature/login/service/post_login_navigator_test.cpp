/*
 * Checks what follows a completed sign-in: draining pending payments, registering the device,
 * moving to the next screen and starting the persistent hubs. The fakes and the router's stack
 * signal all write to one shared journal, so the order of steps can be compared across parts that
 * do not know each other. complete() returns before the hubs have started, so its tests wait on
 * the journal, while initializePersistentHubs() is awaited directly.
 */
#include "feature/login/service/post_login_navigator.h"

#include <gtest/gtest.h>

#include "app/composition/feature_modules.h"
#include "core/router/app_router.h"
#include "core/service/device_info_service.h"
#include "feature/device_registration/public/device_info_registrar.h"
#include "feature/login/login_routes.h"
#include "feature/point_of_sale_login/point_of_sale_login_routes.h"
#include "tests/feature/support/session_fakes.h"
#include "tests/feature/support/session_fixture.h"
#include "tests/support/async.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

class PostLoginNavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.setPosToken();
    session_.setUserToken();
    session_.storeLoginResponse(LoginSalesPointType::connected, std::vector<QString>{});
    // The till sign-in lies below the user sign-in, so a test can tell replacing the top screen
    // from replacing the whole stack.
    router_->replaceAll({AppRoute(kPointOfSaleLoginRoute), AppRoute(kLoginRoute)});
    // Connected after the starting stack is set, so that set-up does not appear in the journal.
    QObject::connect(router_.get(), &AppRouter::stackChanged,
                     [this] { *journal_ << QStringLiteral("navigate ") + router_->topRouteName(); });
    mode_->journal = journal_;
    mode_->label = QStringLiteral("hub mode");
  }

  PostLoginDependencies deps(ClientType client) {
    // The registrar gets a session mode of its own. Its label keeps the two queries apart in the
    // journal, and a test that changes mode_ affects only the hubs.
    auto registrarMode = std::make_shared<testing::FixedSessionMode>();
    registrarMode->journal = journal_;
    registrarMode->label = QStringLiteral("register");
    auto deviceInfo = std::make_shared<DeviceInfoService>(std::make_shared<InMemorySecureStorage>(), session_.cache,
                                                          DeviceEdition::ordinary);
    // Both probes answer without suspending, online and with no local address, so registration
    // depends on no real network.
    return PostLoginDependencies{
        .clientType = client,
        .tokenCache = session_.tokens,
        .sessionMode = mode_,
        .hubs = hubs_,
        .pendingPaymentDrain = std::make_shared<testing::RecordingDrain>(journal_),
        .registrar = std::make_shared<DeviceInfoRegistrar>(
            std::make_shared<testing::RecordingRegistrationService>(journal_), deviceInfo, session_.tokens,
            registrarMode,
            DeviceInfoRegistrar::Probes{
                .isOnline = []() -> QCoro::Task<std::optional<bool>> { co_return true; },
                .localIp = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            }),
        .router = router_,
    };
  }

  // The collection hub is the last to start, so an entry for it means the other two have had their
  // turn.
  bool hubsDone() const {
    return journal_->contains(QStringLiteral("initialize CollectionPersistentHub")) ||
           journal_->contains(QStringLiteral("connect CollectionPersistentHub"));
  }

  testing::SessionFixture session_;
  // Has to stay above hubs_, whose initialiser reads it; members are initialised in the order of
  // their declaration.
  testing::Journal journal_ = testing::newJournal();
  std::shared_ptr<AppRouter> router_ = std::make_shared<AppRouter>(appRoutes(), AppRouterQueries{
      .isPosAuthenticated = [] { return true; },
      .isRestaurant = [] { return false; },
  });
  std::shared_ptr<testing::FixedSessionMode> mode_ = std::make_shared<testing::FixedSessionMode>();
  std::shared_ptr<testing::RecordingHubs> hubs_ = std::make_shared<testing::RecordingHubs>(journal_);
};

TEST_F(PostLoginNavigatorTest, PosClientStartsTheWorkThenGoesBackToTheSplashAndTheHubsFollow) {
  PostLoginNavigator::complete(deps(ClientType::POS));
  // Nothing is awaited: drain, registration and navigation happen at once
  // (the in-memory registration may even finish on the way); the hubs start
  // on the next turn of the event loop.
  QStringList started = *journal_;
  // Works on a copy, so the journal keeps "sent" for the wait below.
  started.removeAll(QStringLiteral("sent"));
  EXPECT_EQ(started, (QStringList{QStringLiteral("drain"), QStringLiteral("register"),
                                  QStringLiteral("navigate SplashRoute")}));
  // On a POS client the whole stack gives way to the splash, including the till sign-in
  // underneath.
  EXPECT_EQ(router_->stackNames(), QStringList{QStringLiteral("SplashRoute")});

  ASSERT_TRUE(waitUntil([&] { return hubsDone() && journal_->contains(QStringLiteral("sent")); }, 2s));
  // Cuts off drain, register and navigate, which come before the first "hub mode" entry.
  const QStringList hubSteps = journal_->mid(journal_->indexOf(QStringLiteral("hub mode")));
  // Event handlers are initialised even though no hub reports a connection.
  QStringList expected{QStringLiteral("hub mode"), QStringLiteral("coordinator")};
  // Each hub is connected and initialised before the next one begins: connect and initialize for
  // basket, then the same for sales, then for collection.
  for (const char* hub : {"BasketPersistentHub", "SalesPersistentHub", "CollectionPersistentHub"}) {
    expected << QStringLiteral("connect ") + QLatin1String(hub) << QStringLiteral("initialize ") + QLatin1String(hub);
  }
  QStringList hubOnly = hubSteps;
  hubOnly.removeAll(QStringLiteral("sent"));
  EXPECT_EQ(hubOnly, expected);
}

TEST_F(PostLoginNavigatorTest, ExternalDeviceReplacesTheSignInWithTheHomeScreen) {
  PostLoginNavigator::complete(deps(ClientType::ExternalDevice));
  // Only the top screen is replaced here, so the till sign-in stays below the home screen.
  EXPECT_EQ(router_->stackNames(),
            (QStringList{QStringLiteral("PointOfSaleLoginRoute"), QStringLiteral("HomeRoute")}));
  ASSERT_TRUE(waitUntil([&] { return hubsDone(); }, 2s));
}

TEST_F(PostLoginNavigatorTest, StandaloneTillStartsNoHubsButStillDrainsAndRegisters) {
  // The mode is still asked, hence the wait for "hub mode" below, but its answer stops the work
  // before the coordinator.
  mode_->mode.hubsBypassed = true;
  PostLoginNavigator::complete(deps(ClientType::POS));
  ASSERT_TRUE(waitUntil([&] { return journal_->contains(QStringLiteral("sent")); }, 2s));
  EXPECT_TRUE(waitUntil([&] { return journal_->contains(QStringLiteral("drain")); }, 2s));
  EXPECT_TRUE(waitUntil([&] { return journal_->contains(QStringLiteral("hub mode")); }, 2s));
  // Gives queued events their turn first; otherwise the missing entry could just mean that the
  // hubs had not got that far.
  testing::drainEvents();
  EXPECT_FALSE(journal_->contains(QStringLiteral("coordinator")));
}

TEST_F(PostLoginNavigatorTest, AFailingHubLeavesTheOthersAndAFailingModeStopsQuietly) {
  hubs_->failing = {PersistentHub::basket};
  testing::awaitTask(PostLoginNavigator::initializePersistentHubs(deps(ClientType::POS)), 2s);
  // A hub that fails to connect is not initialised, and the loop goes on to the next.
  EXPECT_FALSE(journal_->contains(QStringLiteral("initialize BasketPersistentHub")));
  EXPECT_TRUE(journal_->contains(QStringLiteral("initialize SalesPersistentHub")));
  EXPECT_TRUE(journal_->contains(QStringLiteral("initialize CollectionPersistentHub")));

  // The first run reached the coordinator, and its entry would make the check below fail.
  journal_->clear();
  mode_->fail = true;
  // A failure that escaped the task would be rethrown by the wait and fail the test, so returning
  // normally is part of what is checked.
  testing::awaitTask(PostLoginNavigator::initializePersistentHubs(deps(ClientType::POS)), 2s);
  EXPECT_FALSE(journal_->contains(QStringLiteral("coordinator")));
}

}  // namespace
}  // namespace oklavo
