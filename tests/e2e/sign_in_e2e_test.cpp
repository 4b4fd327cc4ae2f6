// The whole sign-in as a cashier goes through it: the application starts
// offscreen against the simulated back-end on loopback, shows the till
// sign-in, then the user sign-in, and ends on the first screen after it.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include "kit/keyboard/onscreen_keyboard_host.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "core/cache/token_cache.h"
#include "feature/basket/service/basket_persistent_hub_events.h"
#include "tests/support/qt_print.h"
#include "tests/support/running_app.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;
using testing::saveShot;

QObject* pinPadModel(QObject* numpad) {
  for (QObject* child : numpad->findChildren<QObject*>()) {
    if (QString::fromLatin1(child->metaObject()->className()).endsWith(QLatin1String("PinPadModel"))) return child;
  }
  return nullptr;
}

class SignInEndToEnd : public testing::RunningAppSuite {
 protected:
  static void TearDownTestSuite() {
    // No event loop quits here, so the UI is closed by hand while the
    // application object lives.
    RunningAppSuite::TearDownTestSuite();
    EXPECT_EQ(appWindow(), nullptr);
  }

  // The till opened its three persistent hubs on the back-end.
  static bool hubsConnected(int each) {
    for (sim::SimHub hub : {sim::SimHub::sales, sim::SimHub::basket, sim::SimHub::collection}) {
      if (backend_->hubs->connectionCount(hub) != each) return false;
    }
    return true;
  }

  static void freshStart(bool keepSettings) { testing::startApp(*backend_, keepSettings); }
};

TEST_F(SignInEndToEnd, TillThenUserSignInReachesHomeAndASecondStartSkipsTheSignIn) {
  // The splash decides: no till token, so the till sign-in.
  QObject* till = nullptr;
  ASSERT_NO_FATAL_FAILURE(testing::startOnTillSignIn(*backend_, till));
  QQuickWindow* window = appWindow();
  // The screen opens on the QR way with the link panel; the password form
  // is a click away.
  EXPECT_EQ(till->property("method").toInt(), 0);
  EXPECT_EQ(till->property("qrState").toString(), QStringLiteral("waiting"));
  EXPECT_TRUE(waitUntil([] { return findVisible("slavePanel") != nullptr; }, 5s));
  EXPECT_FALSE(findVisible("salesPointNumberField"));
  ASSERT_NO_FATAL_FAILURE(testing::choosePasswordWay(till));
  EXPECT_FALSE(findVisible("slavePanel"));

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
  // After the sign-in the three hubs are up and the basket goes over its hub.
  ASSERT_TRUE(waitUntil([] { return hubsConnected(1); }, 10s));
  ASSERT_TRUE(waitUntil([] { return Locator::instance().get<BasketPersistentHubEvents>()->isReady(); }, 10s));
  EXPECT_EQ(backend_->hubs->upgradeAuthorizations().back(), QStringLiteral("Bearer ") + *tokens->userToken());

  // A second start with the stored session goes from the splash past both
  // sign-ins, to the sales screen of a wide window.
  freshStart(true);
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 10s)) << topRoute().toStdString();
  // The splash connects the hubs of the stored session; the old ones are gone.
  ASSERT_TRUE(waitUntil([] { return hubsConnected(1); }, 10s));
}

// On a 1024 × 768 tablet the password form rests above the room of the
// number keyboard: tapping into its fields opens the keyboard beside the
// form, and neither that, the second field nor the error lines of an empty
// submit move a field or the button under the cashier's finger.
TEST_F(SignInEndToEnd, TheTabletTillSignInStaysPutWhenTheKeyboardAndErrorsAppear) {
  freshStart(false);
  QQuickWindow* window = appWindow();
  ASSERT_TRUE(window);
  QObject::disconnect(window, &QWindow::windowStateChanged, nullptr, nullptr);
  window->showNormal();
  window->resize(1024, 768);
  ASSERT_TRUE(waitUntil([&] { return window->width() == 1024 && window->height() == 768; }, 3s));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("PointOfSaleLoginRoute"); }, 10s)) << topRoute().toStdString();
  QObject* till = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (till = findVisible("tillSignInViewModel")) != nullptr; }, 5s));
  ASSERT_NO_FATAL_FAILURE(testing::choosePasswordWay(till));
  QQuickItem* number = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (number = qobject_cast<QQuickItem*>(findVisible("salesPointNumberField"))) != nullptr; }, 5s));
  auto* password = qobject_cast<QQuickItem*>(findVisible("tillPasswordField"));
  auto* button = qobject_cast<QQuickItem*>(findVisible("tillSignInButton"));
  ASSERT_TRUE(password && button);
  OnscreenKeyboardHost* host = nullptr;
  for (QQuickItem* up = number; up && !host; up = up->parentItem()) host = qobject_cast<OnscreenKeyboardHost*>(up);
  ASSERT_TRUE(host) << "the sign-in lies under the keyboard host";
  EXPECT_TRUE(testing::waitForFrame(window));

  auto top = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).y(); };
  const double numberTop = top(number), passwordTop = top(password), buttonTop = top(button);
  auto unmoved = [&](const char* step) {
    EXPECT_DOUBLE_EQ(top(number), numberTop) << step;
    EXPECT_DOUBLE_EQ(top(password), passwordTop) << step;
    EXPECT_DOUBLE_EQ(top(button), buttonTop) << step;
  };

  testing::clickItem(number);
  ASSERT_TRUE(waitUntil([&] { return host->isKeyboardOpen(); }, 5s));
  EXPECT_TRUE(testing::waitForFrame(window));
  unmoved("keyboard opened for the number");
  EXPECT_EQ(host->alignment(), OnscreenKeyboardHost::BottomCenter);
  EXPECT_LE(top(button) + button->height(), window->height() - host->keyboardHeight())
      << "the button stays above the keyboard";
  saveShot(window, QStringLiteral("e2e_till_sign_in_keyboard_1024x768"));

  testing::clickItem(password);
  ASSERT_TRUE(waitUntil([&] { return password->hasActiveFocus(); }, 5s));
  EXPECT_TRUE(testing::waitForFrame(window));
  unmoved("the second field");

  testing::clickItem(button);  // empty fields: the error lines show
  ASSERT_TRUE(waitUntil([&] { return !till->property("numberError").toString().isEmpty(); }, 5s));
  EXPECT_TRUE(testing::waitForFrame(window));
  unmoved("the error lines");
}

}  // namespace
}  // namespace oklavo
