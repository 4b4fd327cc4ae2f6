// The whole sign-in as a cashier goes through it: the application starts
// offscreen against the simulated back-end on loopback, shows the till
// sign-in, then the user sign-in, and ends on the first screen after it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/bootstrap/app_bootstrap.h"
#include "app/navigation/app_navigator.h"
#include "app/overlay/app_scaffold_messenger.h"
#include "core/cache/key_value_store.h"
#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/utils/app_directories.h"
#include "tests/support/async.h"
#include "tests/support/qml_items.h"
#include "tests/support/qt_print.h"
#include "tests/support/screenshot.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/device_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sales_point_endpoints.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

QQuickWindow* appWindow() {
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) return quick;
  }
  return nullptr;
}

QString topRoute() {
  auto router = AppNavigator::router();
  return router ? router->topRouteName() : QString();
}

// The object of that name on the visible page (pages below the top one stay
// alive, so a name may appear more than once).
QObject* findVisible(const char* name) {
  QQuickWindow* window = appWindow();
  if (!window) return nullptr;
  QList<QObject*> found;
  testing::collectNamed(window->contentItem(), QString::fromLatin1(name), found);
  for (QObject* object : found) {
    bool shown = true;
    for (QObject* up = object; up; up = up->parent()) {
      if (auto* item = qobject_cast<QQuickItem*>(up); item && !item->isVisible()) shown = false;
    }
    if (shown) return object;
  }
  return nullptr;
}

QObject* pinPadModel(QObject* numpad) {
  for (QObject* child : numpad->findChildren<QObject*>()) {
    if (QString::fromLatin1(child->metaObject()->className()).endsWith(QLatin1String("PinPadModel"))) return child;
  }
  return nullptr;
}

void saveShot(QQuickWindow* window, const QString& name) {
  const QImage image = window->grabWindow();
  ASSERT_FALSE(image.isNull());
  const QString path = testing::screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
  EXPECT_TRUE(image.save(path)) << path.toStdString();
}

class SignInEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new BackendServerHolder;
  }
  static void TearDownTestSuite() {
    // No event loop quits here, so the UI is closed by hand while the
    // application object lives.
    AppBootstrap::closeUi();
    EXPECT_EQ(appWindow(), nullptr);
    awaitTask(Locator::instance().clear(), 10s);
    delete server_;
    server_ = nullptr;
  }

  struct BackendServerHolder {
    BackendServerHolder() {
      if (!server.listen()) throw std::runtime_error("simulated back-end did not start");
      sim::registerLoginEndpoints(server);
      sim::registerSalesPointEndpoints(server);
      devices = sim::registerDeviceEndpoints(server);
      baskets = sim::registerBasketEndpoints(server);
    }
    sim::BackendServer server;
    std::shared_ptr<sim::SimDeviceRegistry> devices;
    std::shared_ptr<sim::SimBasketBook> baskets;
  };

  static void freshStart(bool keepSettings) {
    awaitTask(Locator::instance().clear(), 10s);
    AppEnvironment::resetForTesting();
    setBuildClientTypeTextForTesting(QStringLiteral("ExternalDevice"));
    if (!keepSettings) {
      QFile::remove(FileKeyValueStore::defaultPath());
      QDir(AppDirectories::persistedStateFolder()).removeRecursively();
      FileKeyValueStore store(FileKeyValueStore::defaultPath());
      ASSERT_TRUE(store.setString(QStringLiteral("oklavo_env_option"), QStringLiteral("custom")));
      ASSERT_TRUE(store.setString(QStringLiteral("oklavo_custom_base_url"), server_->server.baseUrl()));
    }
    const StartupReport report =
        awaitTask(AppBootstrap::start(&AppBootstrap::productionConfigure, {.showUi = true}), 20s);
    ASSERT_TRUE(report.initialized) << report.errorMessage.toStdString();
    ASSERT_TRUE(waitUntil([] { return appWindow() != nullptr; }, 10s));
  }

  static inline BackendServerHolder* server_ = nullptr;
};

