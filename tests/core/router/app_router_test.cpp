/*
 * Runs the router with the application's real route table and checks what navigation does to the
 * stack, to waiting tasks, to observers and to the log. Most cases share a fixture: plain flags
 * answer the two guard questions, one observer records notifications as text, and a replaced log
 * writer collects lines. A case sets the flags, navigates and compares the outcome, often clearing
 * the records first so that only its own steps count. The remaining cases check the table, the
 * guard rules and a shared router's lifetime without the fixture.
 */
#include "core/router/app_router.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <set>

#include "app/composition/feature_modules.h"
#include "core/router/navigation_log.h"
#include "feature/barcode_scanner/barcode_scanner_routes.h"
#include "feature/basket/basket_routes.h"
#include "feature/collection/collection_routes.h"
#include "feature/customer_detail/customer_detail_routes.h"
#include "feature/customers/customers_routes.h"
#include "feature/dashboard/dashboard_routes.h"
#include "feature/history/history_routes.h"
#include "feature/home/home_routes.h"
#include "feature/login/login_routes.h"
#include "feature/point_of_sale_login/point_of_sale_login_routes.h"
#include "feature/pos_waiting/pos_waiting_routes.h"
#include "feature/receipt_park/receipt_park_routes.h"
#include "feature/sales/sales_routes.h"
#include "feature/splash/splash_routes.h"
#include "feature/splash/splash_routes.h"
#include "feature/tables/tables_routes.h"
#include "feature/tables/tables_routes.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

// Records the observer calls as "event:route<previous" lines.
class RecordingObserver : public RouteObserver {
 public:
  // Kept in the order the notifications arrive, so comparing the whole vector also checks their
  // sequence.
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
  // A null previous means nothing lies beneath the route and is written as "-": the first push on
  // an empty stack gives "push:SplashRoute<-".
  void record(const QString& event, const RouteEntry& route, const RouteEntry* previous) {
    calls.push_back(event + QLatin1Char(':') + route.name() + QLatin1Char('<') +
                    (previous ? previous->name() : QStringLiteral("-")));
  }
};

// A record that names the home screen, which takes no arguments.
struct StrayHomeArgs {
  // An argument record carries the route it belongs to, so pushing the bare record is enough to
  // aim at the home screen.
  static constexpr RouteName kRoute = kHomeRoute;
  std::optional<QString> key;
  OKLAVO_ROUTE_ARGS_FIELDS(StrayHomeArgs, key);
};

// Holds the router and everything that watches it. The flags and counters are declared before the
// router because its query lambdas reach them through the fixture.
class AppRouterTest : public ::testing::Test {
 protected:
  // The query lambdas read the flags when a guard asks, not at construction, so a case can flip a
  // flag between two navigations. Each call is also counted, which shows whether a guard asked at
  // all.
  AppRouterTest()
      : router(appRoutes(), {[this] {
                  ++tokenAsked;
                  return hasPosToken;
                },
                [this] {
                  ++moduleAsked;
                  return isRestaurant;
                }}),
        tester(&router, QAbstractItemModelTester::FailureReportingMode::Fatal),
        observer(std::make_shared<RecordingObserver>()) {
    // The log writer is shared by the whole process rather than owned by the router, so it has to
    // be set here and taken back in the destructor.
    navigation_log::setWriterForTesting(
        [this](bool, const QString& line) { logLines.push_back(line); });
    // Registered before the router starts, so the push of the splash is recorded too.
    router.addObserver(observer);
  }
  // The writer captures this fixture. It is reset in the destructor body, which runs before the
  // members go, so no later line is written into a destroyed vector.
  ~AppRouterTest() override { navigation_log::setWriterForTesting({}); }

  // Leaves the splash as the only entry, with the token question answered yes and no recorded
  // calls. Log lines are not cleared here; cases that count them do so themselves.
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
  // Watches the model signals during every fixture case and ends the process on a violation, so a
  // stack change with wrong row signals fails even where a case checks only names. Declared after
  // the router, it is destroyed before it.
  QAbstractItemModelTester tester;
  // Shared with the router; the fixture keeps its own pointer to read the calls.
  std::shared_ptr<RecordingObserver> observer;
};

