// A page closed while what it asked the back-end is still on its way: every
// route of the route table (as the feature modules declare it) is opened
// once to learn which back-end paths it asks for, then opened again with the
// replies to those paths held back, and closed while they wait. When the
// replies come in, the page's view models and state holders are gone: the
// loads they started must end quietly (no use of freed memory, which the
// sanitizer build reports, no QML warning, which the tests' warning gate
// fails) and the till must go on working on the page below.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>
#include <chrono>
#include <cstdio>

#include "app/composition/feature_modules.h"
#include "core/cache/token_cache.h"
#include "core/router/app_router.h"
#include "core/utils/base_cubit.h"
#include "kit/navigation/app_navigator.h"
#include "testing/backend/account_endpoints.h"
#include "testing/backend/financial_account_endpoints.h"
#include "testing/backend/sim_history.h"
#include "testing/backend/table_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/real_input.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::appWindow;
using testing::awaitTask;
using testing::topRoute;
using testing::waitUntil;

// Records every state holder that publishes a state after it was closed.
class LateEmitWatch : public CubitObserver {
 public:
  LateEmitWatch() : previous_(CubitCore::observer()) { CubitCore::setObserver(this); }
  ~LateEmitWatch() override { CubitCore::setObserver(previous_); }
  void onCreate(const CubitCore& cubit) override {
    if (previous_) previous_->onCreate(cubit);
  }
  void onChange(const CubitCore& cubit) override {
    if (cubit.isClosed()) late << cubit.cubitName();
    if (previous_) previous_->onChange(cubit);
  }
  void onClose(const CubitCore& cubit) override {
    if (previous_) previous_->onClose(cubit);
  }
  QStringList late;

 private:
  CubitObserver* previous_;
};

class ClosedPages : public testing::RunningAppSuite {
 protected:
  static void SetUpTestSuite() {
    RunningAppSuite::SetUpTestSuite();
    sim::registerAccountEndpoints(backend_->server, backend_->customers, backend_->payments);
    sim::registerFinancialAccountEndpoints(backend_->server);
    // The restaurant's table plan and reservations.
    sim::registerTableEndpoints(backend_->server, backend_->baskets);
  }

  void startSignedIn(QSize size, bool restaurant) {
    backend_->server.data().salesPoint.businessType =
        restaurant ? QStringLiteral("Restaurant") : QStringLiteral("Retail");
    QString failure;
    ASSERT_TRUE(testing::startOnHome(*backend_, failure)) << failure.toStdString();
    testing::resizeWindow(size.width(), size.height());
  }

  // The request that opens a route, with a customer and a sale of the
  // simulated data where it names one.
  std::optional<AppRoute> requestFor(const RouteDefinition& route) {
    QVariantMap args;
    if (route.args) args = route.args->defaults().toMap();
    if (args.contains(QStringLiteral("customerId")))
      args[QStringLiteral("customerId")] = backend_->customers->all().front().id;
    if (args.contains(QStringLiteral("transactionId"))) {
      const sim::SimActivity sale = backend_->history->all().front();
      args[QStringLiteral("transactionId")] = sale.id;
      args[QStringLiteral("activityType")] = sale.activityType;
    }
    QString error;
    std::optional<AppRoute> request = AppRoute::fromName(*appRoutes(), route.name(), args, &error);
    EXPECT_TRUE(request) << route.name().toStdString() << ": " << error.toStdString();
    if (request && route.args && route.args->pathParameter) {
      request->withPathParameter(QString::fromLatin1(route.args->pathParameter),
                                 route.args->pathParameterValue(request->args()));
    }
    return request;
  }

  // Home, with the route pushed over it.
  bool open(const AppRoute& request, const QString& name) {
    auto router = AppNavigator::router();
    if (!router) return false;
    router->replaceAll({AppRoute(router->routeOf(RouteRole::home)), request});
    return waitUntil([&] { return topRoute() == name; }, 5s);
  }

