#include "core/router/app_router.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <set>

#include "core/router/navigation_log.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

// Records the observer calls as "event:route<previous" lines.
class RecordingObserver : public RouteObserver {
 public:
  std::vector<QString> calls;
  void didPush(const RouteEntry& route, const RouteEntry* previous) override {
    record(QStringLiteral("push"), route, previous);
  }
  void didPop(const RouteEntry& route, const RouteEntry* previous) override {
    record(QStringLiteral("pop"), route, previous);
  }
  void didReplace(const RouteEntry& newRoute, const RouteEntry& oldRoute) override {
    calls.push_back(QStringLiteral("replace:") + newRoute.name() + QStringLiteral("<") +
                    oldRoute.name());
  }
  void didRemove(const RouteEntry& route, const RouteEntry* previous) override {
    record(QStringLiteral("remove"), route, previous);
  }

 private:
  void record(const QString& event, const RouteEntry& route, const RouteEntry* previous) {
    calls.push_back(event + QLatin1Char(':') + route.name() + QLatin1Char('<') +
                    (previous ? previous->name() : QStringLiteral("-")));
  }
};

class AppRouterTest : public ::testing::Test {
 protected:
  AppRouterTest()
      : router({[this] {
                  ++tokenAsked;
                  return hasPosToken;
                },
                [this] {
                  ++moduleAsked;
                  return isRestaurant;
                }}),
        tester(&router, QAbstractItemModelTester::FailureReportingMode::Fatal),
        observer(std::make_shared<RecordingObserver>()) {
    navigation_log::setWriterForTesting(
        [this](bool, const QString& line) { logLines.push_back(line); });
    router.addObserver(observer);
  }
  ~AppRouterTest() override { navigation_log::setWriterForTesting({}); }

  void startSignedIn() {
    hasPosToken = true;
    router.start();
    observer->calls.clear();
  }

  bool hasPosToken = false;
  bool isRestaurant = false;
  int tokenAsked = 0;
  int moduleAsked = 0;
  std::vector<QString> logLines;
  AppRouter router;
  QAbstractItemModelTester tester;
  std::shared_ptr<RecordingObserver> observer;
};

TEST(AppRouteTableTest, TwentyThreeRoutesInOrderWithSplashInitial) {
  const auto table = AppRouter::routes();
  ASSERT_EQ(table.size(), 23u);
  QStringList names;
  for (size_t i = 0; i < table.size(); ++i) {
    names << QString::fromLatin1(table[i].name);
    EXPECT_EQ(size_t(table[i].route), i) << table[i].name;
    EXPECT_EQ(routeNameFromText(names.last()), table[i].route);
    EXPECT_EQ(table[i].initial, table[i].route == RouteName::SplashRoute);
  }
  EXPECT_EQ(names.first(), QStringLiteral("HomeRoute"));
  EXPECT_EQ(names[15], QStringLiteral("TabletPaymentRouteRoute"));
  EXPECT_EQ(names.last(), QStringLiteral("PairingScanRoute"));
  EXPECT_FALSE(routeNameFromText(QStringLiteral("TabletPaymentRoute")));
}

TEST(RouteGuardRuleTest, IsRouteAllowed) {
  struct Case {
    bool flag;
    const char* route;
    bool tokenGuard;
    bool moduleGuard;
  };
  const Case cases[] = {
      {false, "LoginRoute", false, true},      {true, "LoginRoute", true, true},
      {false, "TablePlanRoute", true, false},  {true, "TablePlanRoute", true, true},
      {false, "ReservationRoute", true, false}, {true, "ReservationRoute", true, true},
      {false, "SplashRoute", true, true},      {false, "HomeRoute", true, true},
      {false, "PointOfSaleLoginRoute", true, true},
  };
  for (const Case& c : cases) {
    const QString route = QString::fromLatin1(c.route);
    EXPECT_EQ(PosTokenGuard::isRouteAllowed(c.flag, route), c.tokenGuard) << c.route << c.flag;
    EXPECT_EQ(SalesPointModuleGuard::isRouteAllowed(c.flag, route), c.moduleGuard)
        << c.route << c.flag;
  }
}

