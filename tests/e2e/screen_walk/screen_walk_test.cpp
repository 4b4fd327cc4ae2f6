// Every screen of the till tried by hand, in CI: signed in to the simulated
// back-end, every route of the route table (as the feature modules declare
// it, so a new screen is walked without being listed here) is opened at each
// screen class, and every visible, enabled control gets real input: a click
// at its middle, typed keys into a field, a touch drag over a swipe row. A
// control the input does not reach (another item takes it, it lies outside
// the window, a field refuses every character its hint invites) fails the
// walk with the route, the screen class and the control's path. What a click
// opens (a menu, a dialog) is walked too, one level deep; an alert above
// the page is walked before the page. An input that closes the window fails
// the walk too: an unshown window lays nothing out any more, and every later
// screen would be judged by its stale places. Controls the walk cannot judge
// are named in screen_walk_allow.txt with the reason. The roads of a sale
// and of a collection are run by input alone as well.
//
// For a look at one screen: OKLAVO_WALK_ROUTE=<route> walks only it,
// OKLAVO_WALK_DEBUG=1 prints each control tried and each route's time,
// OKLAVO_WALK_SHOTS=1 keeps a picture of each screen as the walk found it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <functional>

#include "app/composition/feature_modules.h"
#include "core/cache/token_cache.h"
#include "core/router/app_router.h"
#include "core/enum/payment_type.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "testing/backend/account_endpoints.h"
#include "testing/backend/financial_account_endpoints.h"
#include "testing/backend/sim_accounts.h"
#include "testing/backend/sim_catalogue.h"
#include "testing/backend/sim_sales_ledger.h"
#include "testing/backend/sim_sessions.h"
#include "tests/e2e/screen_walk/screen_walker.h"
#include "tests/support/real_input.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::appWindow;
using testing::awaitTask;
using testing::ControlKind;
using testing::topRoute;
using testing::waitUntil;
using testing::WalkAllowance;
using testing::WalkControl;

// Rows of one list share a shape; so many of them are tried.
constexpr int kRowsPerShape = 1;
// What one click opens is tried up to so many controls.
constexpr int kOpenedPerControl = 10;
// A screen is tried up to so many inputs, what its controls open included.
constexpr int kInputsPerScreen = 100;

struct ScreenClass {
  const char* name;
  QSize size;
};
const ScreenClass kScreenClasses[] = {{"phone", {400, 800}}, {"tablet", {1024, 768}}, {"tablet-wide", {1280, 800}}};

std::vector<WalkAllowance> readAllowances() {
  std::vector<WalkAllowance> out;
  QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/data/" OKLAVO_TEST_DATA_DIR "/screen_walk_allow.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << file.fileName().toStdString();
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const int bar = int(line.indexOf(QLatin1Char('|')));
    const QStringList fields = line.left(bar).simplified().split(QLatin1Char(' '));
    const QString reason = bar < 0 ? QString() : line.mid(bar + 1).trimmed();
    EXPECT_TRUE(fields.size() == 3 && !reason.isEmpty()) << "allow-file line without route, class, path or reason: "
                                                          << line.toStdString();
    if (fields.size() != 3) continue;
    WalkAllowance allowance;
    allowance.route = fields[0];
    allowance.screenClass = fields[1];
    allowance.routeLevel = fields[2] == QLatin1String("route");
    // "*" stands for any run of characters, slashes included.
    QStringList parts = fields[2].split(QLatin1Char('*'));
    for (QString& part : parts) part = QRegularExpression::escape(part);
    allowance.path = QRegularExpression(QStringLiteral("^") + parts.join(QStringLiteral(".*")) + QStringLiteral("$"));
    allowance.reason = reason;
    out.push_back(std::move(allowance));
  }
  return out;
}

class ScreenWalk : public testing::RunningAppSuite {
 protected:
  static void SetUpTestSuite() {
    RunningAppSuite::SetUpTestSuite();
    touch_ = QTest::createTouchDevice();
    // The customer's account card and what a collection books.
    accounts_ = sim::registerAccountEndpoints(backend_->server, backend_->customers, backend_->payments);
    sim::registerFinancialAccountEndpoints(backend_->server);
  }

  void SetUp() override {
    allowances_ = readAllowances();
  }

  // Signs the demo till and its first user in, the window at `size`.
  void startSignedIn(QSize size, bool restaurant) {
    backend_->server.data().salesPoint.businessType =
        restaurant ? QStringLiteral("Restaurant") : QStringLiteral("Retail");
    testing::startApp(*backend_, false);
    QQuickWindow* window = appWindow();
    ASSERT_TRUE(window);
    QObject::disconnect(window, &QWindow::windowStateChanged, nullptr, nullptr);
    window->showNormal();
    window->resize(size);
    ASSERT_TRUE(waitUntil([&] { return window->size() == size; }, 5s));
    window->requestActivate();
    signInAgain();
  }