  // Back to home alone; the closed page's items and models are destroyed.
  bool closeToHome() {
    auto router = AppNavigator::router();
    if (!router) return false;
    const QString home = router->routeOf(RouteRole::home).text();
    router->replaceAll({AppRoute(router->routeOf(RouteRole::home))});
    const bool back = waitUntil([&] { return topRoute() == home; }, 5s);
    // The stack view lets the page go after its transition, then deletes it later.
    for (int i = 0; i < 10; ++i) {
      QTest::qWait(30);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return back;
  }

  // What a page asks over HTTP while it opens and settles, web-socket hubs
  // left out (their connection is the till's, not the page's).
  static QSet<QString> pathsAskedSince(std::size_t before) {
    QSet<QString> paths;
    const auto& log = backend_->server.requests();
    for (std::size_t i = before; i < log.size(); ++i) {
      const QString& path = log[i].path;
      if (path.contains(QLatin1String("hub"), Qt::CaseInsensitive)) continue;
      paths.insert(path);
    }
    return paths;
  }

  // Opens every route with its replies held, closes it, lets the replies in;
  // the routes where a reply was held while the page closed go to `tried`.
  void closeEveryRouteWithRepliesHeld(bool restaurant, QStringList& tried) {
    for (const RouteDefinition& route : appRoutes()->routes()) {
      if (route.placeholder || route.traits.signInScreen || route.traits.restaurantOnly != restaurant) continue;
      const std::optional<AppRoute> request = requestFor(route);
      if (!request) continue;
      SCOPED_TRACE(route.name().toStdString());
      backend_->server.clearRequests();
      if (!open(*request, route.name())) {  // a guard refused it: nothing to close
        if (qEnvironmentVariableIsSet("OKLAVO_CLOSED_PAGES_DEBUG"))
          std::printf("%s: not opened (on %s)\n", qPrintable(route.name()), qPrintable(topRoute()));
        continue;
      }
      QTest::qWait(400);
      const QSet<QString> asked = pathsAskedSince(0);
      ASSERT_TRUE(closeToHome());
      if (asked.isEmpty()) continue;

      for (const QString& path : asked) backend_->server.script(path, sim::ScriptedReply::held());
      backend_->server.clearRequests();
      ASSERT_TRUE(open(*request, route.name()));
      const bool held = waitUntil([&] {
        for (const QString& path : asked) {
          if (backend_->server.heldCount(path) > 0) return true;
        }
        return false;
      }, 3s);
      ASSERT_TRUE(closeToHome());
      std::size_t released = 0;
      for (const QString& path : asked) released += backend_->server.release(path);
      // A hold the page did not use must not catch a later page's request.
      for (const QString& path : asked) backend_->server.clearScript(path);
      if (held && released > 0) tried << route.name();
      if (qEnvironmentVariableIsSet("OKLAVO_CLOSED_PAGES_DEBUG")) {
        std::printf("%s: held %d, released %zu, asked %s\n", qPrintable(route.name()), int(held), released,
                    qPrintable(QStringList(asked.begin(), asked.end()).join(QStringLiteral(" "))));
      }
      for (int i = 0; i < 20; ++i) QTest::qWait(25);
      EXPECT_EQ(topRoute(), AppNavigator::router()->routeOf(RouteRole::home).text())
          << "the till stays on home after the replies came in";
    }
  }
};

// Loads a person starts on an open page (a search typed, a refresh
// pressed) whose page closes before the reply.
TEST_F(ClosedPages, ALoadStartedByInputWhoseReplyComesAfterThePageClosedIsTakenQuietly) {
  const struct {
    bool restaurant;
    const char* route;
    const char* control;
    const char* typed;  // null: a click alone
    const char* path;
  } cases[] = {
      {false, "CustomersRoute", "customersTabletSearchField", "Ay", "/App/Party/ListCustomers"},
      {false, "TransactionRoute", "transactionSearch", "1001", "/App/Activity/List"},
      {true, "ReservationRoute", "reservationsNextDay", nullptr, "/App/Reservations/ListReservations"},
  };
  LateEmitWatch watch;
  std::optional<bool> started;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    if (started != c.restaurant) {
      startSignedIn(QSize(1280, 800), c.restaurant);
      if (HasFatalFailure()) return;
      started = c.restaurant;
    }
    const RouteDefinition* route = appRoutes()->find(QString::fromLatin1(c.route));
    ASSERT_TRUE(route);
    const std::optional<AppRoute> request = requestFor(*route);
    ASSERT_TRUE(request && open(*request, route->name()));
    QObject* control = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (control = testing::findVisible(c.control)) != nullptr; }, 10s));
    // The page's first load is in before the one under test is held.
    QTest::qWait(500);
    const QString path = QString::fromLatin1(c.path);
    backend_->server.script(path, sim::ScriptedReply::held());
    ASSERT_TRUE(testing::clickItem(control));
    if (c.typed) {
      testing::typeText(appWindow(), QString::fromUtf8(c.typed));
      testing::pressKey(appWindow(), Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([&] { return backend_->server.heldCount(path) > 0; }, 5s)) << "the input asks the back-end";
    ASSERT_TRUE(closeToHome());
    EXPECT_EQ(backend_->server.release(path), 1u);
    backend_->server.clearScript(path);
    for (int i = 0; i < 20; ++i) QTest::qWait(25);
    EXPECT_EQ(topRoute(), AppNavigator::router()->routeOf(RouteRole::home).text());
  }
  EXPECT_TRUE(watch.late.isEmpty()) << "published after close: " << watch.late.join(QStringLiteral(", ")).toStdString();
}

