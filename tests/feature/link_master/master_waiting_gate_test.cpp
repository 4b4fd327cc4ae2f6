// The master till's waiting gate against a real session server on loopback
// and linked tills that sign in as a real one does: it pushes the waiting
// screen over a signed-in page when a till connects, leaves it again (back
// to the sales entry, with the basket reloaded) when the last one goes, and
// leaves the sign-in screens and a compact sales point's home alone. The
// gate ticks on a manual clock, advanced a second at a time.

#include <gtest/gtest.h>

#include "core/router/app_router.h"
#include "feature/link_master/widget/master_waiting_gate.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/feature/link_master/linked_tills_world.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::TestSlave;
using testing::waitUntil;

TEST(MasterWaitingGateRules, TheDecisionAndWhichExitAttemptsAreLogged) {
  const struct {
    int connected;
    bool onWaiting, unauthenticated, compact;
    MasterWaitingAction action;
  } cases[] = {
      {1, false, false, false, MasterWaitingAction::push},
      {3, false, false, true, MasterWaitingAction::push},
      {1, false, true, false, MasterWaitingAction::none},  // a sign-in screen
      {1, true, false, false, MasterWaitingAction::none},  // already waiting
      {0, true, false, false, MasterWaitingAction::exit},
      {0, true, false, true, MasterWaitingAction::none},   // compact: the waiting screen is home
      {0, false, false, false, MasterWaitingAction::none},
      {0, false, true, false, MasterWaitingAction::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.connected << c.onWaiting << c.unauthenticated << c.compact);
    EXPECT_EQ(decideMasterWaiting(c.connected, c.onWaiting, c.unauthenticated, c.compact), c.action);
  }
  EXPECT_EQ(masterWaitingActionName(MasterWaitingAction::push), QStringLiteral("push"));
  EXPECT_EQ(masterWaitingActionName(MasterWaitingAction::exit), QStringLiteral("exit"));
  EXPECT_EQ(masterWaitingActionName(MasterWaitingAction::none), QStringLiteral("none"));
  QList<int> logged;
  for (int attempt = 1; attempt <= 90; ++attempt) {
    if (masterWaitingExitLogged(attempt)) logged << attempt;
  }
  EXPECT_EQ(logged, (QList<int>{1, 2, 3, 30, 60, 90}));
}

class MasterWaitingGateTest : public relay::testworld::RelayLogTest {
 protected:
  void SetUp() override {
    RelayLogTest::SetUp();
    link = std::make_unique<testing::LinkedTillsWorld>();
    server = link->server;
    MasterWaitingGateSources sources;
    sources.router = [this] { return routerRegistered ? router : nullptr; };
    sources.runtimeRegistered = [this] { return runtimeRegistered; };
    sources.connectedSlaves = [this] { return server->connectedDeviceIds(); };
    sources.compactSalesPoint = [this] { return compact; };
    sources.restaurant = [this] { return restaurant; };
    sources.refreshBasket = [this] { ++basketRefreshes; };
    gate.setSources(std::move(sources));
    gate.setTimers(&link->world.clock);
    gate.setScreenWidth(1024);
    router->start();
  }
  void TearDown() override {
    gate.stop();
    server.reset();
    link.reset();
    RelayLogTest::TearDown();
  }

  TestSlave& connectTill(const QString& id) { return link->connectTill(id); }
  void leave(TestSlave& till) { link->leave(till); }
  void tick() {
    link->world.clock.advance(MasterWaitingGateModel::kTickMs);
    QCoreApplication::processEvents();
  }
  void show(std::vector<AppRoute> routes) { router->replaceAll(std::move(routes)); }

  std::unique_ptr<testing::LinkedTillsWorld> link;
  std::shared_ptr<LocalMasterServer> server;
  std::shared_ptr<AppRouter> router = std::make_shared<AppRouter>(appRoutes(), AppRouterQueries{
      .isPosAuthenticated = [] { return true; },
      .isRestaurant = [this] { return restaurant; },
  });
  MasterWaitingGateModel gate;
  bool routerRegistered = true;
  bool runtimeRegistered = true;
  bool compact = false;
  bool restaurant = false;
  int basketRefreshes = 0;
};