  void signInAgain() {
    auto tokens = Locator::instance().get<TokenCache>();
    if (tokens->posToken().value_or(QString()).isEmpty()) {
      ASSERT_TRUE(awaitTask(
          tokens->setPosToken(sim::SimSessions::of(backend_->server).issueTillToken(QStringLiteral("4827153")))));
    }
    if (auto router = AppNavigator::router()) {
      const RouteName login = router->routeOf(RouteRole::userSignIn);
      if (topRoute() != login.text()) router->replaceAll({AppRoute(login)});
    }
    QString failure;
    ASSERT_TRUE(testing::signInFirstUser(failure)) << failure.toStdString();
  }

  const WalkAllowance* allowed(const QString& route, const char* screenClass, const QString& path, bool routeLevel) {
    for (const WalkAllowance& a : allowances_) {
      if (a.routeLevel != routeLevel) continue;
      if (a.route != QLatin1String("*") && a.route != route) continue;
      if (a.screenClass != QLatin1String("*") && a.screenClass != QLatin1String(screenClass)) continue;
      if (!routeLevel && !a.path.match(path).hasMatch()) continue;
      return &a;
    }
    return nullptr;
  }

  // The request that opens a route: its arguments from the simulated data
  // where the route needs them to show something, else its defaults.
  std::optional<AppRoute> requestFor(const RouteDefinition& route) {
    const RouteTable& table = *appRoutes();
    QVariantMap args;
    if (route.args) args = route.args->defaults().toMap();
    const QString customer = backend_->customers->all().front().id;
    if (args.contains(QStringLiteral("customerId"))) args[QStringLiteral("customerId")] = customer;
    QString error;
    std::optional<AppRoute> request = AppRoute::fromName(table, route.name(), args, &error);
    EXPECT_TRUE(request) << route.name().toStdString() << ": " << error.toStdString();
    if (request && route.args && route.args->pathParameter) {
      request->withPathParameter(QString::fromLatin1(route.args->pathParameter),
                                 route.args->pathParameterValue(request->args()));
    }
    return request;
  }

  // Opens the route afresh over home, every popup closed.
  bool open(const RouteDefinition& route) {
    auto router = AppNavigator::router();
    if (!router) return false;
    QQuickWindow* window = appWindow();
    closePopups(window);
    std::optional<AppRoute> request = requestFor(route);
    if (!request) return false;
    std::vector<AppRoute> stack;
    const RouteName home = router->routeOf(RouteRole::home);
    if (route.route != home && !route.traits.signInScreen) stack.push_back(AppRoute(home));
    stack.push_back(*request);
    router->replaceAll(std::move(stack));
    if (!waitUntil([&] { return topRoute() == route.name(); }, 3s)) return false;
    settleControls(window);
    return topRoute() == route.name();
  }

  static void closePopups(QQuickWindow* window) {
    QList<QQuickItem*> dialogs;
    testing::collectOpenDialogs(window->contentItem(), dialogs);
    for (QQuickItem* dialog : dialogs) QMetaObject::invokeMethod(dialog, "close", Q_ARG(QVariant, QVariant()));
    for (int round = 0; round < 3; ++round) {
      QList<QObject*> popups;
      testing::collectShownPopups(window->contentItem(), popups);
      if (popups.isEmpty()) return;
      for (QObject* popup : popups) QMetaObject::invokeMethod(popup, "close");
      waitUntil([&] {
        QList<QObject*> still;
        testing::collectShownPopups(window->contentItem(), still);
        return still.isEmpty();
      }, 1s);
    }
  }

  // Waits until the controls stop changing (a list filled, a popup opened).
  // Each look follows a drawn frame, so that an animation (a drawer sliding
  // in, a form making room for the keyboard) moves between two looks even
  // on a busy machine; three equal looks in a row end the wait.
  static void settleControls(QQuickWindow* window) {
    QStringList last;
    int same = 0;
    for (int round = 0; round < 40 && same < 2; ++round) {
      testing::waitForFrame(window, std::chrono::milliseconds(200));
      QTest::qWait(10);
      QStringList keys;
      for (const WalkControl& c : testing::controlsOf(window)) {
        const QRectF r = c.item ? c.item->mapRectToScene(QRectF(0, 0, c.item->width(), c.item->height())) : QRectF();
        // A popup fading in keeps its place: its opacity tells it is still coming.
        double opacity = 1.0;
        for (const QQuickItem* up = c.item; up; up = up->parentItem()) opacity *= up->opacity();
        keys << c.key + QStringLiteral("@%1,%2,%3,%4~%5")
                            .arg(int(r.x())).arg(int(r.y())).arg(int(r.width())).arg(int(r.height()))
                            .arg(int(opacity * 100));
      }
      same = keys == last ? same + 1 : 0;
      last = keys;
    }
  }

  struct Verdict {
    bool reached = true;
    QString why;
  };