TEST_F(AppRouterTest, StartShowsTheSplashWithoutAskingTheGuardsQuestions) {
  EXPECT_EQ(router.count(), 0);
  router.start();
  router.start();
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("SplashRoute")});
  EXPECT_EQ(observer->calls, std::vector<QString>{QStringLiteral("push:SplashRoute<-")});
  EXPECT_EQ(tokenAsked, 0);
  EXPECT_EQ(moduleAsked, 0);
}

TEST_F(AppRouterTest, GuardsCancelAndReplaceTheWholeStack) {
  enum How { Push, Replace, ReplaceAll };
  struct Case {
    bool token;
    bool restaurant;
    How how;
    std::vector<AppRoute> targets;
    QStringList expected;
  };
  const QString splash = QStringLiteral("SplashRoute");
  const QString sales = QStringLiteral("SalesRoute");
  const std::vector<Case> cases = {
      {false, true, Push, {RouteName::LoginRoute}, {QStringLiteral("PointOfSaleLoginRoute")}},
      {false, true, Replace, {RouteName::LoginRoute}, {QStringLiteral("PointOfSaleLoginRoute")}},
      {false, true, ReplaceAll, {RouteName::LoginRoute}, {QStringLiteral("PointOfSaleLoginRoute")}},
      {true, false, Push, {RouteName::LoginRoute}, {splash, sales, QStringLiteral("LoginRoute")}},
      {true, false, Push, {RouteName::ReservationRoute}, {QStringLiteral("HomeRoute")}},
      {true, false, Replace, {RouteName::TablePlanRoute}, {QStringLiteral("HomeRoute")}},
      {true, false, ReplaceAll, {RouteName::HomeRoute, RouteName::TablePlanRoute},
       {QStringLiteral("HomeRoute")}},
      {true, true, Push, {RouteName::ReservationRoute}, {splash, sales, QStringLiteral("ReservationRoute")}},
      {true, true, ReplaceAll, {RouteName::HomeRoute, RouteName::TablePlanRoute},
       {QStringLiteral("HomeRoute"), QStringLiteral("TablePlanRoute")}},
      {false, false, Push, {RouteName::CustomersRoute}, {splash, sales, QStringLiteral("CustomersRoute")}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    hasPosToken = true;
    router.replaceAll({RouteName::SplashRoute, RouteName::SalesRoute});
    hasPosToken = c.token;
    isRestaurant = c.restaurant;
    switch (c.how) {
      case Push: router.push(c.targets.front()); break;
      case Replace: router.replace(c.targets.front()); break;
      case ReplaceAll: router.replaceAll(c.targets); break;
    }
    EXPECT_EQ(router.stackNames(), c.expected) << "case " << i;
  }
}

TEST_F(AppRouterTest, RefusedPushFinishesEmptyAndEndsThePagesItReplaced) {
  startSignedIn();
  QCoro::Task<QVariant> sales = router.push(RouteName::SalesRoute);
  hasPosToken = false;
  QCoro::Task<QVariant> login = router.push(RouteName::LoginRoute);
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("PointOfSaleLoginRoute")});
  EXPECT_FALSE(awaitTask(std::move(login), 2s).isValid());
  EXPECT_FALSE(awaitTask(std::move(sales), 2s).isValid());
  EXPECT_EQ(observer->calls,
            (std::vector<QString>{QStringLiteral("push:SalesRoute<SplashRoute"),
                                  QStringLiteral("remove:SalesRoute<SplashRoute"),
                                  QStringLiteral("remove:SplashRoute<-"),
                                  QStringLiteral("push:PointOfSaleLoginRoute<-")}));
}

TEST_F(AppRouterTest, GuardsAskOnlyForTheirOwnRoutes) {
  startSignedIn();
  tokenAsked = moduleAsked = 0;
  router.push(RouteName::SalesRoute);
  router.replaceAll({RouteName::HomeRoute, RouteName::DashboardRoute});
  EXPECT_EQ(tokenAsked, 0);
  EXPECT_EQ(moduleAsked, 0);
  router.push(RouteName::LoginRoute);
  router.push(RouteName::ReservationRoute);
  EXPECT_EQ(tokenAsked, 1);
  EXPECT_EQ(moduleAsked, 1);
}

