// An idle till spends nothing: the application started as the host starts it,
// offscreen against the simulated back-end, is taken through the till
// sign-in, the user sign-in, home, sales, basket and payment screens; once
// each screen has settled, no animation runs (shown or hidden) and no timer
// shorter than a second is active.

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include "feature/basket/basket_routes.h"
#include "feature/sales/sales_routes.h"
#include "tests/support/qt_print.h"
#include "tests/support/running_app.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::appWindow;
using testing::findVisible;
using testing::topRoute;
using testing::waitUntil;

QString describe(QObject* object) {
  QString path;
  for (QObject* at = object; at; at = at->parent()) {
    QString name = at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName();
    path = path.isEmpty() ? name : name + QStringLiteral(" / ") + path;
    if (path.size() > 300) break;
  }
  return path;
}

// What keeps the window busy: running animations, active timers shorter
// than a second (QML timers, QTimer objects and the timers of the
// application's own objects).
QStringList busyThings(QQuickWindow* window) {
  QStringList found;
  QList<QObject*> objects = window->contentItem()->findChildren<QObject*>();
  objects.append(window->findChildren<QObject*>());
  QSet<QObject*> seen;
  for (QObject* object : objects) {
    if (seen.contains(object)) continue;
    seen.insert(object);
    if (object->inherits("QQuickAbstractAnimation") && object->property("running").toBool()) {
      found << QStringLiteral("animation running: ") + describe(object);
    }
    if (object->inherits("QQuickBusyIndicator") && object->property("running").toBool()) {
      found << QStringLiteral("busy indicator running: ") + describe(object);
    }
    if (object->inherits("QQmlTimer") && object->property("running").toBool() &&
        object->property("interval").toInt() < 1000) {
      found << QStringLiteral("timer of %1 ms: ").arg(object->property("interval").toInt()) + describe(object);
    }
    if (auto* timer = qobject_cast<QTimer*>(object); timer && timer->isActive() && timer->interval() < 1000) {
      found << QStringLiteral("QTimer of %1 ms: ").arg(timer->interval()) + describe(object);
    }
    if (QString::fromLatin1(object->metaObject()->className()).startsWith(QLatin1String("oklavo::"))) {
      for (const auto& info : QAbstractEventDispatcher::instance()->registeredTimers(object)) {
        if (info.interval < 1000) found << QStringLiteral("timer of %1 ms: ").arg(info.interval) + describe(object);
      }
    }
  }
  return found;
}

class IdleScreens : public testing::RunningAppSuite {
 protected:

  // Waits (generously) for the screen to settle, then says what is still busy.
  static void expectIdle(const char* screen) {
    QQuickWindow* window = appWindow();
    ASSERT_TRUE(window);
    QStringList busy;
    const bool idle = waitUntil(
        [&] {
          busy = busyThings(window);
          return busy.isEmpty();
        },
        15s);
    EXPECT_TRUE(idle) << screen << " is not idle:\n  " << busy.join(QStringLiteral("\n  ")).toStdString();
  }

  static void go(RouteName route) {
    auto router = AppNavigator::router();
    ASSERT_TRUE(router);
    router->push(route);
  }
};

TEST_F(IdleScreens, SignInHomeSalesBasketAndPaymentSpendNothingWhileIdle) {
  QObject* till = nullptr;
  ASSERT_NO_FATAL_FAILURE(testing::startOnTillSignIn(*backend_, till));
  expectIdle("the till sign-in");

  ASSERT_TRUE(testing::clickItem(findVisible("methodPassword")));
  till->setProperty("salesPointNumber", QStringLiteral("4827153"));
  till->setProperty("password", QStringLiteral("2468"));
  QMetaObject::invokeMethod(till, "submit");
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("LoginRoute"); }, 10s)) << topRoute().toStdString();
  QObject* user = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (user = findVisible("userSignInViewModel")) != nullptr; }, 5s));
  ASSERT_TRUE(waitUntil([&] { return !user->property("users").toList().isEmpty(); }, 10s));
  expectIdle("the user sign-in");

  QMetaObject::invokeMethod(user, "selectUser", Q_ARG(QVariant, user->property("users").toList().front()));
  user->setProperty("pin", QStringLiteral("1234"));
  QMetaObject::invokeMethod(user, "submit");
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 10s)) << topRoute().toStdString();
  expectIdle("home");

  go(kSalesRoute);
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 10s)) << topRoute().toStdString();
  expectIdle("sales");

  go(kBasketRoute);
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("BasketRoute"); }, 10s)) << topRoute().toStdString();
  expectIdle("basket");

  go(kTabletPaymentRouteRoute);
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("TabletPaymentRouteRoute"); }, 10s))
      << topRoute().toStdString();
  expectIdle("payment");
}

}  // namespace
}  // namespace oklavo