  // Presses the control as a person would and says whether it got the input.
  Verdict tryControl(QQuickWindow* window, const WalkControl& control) {
    QQuickItem* item = control.item;
    const testing::Visibility seen = testing::visibilityOf(item);
    const QRectF windowRect(QPointF(0, 0), QSizeF(window->size()));
    if (seen.shown.isEmpty()) return {true, {}};  // scrolled or clipped out of sight
    const QRectF inWindow = seen.shown & windowRect;
    if (inWindow.isEmpty()) {
      if (seen.scrolls) return {true, {}};
      return {false, QStringLiteral("it lies outside the window (at %1,%2, %3 by %4)")
                         .arg(seen.whole.x()).arg(seen.whole.y()).arg(seen.whole.width()).arg(seen.whole.height())};
    }
    if (!seen.scrolls && (seen.shown.width() - inWindow.width() > 2 || seen.shown.height() - inWindow.height() > 2))
      return {false, QStringLiteral("it runs off the window's edge")};
    const QPoint at = inWindow.center().toPoint();

    testing::GrabWatch watch({QPointingDevice::primaryPointingDevice(), touch_});
    const QPointer<QObject> object = control.object;
    switch (control.kind) {
      case ControlKind::swipeRow: {
        auto* swipe = item->property("swipe").value<QObject*>();
        const QPoint from(int(inWindow.right() - inWindow.width() * 0.15), at.y());
        const QPoint to(int(inWindow.left() + inWindow.width() * 0.25), at.y());
        watch.start();
        QTest::touchEvent(window, touch_).press(0, from, window);
        double furthest = 0;
        for (int step = 1; step <= 8; ++step) {
          QTest::touchEvent(window, touch_).move(0, from + (to - from) * step / 8, window);
          QTest::qWait(10);
          if (swipe) furthest = std::max(furthest, std::abs(swipe->property("position").toDouble()));
        }
        QTest::touchEvent(window, touch_).release(0, to, window);
        watch.stop();
        QTest::qWait(30);
        if (swipe) QMetaObject::invokeMethod(swipe, "close");
        if (furthest > 0.05) return {};
        return {false, QStringLiteral("a touch drag leaves it shut")};
      }
      case ControlKind::dragArea: {
        // Along the axis it follows: a pull-down strip only downwards.
        auto* xAxis = object->property("xAxis").value<QObject*>();
        const QPoint stepBy = xAxis && !xAxis->property("enabled").toBool() ? QPoint(0, 12) : QPoint(-12, 0);
        watch.start();
        QTest::touchEvent(window, touch_).press(0, at, window);
        bool active = false;
        for (int step = 1; step <= 6; ++step) {
          QTest::touchEvent(window, touch_).move(0, at + stepBy * step, window);
          QTest::qWait(10);
          active = active || (object && object->property("active").toBool());
        }
        QTest::touchEvent(window, touch_).release(0, at + stepBy * 6, window);
        const QList<QPointer<QObject>> grabbers = watch.stop();
        pushChromePanelBack(window);
        if (active || grabbers.contains(object)) return {};
        return {false, QStringLiteral("a touch drag went to ") +
                           testing::pathOfObject(grabbers.isEmpty() ? nullptr : grabbers.first().data())};
      }
      default:
        break;
    }

    const QString before = control.kind == ControlKind::field ? item->property("text").toString() : QString();
    // The click at the middle; an area under other controls is also pressed
    // near its corners, each press led off the area before it is let go,
    // so that nothing is clicked by it.
    std::vector<QPoint> points{at};
    if (control.kind == ControlKind::area) {
      for (const QPointF f : {QPointF(0.15, 0.15), QPointF(0.85, 0.15), QPointF(0.15, 0.85), QPointF(0.85, 0.85)}) {
        points.push_back(QPointF(inWindow.left() + inWindow.width() * f.x(), inWindow.top() + inWindow.height() * f.y())
                             .toPoint());
      }
    }
    // Who took each press, named while it lives (a click may end it).
    QString deadTaker;
    QString anyTaker;
    for (size_t i = 0; i < points.size(); ++i) {
      watch.start();
      QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, points[i]);
      const QList<QPointer<QObject>> grabbers = watch.stop();
      // A key that rebuilds its keyboard when pressed ends with the press.
      bool reached = !object;
      QObject* taker = nullptr;
      for (const QPointer<QObject>& g : grabbers) {
        if (testing::grabbedBy(control, g)) reached = true;
        else if (g && !taker) taker = g;
      }
      // What the press found, against the controls shown now (the click at
      // the middle may have opened more).
      bool live = taker && taker->inherits("QQuickFlickable");
      if (taker && !live) {
        // Anywhere in the window: the on-screen keyboard lies over a dialog.
        std::vector<WalkControl> shown;
        testing::collectControls(window->contentItem(), 1, shown);
        for (const WalkControl& other : shown) live = live || other.object == taker;
      }
      const QString takerPath = testing::pathOfObject(taker);
      if (i == 0) {
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, points[i]);
      } else {
        QTest::mouseMove(window, QPoint(1, 1));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
      }
      if (reached) {
        if (i == 0 && object) break;
        return {};
      }
      if (anyTaker.isEmpty()) anyTaker = takerPath;
      // A corner no item takes at all says nothing of the area (a press the
      // previous one left behind may still be settling); the middle does.
      if (!live && deadTaker.isEmpty() && (taker || i == 0)) deadTaker = takerPath;
      if (control.kind != ControlKind::area) return {false, QStringLiteral("the press went to ") + takerPath};
      if (i + 1 == points.size()) {
        if (deadTaker.isEmpty()) return {};  // covered by controls, by design
        return {false, QStringLiteral("the press went to ") + deadTaker};
      }
    }
    if (control.kind != ControlKind::field || !object) return {};

    // A field: the characters its hint invites.
    const int hints = item->property("inputMethodHints").toInt();
    // A field with a validator is taken for a field of numbers (the
    // project's validators are for amounts, codes and phone numbers).
    const bool numeric = (hints & (Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly | Qt::ImhDialableCharactersOnly)) ||
                         item->property("validator").value<QObject*>() != nullptr;
    const int maximum = item->property("maximumLength").isValid() ? item->property("maximumLength").toInt() : 32767;
    if (before.size() >= maximum) return {};
    if (!item->hasActiveFocus()) return {false, QStringLiteral("a click leaves it without the keyboard")};
    const std::vector<char> tries = numeric ? std::vector<char>{'5', '1'} : std::vector<char>{'a', '5'};
    for (const char typed : tries) {
      QTest::keyClick(window, typed);
      QTest::qWait(10);
      if (!object) return {};
      if (item->property("text").toString() != before) {
        for (int i = 0; i < 4 && object && item->property("text").toString() != before; ++i)
          QTest::keyClick(window, Qt::Key_Backspace);
        return {};
      }
    }
    return {false, QStringLiteral("it refuses every character its hint invites (%1)")
                       .arg(numeric ? QStringLiteral("5, 1") : QStringLiteral("a, 5"))};
  }

  static QStringList keysOf(const std::vector<WalkControl>& controls) {
    QStringList keys;
    for (const WalkControl& c : controls) keys << c.key;
    return keys;
  }

  static const WalkControl* findKey(const std::vector<WalkControl>& controls, const QString& key) {
    for (const WalkControl& c : controls) {
      if (c.key == key) return &c;
    }
    return nullptr;
  }

  struct ScreenWalkState {
    QSet<QString> tried;                 // keys
    QMap<QString, int> shapes;           // rows tried per shape
    int inputs = 0;
  };

  // Whether the control is one to try now; counts its shape.
  bool takeTurn(ScreenWalkState& state, const WalkControl& c) {
    if (state.tried.contains(c.key)) return false;
    state.tried.insert(c.key);
    if (state.shapes[c.shape]++ >= kRowsPerShape) return false;
    return true;
  }

  // A list a control before opened (a combo box's entries) lies over the
  // controls below it; a person shuts it with Escape before tapping there.
  static void shutListOver(QQuickWindow* window, const WalkControl& c) {
    QList<QObject*> popups;
    testing::collectShownPopups(window->contentItem(), popups);
    for (QObject* popup : popups) {
      if (popup->property("modal").toBool() || !c.item) continue;
      QQuickItem* item = testing::popupItemOf(popup);
      if (!item || item == c.item || item->isAncestorOf(c.item)) continue;
      const QRectF over = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
      const QRectF under = c.item->mapRectToScene(QRectF(0, 0, c.item->width(), c.item->height()));
      if (!over.intersects(under)) continue;
      QTest::keyClick(window, Qt::Key_Escape);
      waitUntil([&] { return !popup->property("visible").toBool(); }, 2s);
      settleControls(window);
    }
  }

  // The window's pull-down panel (minimise, close) that a drag along the top
  // edge brought down lies over the top right corner of every screen until it
  // goes back by itself; a person who pulled it down by mistake pushes it back
  // up before tapping there again.
  static void pushChromePanelBack(QQuickWindow* window) {
    QQuickItem* panel = shownItem(window->contentItem(), QStringLiteral("windowChromePanel"));
    if (!panel) return;
    auto bottom = [&] { return panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height())).bottom(); };
    // Where the drag left it: open, or sliding back by itself.
    qreal last = bottom();
    waitUntil([&] {
      QTest::qWait(60);
      const qreal now = bottom();
      const bool still = now == last;
      last = now;
      return still;
    }, 2s);
    if (bottom() <= 0) return;
    const QPoint from = panel->mapToScene(QPointF(panel->width() / 2, panel->height() / 2)).toPoint();
    // Past the top edge: a short push lets it spring open again.
    const QPoint to = from - QPoint(0, int(panel->height()) * 2);
    QTest::touchEvent(window, touch_).press(0, from, window);
    for (int step = 1; step <= 6; ++step) {
      QTest::touchEvent(window, touch_).move(0, from + (to - from) * step / 6, window);
      QTest::qWait(10);
    }
    QTest::touchEvent(window, touch_).release(0, to, window);
    EXPECT_TRUE(waitUntil([&] { return bottom() <= 0; }, 2s)) << "the window's panel does not go back up";
  }

  // The on-screen keyboard a field opened covers what lies under it; a
  // person puts it away with its own key before tapping there.
  static void putKeyboardAwayFrom(QQuickWindow* window, const WalkControl& c) {
    QQuickItem* keyboard = shownItem(window->contentItem(), QStringLiteral("onscreenKeyboardView"));
    if (!keyboard || !c.item || keyboard == c.item || keyboard->isAncestorOf(c.item)) return;
    const QRectF under = keyboard->mapRectToScene(QRectF(0, 0, keyboard->width(), keyboard->height()));
    const QRectF item = c.item->mapRectToScene(QRectF(0, 0, c.item->width(), c.item->height()));
    if (!under.contains(item.center())) return;
    if (QQuickItem* close = shownItem(keyboard, QStringLiteral("onscreenKeyboardClose"))) {
      testing::clickItem(close);
      settleControls(window);
    }
  }

  void judge(const RouteDefinition& route, const ScreenClass& screen, QQuickWindow* window, const WalkControl& c,
             ScreenWalkState& state) {
    if (allowed(route.name(), screen.name, c.path, false)) return;
    // What showed meanwhile (a dialog opened by an answer of the back-end)
    // is walked next; a control beneath it is not pressed now.
    QQuickItem* root = testing::walkRoot(window);
    if (!c.item || (root != c.item && !root->isAncestorOf(c.item))) {
      state.tried.remove(c.key);
      return;
    }
    putKeyboardAwayFrom(window, c);
    if (!c.item) return;
    shutListOver(window, c);
    if (!c.item) return;
    ++state.inputs;
    if (qEnvironmentVariableIsSet("OKLAVO_WALK_DEBUG")) std::printf("try %s\n", qPrintable(c.path));
    const Verdict verdict = tryControl(window, c);
    if (!window->isVisible()) {
      // A press that closed the window leaves every later screen unshown:
      // nothing there is laid out or drawn any more.
      ADD_FAILURE() << route.name().toStdString() << " at " << screen.name << ": the input to "
                    << c.path.toStdString() << " closed the window";
      window->showNormal();
      window->resize(screen.size);
      waitUntil([&] { return window->isExposed() && window->size() == screen.size; }, 5s);
    }
    if (verdict.reached) return;
    ADD_FAILURE() << route.name().toStdString() << " at " << screen.name << ": " << c.path.toStdString() << ": "
                  << verdict.why.toStdString();
  }

  // After an input: back on the screen under walk, still signed in.
  bool backOn(const RouteDefinition& route) {
    const RouteTable& table = *appRoutes();
    const RouteDefinition* now = table.find(topRoute());
    if (now && now->traits.signInScreen && !route.traits.signInScreen) {
      signInAgain();
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return open(route);
  }

  void walkScreen(const RouteDefinition& route, const ScreenClass& screen) {
    QQuickWindow* window = appWindow();
    if (!open(route)) {
      if (allowed(route.name(), screen.name, {}, true)) return;
      ADD_FAILURE() << route.name().toStdString() << " at " << screen.name << ": the route did not stay open, "
                    << topRoute().toStdString() << " shows";
      return;
    }
    if (allowed(route.name(), screen.name, {}, true)) return;
    // OKLAVO_WALK_SHOTS=1 keeps a picture of each screen as the walk found it.
    if (qEnvironmentVariableIsSet("OKLAVO_WALK_SHOTS"))
      testing::saveShot(window, QStringLiteral("walk_%1_%2").arg(route.name(), QLatin1String(screen.name)));
    ScreenWalkState state;
    while (state.inputs < kInputsPerScreen) {
      const std::vector<WalkControl> controls = testing::controlsOf(window);
      const WalkControl* next = nullptr;
      for (const WalkControl& c : controls) {
        if (takeTurn(state, c)) {
          next = &c;
          break;
        }
      }
      if (!next) break;
      const WalkControl control = *next;
      const QStringList before = keysOf(controls);
      judge(route, screen, window, control, state);
      settleControls(window);
      if (topRoute() != route.name()) {
        if (!backOn(route)) return;
        continue;
      }
      std::vector<WalkControl> after = testing::controlsOf(window);
      // What the click opened: its fields first, then its buttons, then
      // its tap areas (mostly a dialog's barrier and press absorbers).
      QStringList opened;
      for (ControlKind kind : {ControlKind::field, ControlKind::button, ControlKind::swipeRow, ControlKind::dragArea,
                               ControlKind::area}) {
        for (const WalkControl& c : after) {
          if (c.kind == kind && !before.contains(c.key) && !state.tried.contains(c.key)) opened << c.key;
        }
      }
      bool changed = !opened.isEmpty();
      for (const QString& key : before) changed = changed || !findKey(after, key);
      if (!opened.isEmpty()) walkOpened(route, screen, control.key, opened, state);
      if (changed && !backOn(route)) return;
    }
  }

  // The controls one click opened (a menu, a dialog, a sheet): each tried,
  // the click repeated when trying one closed what it opened.
  void walkOpened(const RouteDefinition& route, const ScreenClass& screen, const QString& opener,
                  const QStringList& opened, ScreenWalkState& state) {
    QQuickWindow* window = appWindow();
    int tried = 0;
    for (const QString& key : opened) {
      if (tried >= kOpenedPerControl || state.inputs >= kInputsPerScreen) return;
      std::vector<WalkControl> controls = testing::controlsOf(window);
      const WalkControl* c = findKey(controls, key);
      if (!c) {
        if (!backOn(route)) return;
        const std::vector<WalkControl> again = testing::controlsOf(window);
        const WalkControl* openerAgain = findKey(again, opener);
        if (!openerAgain) return;
        testing::clickOn(openerAgain->item);
        settleControls(window);
        controls = testing::controlsOf(window);
        c = findKey(controls, key);
        if (!c) continue;
      }
      if (!takeTurn(state, *c)) continue;
      ++tried;
      const WalkControl control = *c;
      judge(route, screen, window, control, state);
      settleControls(window);
      if (topRoute() != route.name() && !backOn(route)) return;
    }
  }


  // The first item of that name that is drawn, in the window's item tree
  // (a popup's items lie in the overlay, not under the item declaring it).
  static QQuickItem* shownItem(QQuickItem* item, const QString& name) {
    if (!item->isVisible()) return nullptr;
    if (item->objectName() == name && item->width() > 0 && item->height() > 0) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = shownItem(child, name)) return found;
    }
    return nullptr;
  }

  // The first drawn button that says `text`.
  static QQuickItem* shownButton(QQuickItem* item, const QString& text) {
    if (!item->isVisible()) return nullptr;
    if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = shownButton(child, text)) return found;
    }
    return nullptr;
  }

  // The item of that name once it shows, clicked at its middle by the mouse.
  static bool clickWhenShown(const QString& name, std::chrono::milliseconds within = 10s) {
    auto find = [&]() -> QObject* {
      if (QQuickItem* item = shownItem(appWindow()->contentItem(), name)) return item;
      return testing::findVisible(name.toUtf8().constData());
    };
    if (!waitUntil([&] { return find() != nullptr; }, within)) {
      ADD_FAILURE() << name.toStdString() << " does not show on " << topRoute().toStdString();
      return false;
    }
    settleControls(appWindow());
    QObject* found = find();
    return found && testing::clickItem(found);
  }

  // The id of a product sold by the piece whose tile shows.
  static QString pieceTileShown() {
    QString id;
    std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
      if (!id.isEmpty() || !item->isVisible()) return;
      if (item->objectName().startsWith(QLatin1String("salesTile_"))) {
        const sim::SimCatalogueProduct* p = backend_->catalogue->find(item->objectName().mid(10));
        if (p && !p->weighed() && p->product.price > 0) id = p->product.id;
        return;
      }
      for (QQuickItem* child : item->childItems()) look(child);
    };
    // Category after category, by their tabs, until one sells by the piece.
    waitUntil([] { return testing::findVisible("salesCategoryTab_0") != nullptr; }, 10s);
    for (int tab = 0; tab < 10 && id.isEmpty(); ++tab) {
      QObject* category = testing::findVisible(("salesCategoryTab_" + std::to_string(tab)).c_str());
      if (!category) break;
      settleControls(appWindow());
      testing::clickItem(category);
      waitUntil([&] {
        look(appWindow()->contentItem());
        return !id.isEmpty();
      }, 3s);
    }
    return id;
  }

  void walkAll(const ScreenClass& screen) {
    QElapsedTimer clock;
    clock.start();
    for (bool restaurant : {false, true}) {
      startSignedIn(screen.size, restaurant);
      if (HasFatalFailure()) return;
      for (const RouteDefinition& route : appRoutes()->routes()) {
        if (route.placeholder || route.traits.restaurantOnly != restaurant) continue;
        const QString only = qEnvironmentVariable("OKLAVO_WALK_ROUTE");
        if (!only.isEmpty() && only != route.name()) continue;
        QElapsedTimer routeClock;
        routeClock.start();
        walkScreen(route, screen);
        if (qEnvironmentVariableIsSet("OKLAVO_WALK_DEBUG"))
          std::printf("%s: %.1f s\n", qPrintable(route.name()), routeClock.elapsed() / 1000.0);
        if (HasFatalFailure()) return;
      }
    }
    std::printf("screen walk at %s: %.1f s\n", screen.name, clock.elapsed() / 1000.0);
  }

  std::vector<WalkAllowance> allowances_;
  static inline QPointingDevice* touch_ = nullptr;
  static inline std::shared_ptr<sim::SimAccounts> accounts_;
};