TEST(AppRouteTableTest, TheTableHoldsEveryRouteTheFeaturesDeclareWithSplashInitial) {
  const RouteTable& table = *appRoutes();
  EXPECT_TRUE(table.problems().isEmpty()) << table.problems().join(QLatin1Char('\n')).toStdString();
  // A refused declaration does not enter the table, so a sum over the modules larger than the
  // table size would reveal one.
  size_t declared = 0;
  for (const FeatureModule* module : featureModules()) declared += module->routes().size();
  EXPECT_EQ(table.size(), declared);
  // The equality above would also hold if no module declared anything; this lower bound rules that
  // out.
  EXPECT_GE(table.size(), 23u);
  QStringList names;
  for (const RouteDefinition& route : table.routes()) {
    names << route.name();
    // Compares addresses: a lookup has to lead to the stored definition itself, not to an equal
    // one elsewhere.
    EXPECT_EQ(table.find(route.name()), &route) << route.name().toStdString();
    EXPECT_EQ(route.initial(), route.route == kSplashRoute) << route.name().toStdString();
  }
  // A set drops duplicates, so equal sizes mean that each name occurs once.
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
  // The doubled suffix is part of the name. The shorter spelling, checked below, must not be
  // found.
  EXPECT_TRUE(names.contains(QStringLiteral("TabletPaymentRouteRoute")));
  EXPECT_TRUE(names.contains(QStringLiteral("PairingScanRoute")));
  EXPECT_FALSE(table.find(QStringLiteral("TabletPaymentRoute")));
  // The roles code outside the features leads to.
  EXPECT_EQ(table.routeOf(RouteRole::initial), kSplashRoute);
  EXPECT_EQ(table.routeOf(RouteRole::tillSignIn), kPointOfSaleLoginRoute);
  EXPECT_EQ(table.routeOf(RouteRole::userSignIn), kLoginRoute);
  EXPECT_EQ(table.routeOf(RouteRole::home), kHomeRoute);
  EXPECT_EQ(table.routeOf(RouteRole::parkedReceipts), kReceiptParkRoute);
  EXPECT_EQ(table.routeOf(RouteRole::newCustomer), kAddCustomerRoute);
}

// Checks the two guard rules as plain functions of a flag and a route's traits, without a router
// or a stack.
TEST(RouteGuardRuleTest, IsRouteAllowed) {
  struct Case {
    // Goes to both guards: the first reads it as having a token, the second as being a restaurant.
    // With false, LoginRoute fails only the token rule and TablePlanRoute only the module rule.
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
    const RouteDefinition* route = appRoutes()->find(QString::fromLatin1(c.route));
    // Stops the test on an unknown name, because the next lines dereference the pointer.
    ASSERT_TRUE(route) << c.route;
    EXPECT_EQ(PosTokenGuard::isRouteAllowed(c.flag, route->traits), c.tokenGuard) << c.route << c.flag;
    EXPECT_EQ(SalesPointModuleGuard::isRouteAllowed(c.flag, route->traits), c.moduleGuard)
        << c.route << c.flag;
  }
}

// The second start must change nothing: one entry and one recorded push remain. The splash also
// has to appear before either question is answered, hence the zero counters.
TEST_F(AppRouterTest, StartShowsTheSplashWithoutAskingTheGuardsQuestions) {
  EXPECT_EQ(router.count(), 0);
  router.start();
  router.start();
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("SplashRoute")});
  EXPECT_EQ(observer->calls, std::vector<QString>{QStringLiteral("push:SplashRoute<-")});
  EXPECT_EQ(tokenAsked, 0);
  EXPECT_EQ(moduleAsked, 0);
}