TEST_F(AppRouterTest, PushFinishesWithThePopResult) {
  startSignedIn();
  QCoro::Task<QVariant> scanner = router.push(BarcodeScannerRouteArgs{.returnBarcodeOnly = true});
  EXPECT_EQ(router.topRouteName(), QStringLiteral("BarcodeScannerRoute"));
  EXPECT_TRUE(router.pop(QStringLiteral("8690000000001")));
  EXPECT_EQ(awaitTask(std::move(scanner), 2s).toString(), QStringLiteral("8690000000001"));
  EXPECT_FALSE(router.pop(QStringLiteral("last")));
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("SplashRoute")});
}

TEST_F(AppRouterTest, ReplacedAndRemovedPagesFinishWithoutResult) {
  startSignedIn();
  QCoro::Task<QVariant> sales = router.push(RouteName::SalesRoute);
  QCoro::Task<QVariant> basket = router.replace(RouteName::BasketRoute);
  EXPECT_FALSE(awaitTask(std::move(sales), 2s).isValid());
  router.push(RouteName::CustomersRoute);
  ASSERT_TRUE(router.remove(router.stack()[1].id));
  EXPECT_FALSE(awaitTask(std::move(basket), 2s).isValid());
  EXPECT_EQ(router.stackNames(),
            (QStringList{QStringLiteral("SplashRoute"), QStringLiteral("CustomersRoute")}));
}

TEST_F(AppRouterTest, RemoveByIdentityTakesOnlyThatEntry) {
  startSignedIn();
  router.push(RouteName::CustomersRoute);
  router.push(CustomerDetailRouteArgs{.customerId = QStringLiteral("c1")});
  router.push(RouteName::CustomersRoute);
  std::vector<quint64> ids;
  for (const RouteEntry& entry : router.stack()) ids.push_back(entry.id);
  EXPECT_EQ(std::set<quint64>(ids.begin(), ids.end()).size(), ids.size());

  observer->calls.clear();
  EXPECT_TRUE(router.remove(ids[1]));  // the first of the two customer lists
  EXPECT_EQ(router.stackNames(),
            (QStringList{QStringLiteral("SplashRoute"), QStringLiteral("CustomerDetailRoute"),
                         QStringLiteral("CustomersRoute")}));
  EXPECT_EQ(router.stack()[2].id, ids[3]);
  EXPECT_EQ(observer->calls,
            std::vector<QString>{QStringLiteral("remove:CustomersRoute<SplashRoute")});
  EXPECT_FALSE(router.remove(ids[1]));
  EXPECT_FALSE(router.remove(9999));

  router.replaceAll({RouteName::HomeRoute});
  EXPECT_FALSE(router.remove(router.stack()[0].id));
  EXPECT_EQ(router.count(), 1);
}

TEST_F(AppRouterTest, ReplaceAllRemovesTopDownThenPushesBottomUp) {
  startSignedIn();
  router.push(RouteName::SalesRoute);
  observer->calls.clear();
  router.replaceAll({RouteName::HomeRoute, RouteName::TablePlanRoute});  // retail
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("HomeRoute")});
  isRestaurant = true;
  router.replaceAll({RouteName::HomeRoute, RouteName::TablePlanRoute});
  EXPECT_EQ(observer->calls,
            (std::vector<QString>{
                QStringLiteral("remove:SalesRoute<SplashRoute"), QStringLiteral("remove:SplashRoute<-"),
                QStringLiteral("push:HomeRoute<-"), QStringLiteral("remove:HomeRoute<-"),
                QStringLiteral("push:HomeRoute<-"), QStringLiteral("push:TablePlanRoute<HomeRoute")}));
  router.replaceAll({});
  EXPECT_EQ(router.count(), 2);
}