// A sale from home to its booking by clicks alone: the sales screen, a
// product's tile, the basket's pay button, cash and "Tamamla".
TEST_F(ScreenWalk, ASaleByInputAlone) {
  startSignedIn(kScreenClasses[2].size, false);
  ASSERT_FALSE(HasFatalFailure());
  const int booked = backend_->ledger->bookedCount();
  ASSERT_TRUE(clickWhenShown(QStringLiteral("homeSalesButton")));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 10s)) << topRoute().toStdString();
  const QString id = pieceTileShown();
  ASSERT_FALSE(id.isEmpty());
  ASSERT_TRUE(clickWhenShown(QStringLiteral("salesTile_") + id));
  QObject* total = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    total = testing::findVisible("basketPayTablet");
    return total && total->property("enabled").toBool();
  }, 10s));
  ASSERT_TRUE(clickWhenShown(QStringLiteral("basketPayTablet")));
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("TabletPaymentRouteRoute"); }, 10s))
      << topRoute().toStdString();
  // The cash card, found by what it says.
  QObject* cash = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (int i = 0; i < 6 && !cash; ++i) {
      QObject* card = testing::findVisible(("methodCard_" + std::to_string(i)).c_str());
      if (card && card->property("modelData").toMap().value(QStringLiteral("type")).toInt() == int(PaymentType::cash))
        cash = card;
    }
    return cash != nullptr;
  }, 10s));
  settleControls(appWindow());
  ASSERT_TRUE(testing::clickItem(cash));
  ASSERT_TRUE(clickWhenShown(QStringLiteral("cashCompleteButton")));
  ASSERT_TRUE(waitUntil([&] { return backend_->ledger->bookedCount() == booked + 1; }, 15s))
      << "on " << topRoute().toStdString();
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("SalesRoute"); }, 15s)) << topRoute().toStdString();
}