// A refused target does not just fail to open: the guard's own destination takes the place of the
// whole stack. Without a token that is the till sign-in, without a restaurant the home screen.
TEST_F(AppRouterTest, GuardsCancelAndReplaceTheWholeStack) {
  enum How { Push, Replace, ReplaceAll };
  struct Case {
    bool token;
    bool restaurant;
    How how;
    // Push and Replace use the first target only; ReplaceAll takes the whole list.
    std::vector<AppRoute> targets;
    // The full stack afterwards, bottom first. An allowed push keeps the two starting pages, as in
    // splash, sales, LoginRoute, while a refused one leaves a single name.
    QStringList expected;
  };
  const QString splash = QStringLiteral("SplashRoute");
  const QString sales = QStringLiteral("SalesRoute");
  const std::vector<Case> cases = {
      {false, true, Push, {kLoginRoute}, {QStringLiteral("PointOfSaleLoginRoute")}},
      {false, true, Replace, {kLoginRoute}, {QStringLiteral("PointOfSaleLoginRoute")}},
      {false, true, ReplaceAll, {kLoginRoute}, {QStringLiteral("PointOfSaleLoginRoute")}},
      {true, false, Push, {kLoginRoute}, {splash, sales, QStringLiteral("LoginRoute")}},
      {true, false, Push, {kReservationRoute}, {QStringLiteral("HomeRoute")}},
      {true, false, Replace, {kTablePlanRoute}, {QStringLiteral("HomeRoute")}},
      {true, false, ReplaceAll, {kHomeRoute, kTablePlanRoute},
       {QStringLiteral("HomeRoute")}},
      {true, true, Push, {kReservationRoute}, {splash, sales, QStringLiteral("ReservationRoute")}},
      {true, true, ReplaceAll, {kHomeRoute, kTablePlanRoute},
       {QStringLiteral("HomeRoute"), QStringLiteral("TablePlanRoute")}},
      {false, false, Push, {kCustomersRoute}, {splash, sales, QStringLiteral("CustomersRoute")}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    hasPosToken = true;
    // Gives each case the same two pages to begin with, whatever the case before left behind. It
    // works without a call to start.
    router.replaceAll({kSplashRoute, kSalesRoute});
    // Applied only after the starting pages are in place, so the flags of the case bear on its own
    // navigation alone.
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

// Follows both tasks through a refusal: the refused push ends without a value, and so does the
// older push whose page is swept away with the stack.
TEST_F(AppRouterTest, RefusedPushFinishesEmptyAndEndsThePagesItReplaced) {
  startSignedIn();
  QCoro::Task<QVariant> sales = router.push(kSalesRoute);
  // Withdrawn after the sales page is open. Pages already on the stack are not checked again until
  // the next navigation.
  hasPosToken = false;
  QCoro::Task<QVariant> login = router.push(kLoginRoute);
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("PointOfSaleLoginRoute")});
  // An invalid QVariant stands for "no result". The time limit turns a task that never finishes
  // into a failure instead of a hang.
  EXPECT_FALSE(awaitTask(std::move(login), 2s).isValid());
  EXPECT_FALSE(awaitTask(std::move(sales), 2s).isValid());
  // The old pages leave from the top down before the destination is pushed. LoginRoute appears
  // nowhere, because a refused route never reaches the stack.
  EXPECT_EQ(observer->calls,
            (std::vector<QString>{QStringLiteral("push:SalesRoute<SplashRoute"),
                                  QStringLiteral("remove:SalesRoute<SplashRoute"),
                                  QStringLiteral("remove:SplashRoute<-"),
                                  QStringLiteral("push:PointOfSaleLoginRoute<-")}));
}

// Routes without a guarded trait must not cost a query, and a guarded route must cost exactly one
// of its own kind.
TEST_F(AppRouterTest, GuardsAskOnlyForTheirOwnRoutes) {
  startSignedIn();
  tokenAsked = moduleAsked = 0;
  router.push(kSalesRoute);
  router.replaceAll({kHomeRoute, kDashboardRoute});
  EXPECT_EQ(tokenAsked, 0);
  EXPECT_EQ(moduleAsked, 0);
  router.push(kLoginRoute);
  router.push(kReservationRoute);
  // Login asks for the token and is allowed. Reservation asks for the module, is refused and leads
  // to the home screen, and that redirect asks nothing more, so both counters stop at 1.
  EXPECT_EQ(tokenAsked, 1);
  EXPECT_EQ(moduleAsked, 1);
}

TEST_F(AppRouterTest, PushFinishesWithThePopResult) {
  startSignedIn();
  // The task stays pending while the scanner is open; the value handed to pop becomes its result.
  QCoro::Task<QVariant> scanner = router.push(BarcodeScannerRouteArgs{.returnBarcodeOnly = true});
  EXPECT_EQ(router.topRouteName(), QStringLiteral("BarcodeScannerRoute"));
  EXPECT_TRUE(router.pop(QStringLiteral("8690000000001")));
  EXPECT_EQ(awaitTask(std::move(scanner), 2s).toString(), QStringLiteral("8690000000001"));
  // The last entry cannot be popped: the call returns false and the stack keeps the splash.
  EXPECT_FALSE(router.pop(QStringLiteral("last")));
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("SplashRoute")});
}