TEST_F(AppRouterTest, PopUntilStopsAtTheNamedRoute) {
  startSignedIn();
  router.push(RouteName::SalesRoute);
  router.push(RouteName::BasketRoute);
  router.push(RouteName::PosWaitingRoute);
  observer->calls.clear();
  router.popUntil(RouteName::SalesRoute);
  EXPECT_EQ(router.topRouteName(), QStringLiteral("SalesRoute"));
  EXPECT_EQ(observer->calls, (std::vector<QString>{QStringLiteral("pop:PosWaitingRoute<BasketRoute"),
                                                   QStringLiteral("pop:BasketRoute<SalesRoute")}));
  router.popUntil(RouteName::DashboardRoute);
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("SplashRoute")});
}

TEST_F(AppRouterTest, RequiredArgumentsAreAProgrammingError) {
  startSignedIn();
  for (RouteName route :
       {RouteName::TransactionDetailRoute, RouteName::InvoiceRoute, RouteName::WidgetDetailRoute}) {
    EXPECT_THROW(router.push(route), MissingRouteArgumentsError) << routeNameText(route).toStdString();
    EXPECT_THROW(router.replace(route), MissingRouteArgumentsError);
    EXPECT_THROW(router.replaceAll({RouteName::HomeRoute, route}), MissingRouteArgumentsError);
  }
  EXPECT_THROW(router.push(RouteName::CustomerDetailRoute), MissingPathParameterError);
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("SplashRoute")});
  EXPECT_TRUE(observer->calls.empty());
}

TEST_F(AppRouterTest, MissingOptionalArgumentsFallBackToDefaults) {
  startSignedIn();
  router.push(RouteName::BasketRoute);
  const BasketRouteArgs* basket = router.stack().back().argsAs<BasketRouteArgs>();
  ASSERT_TRUE(basket);
  EXPECT_EQ(*basket, BasketRouteArgs{});
  EXPECT_TRUE(basket->showCheckoutButton);
  EXPECT_TRUE(basket->handlesSystemBack);
  EXPECT_FALSE(basket->autoNavigateToPayment);

  router.push(AppRoute(RouteName::CustomerDetailRoute).withPathParameter("id", "c-42"));
  EXPECT_EQ(router.stack().back().argsAs<CustomerDetailRouteArgs>()->customerId,
            QStringLiteral("c-42"));
  router.push(CustomerDetailRouteArgs{.customerId = QStringLiteral("c-7")});
  EXPECT_EQ(router.stack().back().pathParameters.value("id"), QStringLiteral("c-7"));
  router.push(RouteName::HomeRoute);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(router.stack().back().args));
}

TEST_F(AppRouterTest, VisibleRouteTrackerFollowsPushPopAndReplace) {
  std::vector<QString> changes;
  auto tracker = std::make_shared<VisibleRouteTracker>(
      [&changes](const QString& name) { changes.push_back(name); });
  router.addObserver(tracker);
  EXPECT_FALSE(tracker->visibleRouteName());

  hasPosToken = true;
  router.start();
  router.push(RouteName::SalesRoute);
  EXPECT_TRUE(tracker->isAnyOf());
  router.push(RouteName::CustomersRoute);
  EXPECT_FALSE(tracker->isAnyOf());
  router.pop();
  router.replace(RouteName::BasketRoute);
  EXPECT_TRUE(tracker->isAnyOf());
  router.push(RouteName::HomeRoute);
  router.remove(router.stack().back().id);  // removals are not tracked
  EXPECT_EQ(tracker->visibleRouteName(), QStringLiteral("HomeRoute"));
  router.replaceAll({RouteName::HomeRoute, RouteName::DashboardRoute});

  EXPECT_EQ(changes, (std::vector<QString>{"SplashRoute", "SalesRoute", "CustomersRoute",
                                           "SalesRoute", "BasketRoute", "HomeRoute", "HomeRoute",
                                           "DashboardRoute"}));
  EXPECT_EQ(tracker->visibleRouteName(), QStringLiteral("DashboardRoute"));
  const std::vector<QString> expectedLines = {
      "🗺️ VisibleRouteTracker[push] → SplashRoute", "🗺️ VisibleRouteTracker[push] → SalesRoute",
      "🗺️ VisibleRouteTracker[push] → CustomersRoute", "🗺️ VisibleRouteTracker[pop] → SalesRoute",
      "🗺️ VisibleRouteTracker[replace] → BasketRoute"};
  std::vector<QString> trackerLines;
  for (const QString& line : logLines)
    if (line.contains(QStringLiteral("VisibleRouteTracker"))) trackerLines.push_back(line);
  ASSERT_GE(trackerLines.size(), expectedLines.size());
  EXPECT_EQ(std::vector<QString>(trackerLines.begin(), trackerLines.begin() + 5), expectedLines);
}