// A collection from the customer's card to its booking by input alone:
// "Tahsilat Al", cash, the amount typed, the primary button.
TEST_F(ScreenWalk, ACollectionByInputAlone) {
  startSignedIn(kScreenClasses[2].size, false);
  ASSERT_FALSE(HasFatalFailure());
  const QString customer = backend_->customers->all().front().id;
  sim::SimAccount* account = accounts_->account(customer);
  ASSERT_TRUE(account);
  const qint64 before = account->balanceCents();
  std::optional<AppRoute> card = requestFor(*appRoutes()->find(QStringLiteral("CustomerDetailRoute")));
  ASSERT_TRUE(card);
  AppNavigator::router()->replaceAll({AppRoute(AppNavigator::router()->routeOf(RouteRole::home)), *card});
  // The card loads its account first; "Tahsilat Al" is tapped again while
  // the form does not open, as a cashier would.
  bool opened = false;
  for (int tap = 0; tap < 3 && !opened; ++tap) {
    ASSERT_TRUE(clickWhenShown(QStringLiteral("customerDetailCollect")));
    opened = waitUntil([&] { return shownItem(appWindow()->contentItem(), QStringLiteral("paymentMethodCard0")); }, 3s);
  }
  ASSERT_TRUE(opened) << "the collection form does not open";
  ASSERT_TRUE(clickWhenShown(QStringLiteral("paymentMethodCard0")));
  ASSERT_TRUE(clickWhenShown(QStringLiteral("collectionFormAmount")));
  auto* amount = qobject_cast<QQuickItem*>(testing::findVisible("collectionFormAmount"));
  ASSERT_TRUE(amount);
  for (const char key : {'5', '0', '0'}) QTest::keyClick(appWindow(), key);
  ASSERT_EQ(amount->property("text").toString(), QStringLiteral("500")) << "the amount field takes no typed digit";
  // The on-screen keyboard covers the form's buttons: it is put away first.
  ASSERT_TRUE(clickWhenShown(QStringLiteral("onscreenKeyboardClose")));
  ASSERT_TRUE(clickWhenShown(QStringLiteral("collectionFormPrimary")));
  // "₺500,00 tutarında nakit tahsilat yapılacak": "Onayla".
  QQuickItem* confirm = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (confirm = shownButton(appWindow()->contentItem(), QStringLiteral("Onayla"))); }, 10s));
  settleControls(appWindow());
  ASSERT_TRUE(testing::clickItem(shownButton(appWindow()->contentItem(), QStringLiteral("Onayla"))));
  ASSERT_TRUE(waitUntil([&] { return account->balanceCents() == before - 500'00; }, 15s))
      << "balance " << account->balanceCents() << " cents, was " << before;
}

// The window's panel pulled down from the top edge lies over the app bar's
// help button at a phone's width and takes the press there; pushed back up
// by a drag, it leaves the help button its press, and the window stays.
TEST_F(ScreenWalk, TheWindowPanelPushedBackUpLeavesTheHelpButtonItsPress) {
  startSignedIn(kScreenClasses[0].size, false);
  ASSERT_FALSE(HasFatalFailure());
  // An alert a case before left (a payment's success) goes by itself.
  ASSERT_TRUE(waitUntil([] { return AppNavigator::alerts().count() == 0; }, 15s));
  QQuickWindow* window = appWindow();
  ASSERT_TRUE(open(*appRoutes()->find(QStringLiteral("CustomersRoute"))));
  QQuickItem* help = shownItem(window->contentItem(), QStringLiteral("openTutorialVideoButton"));
  QQuickItem* panel = shownItem(window->contentItem(), QStringLiteral("windowChromePanel"));
  QQuickItem* close = shownItem(window->contentItem(), QStringLiteral("windowCloseButton"));
  ASSERT_TRUE(help && panel && close);
  auto panelBottom = [&] { return panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height())).bottom(); };
  ASSERT_LE(panelBottom(), 0) << "the panel starts above the top edge";

  // Down by a finger from the strip along the top edge.
  const QPoint top(window->width() / 2, 4);
  const auto pullDown = [&] {
    QTest::touchEvent(window, touch_).press(0, top, window);
    for (int step = 1; step <= 6; ++step) {
      QTest::touchEvent(window, touch_).move(0, top + QPoint(0, 12 * step), window);
      QTest::qWait(10);
    }
    QTest::touchEvent(window, touch_).release(0, top + QPoint(0, 72), window);
  };
  pullDown();
  ASSERT_TRUE(waitUntil([&] { return panelBottom() > 20; }, 3s)) << "the panel comes down";
  // Down, its buttons show their signs.
  const auto signOf = [](QQuickItem* button) {
    if (!button) return QString();
    for (QQuickItem* child : button->findChildren<QQuickItem*>()) {
      if (const QVariant text = child->property("text"); text.isValid()) return text.toString();
    }
    return QString();
  };
  EXPECT_EQ(signOf(close), QStringLiteral("\u2715"));
  EXPECT_EQ(signOf(shownItem(window->contentItem(), QStringLiteral("windowMinimizeButton"))), QStringLiteral("\u2212"));

  // A press at the help button's middle now meets the close button; it is
  // led off before it is let go, so that nothing is closed.
  const QPoint at = testing::centreOf(help);
  testing::GrabWatch watch({QPointingDevice::primaryPointingDevice(), touch_});
  auto pressTakers = [&] {
    watch.start();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    const QList<QPointer<QObject>> grabbers = watch.stop();
    QTest::mouseMove(window, QPoint(1, window->height() - 2));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(1, window->height() - 2));
    QStringList names;
    for (const QPointer<QObject>& g : grabbers) names << testing::pathOfObject(g);
    return names.join(QStringLiteral(", "));
  };
  EXPECT_TRUE(pressTakers().contains(QStringLiteral("windowCloseButton"))) << "the panel lies over the help button";
  ASSERT_TRUE(window->isVisible());

  pushChromePanelBack(window);
  ASSERT_LE(panelBottom(), 0);
  const QString takers = pressTakers();
  EXPECT_FALSE(takers.contains(QStringLiteral("windowCloseButton"))) << takers.toStdString();
  EXPECT_TRUE(takers.contains(QStringLiteral("openTutorialVideoButton"))) << takers.toStdString();
  ASSERT_TRUE(clickWhenShown(QStringLiteral("openTutorialVideoButton")));
  EXPECT_TRUE(waitUntil([&] { return shownItem(window->contentItem(), QStringLiteral("tutorialIntroDialog")); }, 5s));
  EXPECT_TRUE(window->isVisible()) << "the window stays";
  closePopups(window);

  // Pulled down again, its minimise button minimises the window.
  pullDown();
  ASSERT_TRUE(waitUntil([&] { return panelBottom() > 20; }, 3s)) << "the panel comes down again";
  QQuickItem* minimise = shownItem(window->contentItem(), QStringLiteral("windowMinimizeButton"));
  ASSERT_TRUE(minimise);
  ASSERT_TRUE(testing::clickItem(minimise));
  ASSERT_TRUE(waitUntil([&] { return window->visibility() == QWindow::Minimized; }, 5s)) << window->visibility();
  window->showNormal();
  window->resize(kScreenClasses[0].size);
  ASSERT_TRUE(waitUntil([&] { return window->visibility() != QWindow::Minimized && window->isExposed(); }, 5s));
}