// Covers a caller that gives its shared router away with the push. The pushed route has to keep
// the router alive, and leaving the route has to release it.
TEST(PushUnawaitedTest, TheRouterOutlivesItsCallerUntilTheRouteLeaves) {
  auto router = std::make_shared<AppRouter>(appRoutes(), AppRouterQueries{[] { return true; }, [] { return false; }});
  router->start();
  const std::weak_ptr<AppRouter> watched = router;
  // Taken before the move, since the shared pointer is empty afterwards. It is usable only as long
  // as the pushed route holds the router.
  AppRouter* const raw = router.get();
  pushUnawaited(std::move(router), AppRoute(kHomeRoute));
  ASSERT_FALSE(watched.expired());  // the pushed route holds it
  EXPECT_EQ(raw->topRouteName(), QStringLiteral("HomeRoute"));
  EXPECT_TRUE(raw->pop());
  // Waits rather than checking at once, so the release may happen after pop has returned.
  EXPECT_TRUE(testing::waitUntil([&] { return watched.expired(); }));
}

TEST_F(AppRouterTest, ReplacedAndRemovedPagesFinishWithoutResult) {
  startSignedIn();
  QCoro::Task<QVariant> sales = router.push(kSalesRoute);
  // Ends the sales task without a value and starts a task of its own for the new page.
  QCoro::Task<QVariant> basket = router.replace(kBasketRoute);
  EXPECT_FALSE(awaitTask(std::move(sales), 2s).isValid());
  router.push(kCustomersRoute);
  // Position 1 is the basket, between the splash and the customer list, so this removes a page
  // that is not on top.
  ASSERT_TRUE(router.remove(router.stack()[1].id));
  EXPECT_FALSE(awaitTask(std::move(basket), 2s).isValid());
  EXPECT_EQ(router.stackNames(),
            (QStringList{QStringLiteral("SplashRoute"), QStringLiteral("CustomersRoute")}));
}