TEST_F(AppRouterTest, AppRouteObserverWritesOneLinePerPushPopAndReplace) {
  router.addObserver(std::make_shared<AppRouteObserver>());
  startSignedIn();
  logLines.clear();
  router.push(RouteName::SalesRoute);
  router.replace(RouteName::BasketRoute);
  router.pop();
  router.push(RouteName::HomeRoute);
  router.remove(router.stack().back().id);
  EXPECT_EQ(logLines, (std::vector<QString>{"🧭 Route push: SalesRoute", "🧭 Route replace: BasketRoute",
                                            "🧭 Route pop: BasketRoute", "🧭 Route push: HomeRoute"}));
}

TEST_F(AppRouterTest, ObserverThatNavigatesSeesAConsistentStack) {
  // An observer that redirects every visit of the dashboard to the home screen.
  class Redirecting : public RouteObserver {
   public:
    explicit Redirecting(AppRouter& router) : router_(router) {}
    void didPush(const RouteEntry& route, const RouteEntry*) override {
      if (route.route == RouteName::DashboardRoute) router_.replace(RouteName::HomeRoute);
    }
    AppRouter& router_;
  };
  router.addObserver(std::make_shared<Redirecting>(router));
  startSignedIn();
  router.push(RouteName::DashboardRoute);
  EXPECT_EQ(router.stackNames(), (QStringList{QStringLiteral("SplashRoute"), QStringLiteral("HomeRoute")}));
  EXPECT_EQ(observer->calls.back(), QStringLiteral("replace:HomeRoute<DashboardRoute"));
}

TEST_F(AppRouterTest, QmlNavigationByNameAndTheModelRoles) {
  startSignedIn();
  EXPECT_TRUE(router.pushNamed(QStringLiteral("InvoiceRoute"),
                               {{QStringLiteral("invoiceUrl"), QStringLiteral("https://d/1.pdf")}}));
  const QModelIndex top = router.index(router.rowCount() - 1);
  EXPECT_EQ(top.data(AppRouter::RouteNameRole).toString(), QStringLiteral("InvoiceRoute"));
  EXPECT_EQ(top.data(AppRouter::RouteArgumentsRole).toMap().value("invoiceUrl"),
            QStringLiteral("https://d/1.pdf"));
  EXPECT_EQ(top.data(AppRouter::EntryIdRole).toULongLong(), router.stack().back().id);
  EXPECT_EQ(router.roleNames().value(AppRouter::RouteNameRole), QByteArray("routeName"));

  logLines.clear();
  EXPECT_FALSE(router.pushNamed(QStringLiteral("InvoiceRoute")));
  EXPECT_FALSE(router.pushNamed(QStringLiteral("NoSuchRoute")));
  EXPECT_FALSE(router.pushNamed(QStringLiteral("HomeRoute"), {{QStringLiteral("x"), 1}}));
  EXPECT_FALSE(router.replaceNamed(QStringLiteral("TransactionDetailRoute"),
                                   {{QStringLiteral("transactionId"), QStringLiteral("t")}}));
  EXPECT_EQ(logLines.size(), 4u);
  EXPECT_EQ(router.count(), 2);

  EXPECT_TRUE(router.replaceNamed(QStringLiteral("SalesRoute")));
  EXPECT_TRUE(router.pop());
  EXPECT_EQ(router.topRouteName(), QStringLiteral("SplashRoute"));
  EXPECT_FALSE(router.canPop());
}

}  // namespace
}  // namespace oklavo