// The scale's PLU list opened first thing after signing in shows its
// settings, not "Terazi listesi yüklenemedi.": the sales point's id is
// fetched when the identity known so far is only its number and name.
TEST_F(ScreenWalk, TheScalePluListLoadsWhenOpenedFirstAfterSigningIn) {
  for (const ScreenClass& screen : kScreenClasses) {
    SCOPED_TRACE(screen.name);
    startSignedIn(screen.size, false);
    ASSERT_FALSE(HasFatalFailure());
    QQuickWindow* window = appWindow();
    ASSERT_TRUE(open(*appRoutes()->find(QStringLiteral("ScalePluListRoute"))));
    EXPECT_TRUE(waitUntil([&] { return shownItem(window->contentItem(), QStringLiteral("scalePluSettingsCard")); }, 10s))
        << "the list shows " << (shownItem(window->contentItem(), QStringLiteral("scalePluError")) ? "its error" : "no settings");
  }
}

TEST_F(ScreenWalk, EveryControlOfEveryRouteAtPhoneSize) { walkAll(kScreenClasses[0]); }
TEST_F(ScreenWalk, EveryControlOfEveryRouteAtTabletSize) { walkAll(kScreenClasses[1]); }
TEST_F(ScreenWalk, EveryControlOfEveryRouteAtWideTabletSize) { walkAll(kScreenClasses[2]); }

}  // namespace
}  // namespace oklavo