// The same route may be on the stack twice, so removal goes by entry id rather than by name.
TEST_F(AppRouterTest, RemoveByIdentityTakesOnlyThatEntry) {
  startSignedIn();
  router.push(kCustomersRoute);
  router.push(CustomerDetailRouteArgs{.customerId = QStringLiteral("c1")});
  router.push(kCustomersRoute);
  std::vector<quint64> ids;
  // Index 0 is the splash, 1 and 3 are the customer lists, and 2 is the detail page between them.
  for (const RouteEntry& entry : router.stack()) ids.push_back(entry.id);
  EXPECT_EQ(std::set<quint64>(ids.begin(), ids.end()).size(), ids.size());

  observer->calls.clear();
  EXPECT_TRUE(router.remove(ids[1]));  // the first of the two customer lists
  EXPECT_EQ(router.stackNames(),
            (QStringList{QStringLiteral("SplashRoute"), QStringLiteral("CustomerDetailRoute"),
                         QStringLiteral("CustomersRoute")}));
  // The names alone could not tell which list went; the id shows that the later one stayed and
  // moved down a position.
  EXPECT_EQ(router.stack()[2].id, ids[3]);
  // The route reported with the removal is the neighbour beneath, not the page on top.
  EXPECT_EQ(observer->calls,
            std::vector<QString>{QStringLiteral("remove:CustomersRoute<SplashRoute")});
  // An id is spent once its entry is gone, and an unknown id is refused in the same way.
  EXPECT_FALSE(router.remove(ids[1]));
  EXPECT_FALSE(router.remove(9999));

  router.replaceAll({kHomeRoute});
  // The only entry cannot be removed either, so the stack does not become empty.
  EXPECT_FALSE(router.remove(router.stack()[0].id));
  EXPECT_EQ(router.count(), 1);
}

TEST_F(AppRouterTest, ReplaceAllRemovesTopDownThenPushesBottomUp) {
  startSignedIn();
  router.push(kSalesRoute);
  observer->calls.clear();
  router.replaceAll({kHomeRoute, kTablePlanRoute});  // retail
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("HomeRoute")});
  isRestaurant = true;
  router.replaceAll({kHomeRoute, kTablePlanRoute});
  // The first three lines come from the refused call, where TablePlanRoute is never pushed. The
  // rest show that HomeRoute is removed and pushed again, not carried over, although the new list
  // starts with it.
  EXPECT_EQ(observer->calls,
            (std::vector<QString>{
                QStringLiteral("remove:SalesRoute<SplashRoute"), QStringLiteral("remove:SplashRoute<-"),
                QStringLiteral("push:HomeRoute<-"), QStringLiteral("remove:HomeRoute<-"),
                QStringLiteral("push:HomeRoute<-"), QStringLiteral("push:TablePlanRoute<HomeRoute")}));
  // An empty list is ignored and does not clear the stack.
  router.replaceAll({});
  EXPECT_EQ(router.count(), 2);
}

// Each page above the named route is popped with its own notification, top first, and the named
// route stays.
TEST_F(AppRouterTest, PopUntilStopsAtTheNamedRoute) {
  startSignedIn();
  router.push(kSalesRoute);
  router.push(kBasketRoute);
  router.push(kPosWaitingRoute);
  observer->calls.clear();
  router.popUntil(kSalesRoute);
  EXPECT_EQ(router.topRouteName(), QStringLiteral("SalesRoute"));
  EXPECT_EQ(observer->calls, (std::vector<QString>{QStringLiteral("pop:PosWaitingRoute<BasketRoute"),
                                                   QStringLiteral("pop:BasketRoute<SalesRoute")}));
  // The dashboard is not on the stack, so popping runs down to the last entry and stops there.
  router.popUntil(kDashboardRoute);
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("SplashRoute")});
}

// The exceptions come out of the call itself, before any task is awaited, and leave both the stack
// and the observers untouched.
TEST_F(AppRouterTest, RequiredArgumentsAreAProgrammingError) {
  startSignedIn();
  for (RouteName route :
       {kTransactionDetailRoute, kInvoiceRoute, kWidgetDetailRoute}) {
    EXPECT_THROW(router.push(route), MissingRouteArgumentsError) << route.text().toStdString();
    EXPECT_THROW(router.replace(route), MissingRouteArgumentsError);
    // The home screen in front is valid, but the list is checked as a whole before anything is
    // replaced.
    EXPECT_THROW(router.replaceAll({kHomeRoute, route}), MissingRouteArgumentsError);
  }
  // This route can take its argument from the path, so what it misses is a path parameter,
  // reported by a different error.
  EXPECT_THROW(router.push(kCustomerDetailRoute), MissingPathParameterError);
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("SplashRoute")});
  EXPECT_TRUE(observer->calls.empty());
}

