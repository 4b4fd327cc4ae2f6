// The program started again on a session the back-end has forgotten (it
// restarted meanwhile), through the program's own two-stage start: the till
// takes the splash window over and opens the sales screen on the stored
// session. Its first call is refused and waits for the renewal; the cashier
// presses "Ödeme Al" meanwhile; then the renewal is refused too. The
// session ends once and the cashier is at the sign-in, which still stands
// and reads as it should seconds later. (This start once corrupted the heap
// at the window's hand-over, and the session end's teardown crashed on it;
// the sanitized build reports any such use of freed memory.)

#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "host/till_host.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"
#include "tests/support/shown_texts.h"
#include "tests/support/texts.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

const QString kRenewalPath = QStringLiteral("/App/User/PinRefreshLogin");

bool showsText(QQuickWindow* window, const QString& text) {
  for (const testing::ShownText& shown : testing::shownTexts(window->contentItem())) {
    if (shown.text == text) return true;
  }
  return false;
}

TEST(TillHostForgottenSession, PayPressedWhileTheRefusedRenewalWaitsLeavesTheCashierAtTheSignIn) {
  testing::SimulatedBackend backend;
  QString failure;
  ASSERT_TRUE(testing::startOnSalesScreen(backend, failure)) << failure.toStdString();
  const std::optional<QString> token = Locator::instance().get<TokenCache>()->userToken();
  ASSERT_TRUE(token);
  testing::stopApp();

  // The back-end restarts: it knows neither the user's session nor the
  // hub connections; the renewal the till asks for is held until the
  // cashier has pressed pay.
  ASSERT_TRUE(sim::SimSessions::of(backend.server).endUserSession(*token));
  backend.hubs->dropAll();
  backend.server.clearRequests();
  backend.server.script(kRenewalPath, sim::ScriptedReply::held());

  host::TillHost host(QStringLiteral(OKLAVO_APP_LIBRARY));
  ASSERT_FALSE(host.start({}).has_value());
  QPointer<QQuickWindow> window = host.window();
  ASSERT_TRUE(window);
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 60s)) << topRoute().toStdString();
  ASSERT_NO_FATAL_FAILURE(testing::resizeWindow(1280, 800));
  ASSERT_TRUE(waitUntil([&] { return backend.server.heldCount(kRenewalPath) == 1; }, 30s))
      << "the refused first call waits for its renewal";
  const int before = Locator::resetGeneration();

  QObject* pay = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (pay = findVisible("basketPayTablet")) != nullptr; }, 10s));
  ASSERT_TRUE(clickItem(pay));
  EXPECT_EQ(backend.server.release(kRenewalPath), 1u);

  // The session ends once, on the user sign-in; the till stays signed in.
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("LoginRoute"); }, 30s)) << topRoute().toStdString();
  ASSERT_TRUE(waitUntil([&] { return Locator::resetGeneration() > before; }, 30s));
  QObject* signIn = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    signIn = findVisible("userSignInViewModel");
    return signIn && !signIn->property("users").toList().isEmpty();
  }, 30s)) << "the sign-in lists the users";
  // Whatever the ended session had under way (the refused call, the pay
  // press, its sign-out sent in the background) runs out meanwhile; then
  // the window still stands, draws and reads as before.
  ASSERT_TRUE(waitUntil([&] { return !backend.server.requestsTo(QStringLiteral("/App/User/LogoutApp")).empty(); }, 30s));
  ASSERT_TRUE(window);
  EXPECT_TRUE(testing::waitForFrame(window));
  EXPECT_TRUE(testing::waitForFrame(window));
  EXPECT_EQ(topRoute(), QStringLiteral("LoginRoute"));
  EXPECT_EQ(Locator::resetGeneration(), before + 1) << "the session ends once";
  EXPECT_TRUE(showsText(window, testing::l10n().signInWelcome()));
  const auto tokens = Locator::instance().get<TokenCache>();
  EXPECT_FALSE(tokens->isUserAuthenticated());
  EXPECT_TRUE(tokens->isPosAuthenticated()) << "the till stays signed in";
  EXPECT_FALSE(backend.server.requestsTo(kRenewalPath).empty());

  testing::stopApp();
  EXPECT_FALSE(window) << "the window closes with the till";
}

}  // namespace
}  // namespace oklavo
