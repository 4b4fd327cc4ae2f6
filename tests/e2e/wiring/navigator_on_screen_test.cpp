// The process-wide navigator in the running program: its navigator, context
// and overlay are the router view and keyboard host of the till's window, and
// dialogs of code without a view of its own open there.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>

#include "kit/navigation/app_navigator.h"
#include "kit/navigation/navigator.h"
#include "kit/widgets/update_dialogs.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

bool insideOf(const QQuickItem* item, const QQuickItem* outer) {
  for (const QQuickItem* up = item; up; up = up->parentItem())
    if (up == outer) return true;
  return false;
}

class NavigatorOnScreen : public testing::RunningAppSuite {};

// The navigator state is the router view of the till's window over the
// registry's router, and follows a route a cashier opens with a click.
TEST_F(NavigatorOnScreen, NavigatorStateIsTheWindowsAndFollowsAClickedRoute) {
  QString failure;
  ASSERT_TRUE(testing::startOnHome(*backend_, failure)) << failure.toStdString();
  Navigator* navigator = AppNavigator::navigatorState();
  ASSERT_TRUE(navigator);
  EXPECT_EQ(navigator->window(), appWindow());
  EXPECT_EQ(navigator->router(), AppNavigator::router().get());
  EXPECT_EQ(AppNavigator::context(), navigator);
  EXPECT_TRUE(insideOf(navigator, AppNavigator::overlay()));

  QObject* sales = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (sales = findVisible("homeSalesButton")) != nullptr; }, 5s));
  ASSERT_TRUE(clickItem(sales));
  ASSERT_TRUE(waitUntil([&] { return AppNavigator::navigatorState()->router()->topRouteName() == QLatin1String("SalesRoute"); }, 5s))
      << topRoute().toStdString();
  EXPECT_EQ(AppNavigator::navigatorState(), navigator);
  EXPECT_EQ(AppNavigator::context(), navigator);
}

// The user sign-in registers itself as the place to navigate from once it is
// drawn; when the cashier has signed in and it is gone, its navigator takes over.
TEST_F(NavigatorOnScreen, UserSignInIsTheContextUntilItCloses) {
  testing::startApp(*backend_, false);
  auto tokens = Locator::instance().get<TokenCache>();
  awaitTask(tokens->clearAllTokens());
  ASSERT_TRUE(awaitTask(tokens->setPosToken(sim::SimSessions::of(backend_->server).issueTillToken(QStringLiteral("4827153")))));
  QPointer<QQuickItem> signIn;
  ASSERT_TRUE(waitUntil([&] { return (signIn = qobject_cast<QQuickItem*>(findVisible("loginView"))) != nullptr; }, 15s))
      << topRoute().toStdString();
  ASSERT_TRUE(waitUntil([&] { return AppNavigator::context() == signIn.data(); }, 5s));
  Navigator* navigator = AppNavigator::navigatorState();
  ASSERT_TRUE(navigator && insideOf(signIn, navigator));

  QString failure;
  ASSERT_TRUE(testing::signInFirstUser(failure)) << failure.toStdString();
  ASSERT_TRUE(waitUntil([&] { return signIn.isNull() || !signIn->window(); }, 5s));
  EXPECT_EQ(AppNavigator::context(), navigator);
  EXPECT_EQ(AppNavigator::navigatorState(), navigator);
}

// A dialog of code without a view (the restart prompt of a patch) opens over
// the pages of the till's window even while another window has the focus,
// and a click on its button closes it with that answer.
TEST_F(NavigatorOnScreen, DialogsWithoutAViewOpenOverTheRootNavigatorsPages) {
  testing::startApp(*backend_, false);
  ASSERT_TRUE(waitUntil([] { return AppNavigator::overlay() != nullptr; }, 10s));
  QQuickItem* overlay = AppNavigator::overlay();
  EXPECT_EQ(overlay->window(), appWindow());

  QQuickWindow stray;
  stray.resize(300, 200);
  stray.show();
  stray.requestActivate();
  ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == &stray; }, 5s));

  UpdateDialogs dialogs;
  EXPECT_TRUE(dialogs.navigatorOnScreen());
  QCoro::Task<bool> prompt = dialogs.showRestartPrompt();
  QPointer<QQuickItem> shown;
  ASSERT_TRUE(waitUntil([&] { return (shown = qobject_cast<QQuickItem*>(findVisible("patchRestartDialog"))) != nullptr; }, 5s));
  EXPECT_EQ(shown->parentItem(), overlay);
  EXPECT_TRUE(stray.contentItem()->childItems().isEmpty());

  QObject* later = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (later = findVisible("patchRestartLater")) != nullptr; }, 5s));
  // Laid out (its buttons side by side) once it has been drawn.
  ASSERT_TRUE(testing::waitForFrame(appWindow()));
  ASSERT_TRUE(clickItem(later));
  EXPECT_FALSE(awaitTask(std::move(prompt), 5s));
  EXPECT_TRUE(waitUntil([&] { return shown.isNull() || !shown->isVisible(); }, 5s));
}

}  // namespace
}  // namespace oklavo