TEST_F(AppRouterTest, MissingOptionalArgumentsFallBackToDefaults) {
  startSignedIn();
  router.push(kBasketRoute);
  const BasketRouteArgs* basket = router.stack().back().argsAs<BasketRouteArgs>();
  ASSERT_TRUE(basket);
  EXPECT_EQ(*basket, BasketRouteArgs{});
  EXPECT_TRUE(basket->showCheckoutButton);
  EXPECT_TRUE(basket->handlesSystemBack);
  EXPECT_FALSE(basket->autoNavigateToPayment);

  // The path parameter "id" fills customerId in the record. The push after it goes the other way:
  // "c-7" in the record appears as the path parameter, so both forms agree on every entry.
  router.push(AppRoute(kCustomerDetailRoute).withPathParameter("id", "c-42"));
  EXPECT_EQ(router.stack().back().argsAs<CustomerDetailRouteArgs>()->customerId,
            QStringLiteral("c-42"));
  router.push(CustomerDetailRouteArgs{.customerId = QStringLiteral("c-7")});
  EXPECT_EQ(router.stack().back().pathParameters.value("id"), QStringLiteral("c-7"));
  router.push(kHomeRoute);
  // A route that takes no record keeps none, rather than a default one.
  EXPECT_TRUE(router.stack().back().args.empty());
}

TEST_F(AppRouterTest, VisibleRouteTrackerFollowsPushPopAndReplace) {
  std::vector<QString> changes;
  // The callback collects each reported name, including repeats.
  auto tracker = std::make_shared<VisibleRouteTracker>(
      [&changes](const QString& name) { changes.push_back(name); });
  router.addObserver(tracker);
  EXPECT_FALSE(tracker->visibleRouteName());

  hasPosToken = true;
  router.start();
  router.push(kSalesRoute);
  // Called without names, isAnyOf holds on the sales and basket pages and not on the customer
  // list.
  EXPECT_TRUE(tracker->isAnyOf());
  router.push(kCustomersRoute);
  EXPECT_FALSE(tracker->isAnyOf());
  router.pop();
  router.replace(kBasketRoute);
  EXPECT_TRUE(tracker->isAnyOf());
  router.push(kHomeRoute);
  router.remove(router.stack().back().id);  // removals are not tracked
  EXPECT_EQ(tracker->visibleRouteName(), QStringLiteral("HomeRoute"));
  router.replaceAll({kHomeRoute, kDashboardRoute});

  // A pop reports the page that comes back, here SalesRoute. The two HomeRoute entries are the
  // single push and the one made by replaceAll; the removal between them reports nothing.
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
  // Guards the range below, which needs five lines. Only the first five are compared; those of the
  // later navigations are not.
  ASSERT_GE(trackerLines.size(), expectedLines.size());
  EXPECT_EQ(std::vector<QString>(trackerLines.begin(), trackerLines.begin() + 5), expectedLines);
}

TEST_F(AppRouterTest, AppRouteObserverWritesOneLinePerPushPopAndReplace) {
  router.addObserver(std::make_shared<AppRouteObserver>());
  startSignedIn();
  // Drops the lines written by starting the router.
  logLines.clear();
  router.push(kSalesRoute);
  router.replace(kBasketRoute);
  router.pop();
  router.push(kHomeRoute);
  router.remove(router.stack().back().id);
  // A pop names the page that leaves, unlike the tracker, which names the one uncovered. The final
  // removal writes no line.
  EXPECT_EQ(logLines, (std::vector<QString>{"🧭 Route push: SalesRoute", "🧭 Route replace: BasketRoute",
                                            "🧭 Route pop: BasketRoute", "🧭 Route push: HomeRoute"}));
}