// A dialog closed while the load it started on opening waits for the
// back-end, by its own button or with the page under it: the dialog's model
// is let go with it.
TEST_F(ClosedPages, ADialogClosedWhileItsLoadIsHeldTakesTheReplyQuietly) {
  const struct {
    const char* route;
    const char* opener;
    const char* closer;  // null: the page is closed under the open dialog
    const char* path;
  } cases[] = {
      {"CustomerDetailRoute", "customerDetailCollect", "collectionFormClose", "/App/FinancialAccount/List"},
      {"SalesRoute", "salesCustomerButton", nullptr, "/App/Party/ListCustomers"},
  };
  LateEmitWatch watch;
  startSignedIn(QSize(1280, 800), false);
  if (HasFatalFailure()) return;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opener);
    const RouteDefinition* route = appRoutes()->find(QString::fromLatin1(c.route));
    ASSERT_TRUE(route);
    const std::optional<AppRoute> request = requestFor(*route);
    ASSERT_TRUE(request && open(*request, route->name()));
    QObject* opener = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (opener = testing::findVisible(c.opener)) != nullptr; }, 10s));
    QTest::qWait(300);
    const QString path = QString::fromLatin1(c.path);
    backend_->server.script(path, sim::ScriptedReply::held());
    ASSERT_TRUE(testing::clickItem(opener));
    ASSERT_TRUE(waitUntil([&] { return backend_->server.heldCount(path) > 0; }, 5s)) << "the dialog asks the back-end";
    QTest::qWait(300);  // the dialog's opening transition
    if (c.closer) {
      QObject* closer = nullptr;
      ASSERT_TRUE(waitUntil([&] { return (closer = testing::findVisible(c.closer)) != nullptr; }, 5s));
      ASSERT_TRUE(testing::clickItem(closer));
      ASSERT_TRUE(waitUntil([&] { return testing::findVisible(c.closer) == nullptr; }, 5s)) << "the dialog closes";
      for (int i = 0; i < 10; ++i) {
        QTest::qWait(30);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      }
    } else {
      ASSERT_TRUE(closeToHome());
    }
    EXPECT_EQ(backend_->server.release(path), 1u);
    backend_->server.clearScript(path);
    for (int i = 0; i < 20; ++i) QTest::qWait(25);
    if (c.closer) {
      EXPECT_EQ(topRoute(), route->name()) << "the page under the dialog stays";
      ASSERT_TRUE(closeToHome());
    }
    EXPECT_EQ(topRoute(), AppNavigator::router()->routeOf(RouteRole::home).text());
  }
  EXPECT_TRUE(watch.late.isEmpty()) << "published after close: " << watch.late.join(QStringLiteral(", ")).toStdString();
}

TEST_F(ClosedPages, EveryRouteClosedWhileItsRepliesAreHeldTakesThemQuietly) {
  LateEmitWatch watch;
  QStringList tried;
  for (bool restaurant : {false, true}) {
    startSignedIn(QSize(1280, 800), restaurant);
    if (HasFatalFailure()) return;
    closeEveryRouteWithRepliesHeld(restaurant, tried);
    if (HasFatalFailure()) return;
  }
  std::printf("closed with replies held: %s\n", qPrintable(tried.join(QStringLiteral(", "))));
  EXPECT_TRUE(watch.late.isEmpty()) << "published after close: " << watch.late.join(QStringLiteral(", ")).toStdString();
  // The screens that load their own state on opening were closed with a
  // reply in flight, not skipped for a cache or a refusing guard.
  for (const char* route : {"TransactionRoute", "CustomersRoute", "CustomerDetailRoute"}) {
    EXPECT_TRUE(tried.contains(QString::fromLatin1(route))) << route << " was not closed with a reply held";
  }
}

}  // namespace
}  // namespace oklavo