TEST_F(MasterWaitingGateTest, ATillConnectingOverTheSalesScreenSendsItToWaitingAndItsLeavingBringsItBack) {
  show({AppRoute(RouteName("HomeRoute")), AppRoute(RouteName("SalesRoute"))});
  ASSERT_EQ(router->topRouteName(), QStringLiteral("SalesRoute"));
  gate.start();
  EXPECT_EQ(logText().count(QStringLiteral("MasterWaitingGate: baslatildi")), 1);
  tick();
  EXPECT_EQ(router->topRouteName(), QStringLiteral("SalesRoute"));

  TestSlave& till = connectTill(QStringLiteral("slave-b"));
  tick();
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute", "SalesRoute", "PosWaitingRoute"}));
  EXPECT_TRUE(logText().contains(QStringLiteral(
      "MasterWaitingGate: rota=SalesRoute bagli=slave-b ekranda=false karar=push yigin=HomeRoute>SalesRoute")))
      << logText().toStdString();
  // A second till changes nothing on screen; the ids are logged sorted, each
  // as the till sent it but with its controls escaped.
  connectTill(QStringLiteral("slave-a\nkarar=exit"));
  tick();
  tick();
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute", "SalesRoute", "PosWaitingRoute"}));
  EXPECT_FALSE(logText().contains(QStringLiteral("slave-a\nkarar=exit")));
  EXPECT_TRUE(logText().contains(QStringLiteral(",slave-b ekranda=true karar=none")));
  EXPECT_TRUE(logText().contains(QStringLiteral("bagli=slave-a")));
  EXPECT_EQ(basketRefreshes, 0);

  leave(till);
  tick();
  EXPECT_EQ(router->topRouteName(), QStringLiteral("PosWaitingRoute"));
  leave(*link->tills.back());
  tick();
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute", "SalesRoute"}));
  EXPECT_EQ(basketRefreshes, 1);
  EXPECT_TRUE(logText().contains(QStringLiteral("MasterWaitingGate: cikis deneme=1 yontem=popUntil hedef=SalesRoute")));
  tick();
  EXPECT_EQ(basketRefreshes, 1);
  EXPECT_EQ(gate.exitAttempts(), 0);
  // One line for each decision that changed, none for the repeated ones.
  EXPECT_EQ(logText().count(QStringLiteral("karar=push")), 1);
}

TEST_F(MasterWaitingGateTest, WaitingIsLeftToTheSignInScreensAndToACompactSalesPointsHome) {
  gate.start();
  connectTill(QStringLiteral("slave-1"));
  for (const char* signIn : {"PointOfSaleLoginRoute", "LoginRoute", "SplashRoute"}) {
    SCOPED_TRACE(signIn);
    show({AppRoute(RouteName(signIn))});
    tick();
    tick();
    EXPECT_EQ(router->stackNames(), QStringList{QString::fromLatin1(signIn)});
  }
  // Once a user has signed in and a page of the till shows, it waits.
  show({AppRoute(RouteName("HomeRoute"))});
  tick();
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute", "PosWaitingRoute"}));

  // A compact sales point: the waiting screen is home, and stays so.
  compact = true;
  leave(*link->tills.back());
  show({AppRoute(RouteName("PosWaitingRoute"))});
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(router->stackNames(), QStringList{"PosWaitingRoute"});
  EXPECT_EQ(basketRefreshes, 0);
}

TEST_F(MasterWaitingGateTest, ALoneWaitingScreenIsReplacedByTheSalesEntryOfTheTillsKindAndWidth) {
  const struct {
    bool restaurant;
    double width;
    const char* entry;
  } cases[] = {{true, 1024, "TablePlanRoute"}, {true, 400, "TablePlanRoute"}, {false, 1024, "SalesRoute"},
               {false, 601, "SalesRoute"},     {false, 600, "BasketRoute"},  {false, 400, "BasketRoute"}};
  gate.start();
  int refreshes = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    restaurant = c.restaurant;
    gate.setScreenWidth(c.width);
    show({AppRoute(RouteName("PosWaitingRoute"))});
    tick();
    EXPECT_EQ(router->stackNames(), QStringList{QString::fromLatin1(c.entry)});
    EXPECT_EQ(basketRefreshes, ++refreshes);
    EXPECT_TRUE(logText().contains(
        QStringLiteral("cikis deneme=1 yontem=replaceAll hedef=%1").arg(QString::fromLatin1(c.entry))));
    // Gone: the next tick decides none, which starts the attempts over.
    tick();
    EXPECT_EQ(gate.exitAttempts(), 0);
  }
  // Over a page that is no sales entry: popped once.
  restaurant = false;
  show({AppRoute(RouteName("HomeRoute")), AppRoute(RouteName("PosWaitingRoute"))});
  tick();
  EXPECT_EQ(router->stackNames(), QStringList{"HomeRoute"});
  EXPECT_TRUE(logText().contains(
      QStringLiteral("MasterWaitingGate: cikis deneme=1 yontem=maybePop sonuc=true yigin=HomeRoute")));
  tick();
  // The first sales entry from the bottom is the one popped to.
  show({AppRoute(RouteName("BasketRoute")), AppRoute(RouteName("SalesRoute")), AppRoute(RouteName("PosWaitingRoute"))});
  tick();
  EXPECT_EQ(router->stackNames(), QStringList{"BasketRoute"});
}