// An observer may navigate from inside a notification, so the stack must already be complete when
// the notification goes out.
TEST_F(AppRouterTest, ObserverThatNavigatesSeesAConsistentStack) {
  // An observer that redirects every visit of the dashboard to the home screen.
  class Redirecting : public RouteObserver {
   public:
    explicit Redirecting(AppRouter& router) : router_(router) {}
    void didPush(const RouteEntry& route, const RouteEntry*) override {
      // The replacement is announced through didReplace, so it does not lead back into this
      // method.
      if (route.route == kDashboardRoute) router_.replace(kHomeRoute);
    }
    AppRouter& router_;
  };
  // Added after the recorder, which therefore notes the dashboard's push first and the replacement
  // last.
  router.addObserver(std::make_shared<Redirecting>(router));
  startSignedIn();
  router.push(kDashboardRoute);
  EXPECT_EQ(router.stackNames(), (QStringList{QStringLiteral("SplashRoute"), QStringLiteral("HomeRoute")}));
  EXPECT_EQ(observer->calls.back(), QStringLiteral("replace:HomeRoute<DashboardRoute"));
}

// Navigation by name takes a map instead of a record and answers with true or false, as QML has no
// use for C++ exceptions.
TEST_F(AppRouterTest, QmlNavigationByNameAndTheModelRoles) {
  startSignedIn();
  EXPECT_TRUE(router.pushNamed(QStringLiteral("InvoiceRoute"),
                               {{QStringLiteral("invoiceUrl"), QStringLiteral("https://d/1.pdf")}}));
  // Rows follow the stack, so the last row is the top entry.
  const QModelIndex top = router.index(router.rowCount() - 1);
  EXPECT_EQ(top.data(AppRouter::RouteNameRole).toString(), QStringLiteral("InvoiceRoute"));
  EXPECT_EQ(top.data(AppRouter::RouteArgumentsRole).toMap().value("invoiceUrl"),
            QStringLiteral("https://d/1.pdf"));
  EXPECT_EQ(top.data(AppRouter::EntryIdRole).toULongLong(), router.stack().back().id);
  EXPECT_EQ(router.roleNames().value(AppRouter::RouteNameRole), QByteArray("routeName"));

  logLines.clear();
  // Four refusals follow: a missing required field, an unknown name, an argument for a route that
  // takes none, and a record with only one of its required fields. Each returns false, writes one
  // log line and leaves the two entries alone.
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

TEST_F(AppRouterTest, RoutesTheTableDoesNotHoldAreRefusedWithAnErrorLine) {
  startSignedIn();
  logLines.clear();
  constexpr RouteName kStrayRoute{"StrayRoute"};
  EXPECT_FALSE(awaitTask(router.push(kStrayRoute), 2s).isValid());
  EXPECT_FALSE(awaitTask(router.replace(kStrayRoute), 2s).isValid());
  // One unknown name refuses the whole list, so the valid home screen is not shown either.
  router.replaceAll({kHomeRoute, kStrayRoute});
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("SplashRoute")});
  EXPECT_TRUE(observer->calls.empty());
  // One line for each of the three calls above.
  EXPECT_EQ(logLines, std::vector<QString>(3, QStringLiteral("AppRouter: navigation failed: Unknown route \"StrayRoute\"")));

  // A record the route does not take is a programming error, like missing arguments.
  EXPECT_THROW(router.push(StrayHomeArgs{}), RouteBuildError);
  EXPECT_EQ(router.stackNames(), QStringList{QStringLiteral("SplashRoute")});
}

TEST_F(AppRouterTest, QmlNavigationToTheAccountCardCarriesItsPathParameter) {
  startSignedIn();
  // Stops here on failure, because the lines below expect the top entry to hold the customer
  // record.
  ASSERT_TRUE(router.pushNamed(QStringLiteral("CustomerDetailRoute"), {{QStringLiteral("customerId"), QStringLiteral("c-9")}}));
  // The map uses the field name customerId; the entry also carries the value under the path name
  // "id".
  EXPECT_EQ(router.stack().back().pathParameters.value("id"), QStringLiteral("c-9"));
  EXPECT_EQ(router.stack().back().argsAs<CustomerDetailRouteArgs>()->customerId, QStringLiteral("c-9"));
}

}  // namespace
}  // namespace oklavo