TEST_F(SignInEndToEnd, TillThenUserSignInReachesHomeAndASecondStartSkipsTheSignIn) {
  freshStart(false);
  QQuickWindow* window = appWindow();
  ASSERT_TRUE(window);
  window->resize(1280, 800);

  // The splash decides: no till token, so the till sign-in.
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("PointOfSaleLoginRoute"); }, 10s)) << topRoute().toStdString();
  QObject* till = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (till = findVisible("tillSignInViewModel")) != nullptr; }, 5s));

  // The field filters keep digits only and at most seven of them.
  till->setProperty("salesPointNumber", QStringLiteral("48a27153 9"));
  EXPECT_EQ(till->property("salesPointNumber").toString(), QStringLiteral("4827153"));
  // A wrong password keeps the form and shows the server's refusal as a toast.
  till->setProperty("password", QStringLiteral("1111"));
  QMetaObject::invokeMethod(till, "submit");
  ASSERT_TRUE(waitUntil([&] { return till->property("stateName").toString() == QLatin1String("error"); }, 10s));
  EXPECT_EQ(topRoute(), QStringLiteral("PointOfSaleLoginRoute"));
  ASSERT_TRUE(AppNavigator::toasts().hasToast());
  EXPECT_EQ(AppNavigator::toasts().current()->message, till->property("errorMessage").toString());
  EXPECT_FALSE(till->property("errorMessage").toString().isEmpty());
  AppNavigator::toasts().hideCurrentSnackBar();

  till->setProperty("password", QStringLiteral("2468"));
  QObject* numberField = findVisible("salesPointNumberField");
  ASSERT_TRUE(numberField);
  EXPECT_EQ(numberField->property("text").toString(), QStringLiteral("4827153"));
  EXPECT_TRUE(testing::waitForFrame(window));
  saveShot(window, QStringLiteral("e2e_till_sign_in"));

  QMetaObject::invokeMethod(till, "submit");
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("LoginRoute"); }, 10s)) << topRoute().toStdString();

  QObject* user = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (user = findVisible("userSignInViewModel")) != nullptr; }, 5s));
  ASSERT_TRUE(waitUntil([&] { return user->property("users").toList().size() == 3; }, 10s));
  const QVariantList users = user->property("users").toList();
  EXPECT_EQ(users.front().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Ayşe Yılmaz"));
  QMetaObject::invokeMethod(user, "selectUser", Q_ARG(QVariant, users.front()));
  EXPECT_EQ(user->property("selectedUser").toMap().value(QStringLiteral("name")).toString(),
            QStringLiteral("Ayşe Yılmaz"));

  // The PIN comes through the keypad: a fifth digit and "." change nothing.
  QObject* numpad = findVisible("loginNumpad");
  ASSERT_TRUE(numpad);
  QObject* pad = pinPadModel(numpad);
  ASSERT_TRUE(pad);
  const QStringList labels = pad->property("labels").toStringList();
  for (const QString& key : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("."), QStringLiteral("3"),
                            QStringLiteral("4"), QStringLiteral("9")}) {
    const int index = labels.indexOf(key);
    ASSERT_GE(index, 0) << key.toStdString();
    QMetaObject::invokeMethod(pad, "press", Q_ARG(int, index));
  }
  EXPECT_EQ(user->property("pin").toString(), QStringLiteral("1234"));
  EXPECT_EQ(findVisible("pinField")->property("text").toString(), QStringLiteral("1234"));
  EXPECT_TRUE(testing::waitForFrame(window));
  saveShot(window, QStringLiteral("e2e_user_sign_in"));

  QMetaObject::invokeMethod(user, "submit");
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 10s)) << topRoute().toStdString();
  auto tokens = Locator::instance().get<TokenCache>();
  EXPECT_TRUE(tokens->isPosAuthenticated());
  EXPECT_TRUE(tokens->isUserAuthenticated());

  // A second start with the stored session goes from the splash past both
  // sign-ins, to the sales screen of a wide window.
  freshStart(true);
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 10s)) << topRoute().toStdString();
}

}  // namespace
}  // namespace oklavo