TEST_F(MasterWaitingGateTest, WithoutTheRouterOrTheRuntimeItWaitsAndSaysSoOnce) {
  show({AppRoute(RouteName("SalesRoute"))});
  connectTill(QStringLiteral("slave-1"));
  gate.start();
  runtimeRegistered = false;
  tick();
  tick();
  routerRegistered = false;
  runtimeRegistered = true;
  tick();
  EXPECT_EQ(router->stackNames(), QStringList{"SalesRoute"});
  EXPECT_EQ(logText().count(QStringLiteral("MasterWaitingGate: router/runtime kayitli degil")), 1);
  routerRegistered = true;
  tick();
  EXPECT_EQ(router->topRouteName(), QStringLiteral("PosWaitingRoute"));
  // Gone again: said once more.
  runtimeRegistered = false;
  tick();
  EXPECT_EQ(logText().count(QStringLiteral("MasterWaitingGate: router/runtime kayitli degil")), 2);
}

TEST_F(MasterWaitingGateTest, AFailedEvaluationIsLoggedAndTheNextTickTriesAgain) {
  show({AppRoute(RouteName("SalesRoute"))});
  int reads = 0;
  MasterWaitingGateSources sources;
  sources.router = [this] { return router; };
  sources.runtimeRegistered = [] { return true; };
  sources.connectedSlaves = [&reads]() -> QStringList {
    if (++reads == 1) throw std::runtime_error("registry is resetting");
    return {QStringLiteral("slave-1")};
  };
  gate.setSources(std::move(sources));
  gate.start();
  tick();
  EXPECT_TRUE(logText().contains(QStringLiteral("MasterWaitingGate: hata runtime_error registry is resetting")))
      << logText().toStdString();
  EXPECT_EQ(router->topRouteName(), QStringLiteral("SalesRoute"));
  tick();
  EXPECT_EQ(router->topRouteName(), QStringLiteral("PosWaitingRoute"));
}

// An exit that leaves the waiting screen showing is tried again every
// second: here the waiting screen was pushed many times over, so each pop
// uncovers another. Only attempts 1, 2, 3, 30 and 60 write their line; the
// lone last one is replaced by the sales screen.
TEST_F(MasterWaitingGateTest, AnExitThatDoesNotTakeEffectIsRetriedWithItsLinesThinnedOut) {
  show(std::vector<AppRoute>(62, AppRoute(RouteName("PosWaitingRoute"))));
  gate.start();
  for (int i = 0; i < 61; ++i) tick();
  EXPECT_EQ(gate.exitAttempts(), 61);
  EXPECT_EQ(router->stackNames(), QStringList{"PosWaitingRoute"});
  const QString log = logText();
  QList<int> written;
  for (int attempt = 1; attempt <= 61; ++attempt) {
    if (log.contains(QStringLiteral("cikis deneme=%1 yontem=maybePop sonuc=true").arg(attempt))) written << attempt;
  }
  EXPECT_EQ(written, (QList<int>{1, 2, 3, 30, 60}));
  tick();
  EXPECT_EQ(router->stackNames(), QStringList{"SalesRoute"});
  EXPECT_FALSE(logText().contains(QStringLiteral("cikis deneme=62")));
  EXPECT_EQ(basketRefreshes, 62);
  tick();
  EXPECT_EQ(gate.exitAttempts(), 0);
}

}  // namespace
}  // namespace oklavo
