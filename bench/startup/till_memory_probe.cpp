// The till as the program `Oklavo` starts it (host/till_host.h), signed in the way a cashier does: the till
// sign-in with the sales-point number and password, then the first user with
// the PIN. Like the program it links nothing of the till, and it loads the
// same library; it finds the screens' objects by name in the window. The
// settings of its home (the back-end address) are written beforehand by
// till_settings_probe. Once home is on screen and has settled, it prints
// "rss-kb N" (its resident memory); with --idle-ms it then takes the
// processor time it spends over that many milliseconds on home and prints
// "idle-cpu-pct X" (percent of one core); with --sales it opens the sales
// screen, prints "sales-rss-kb N" once that has settled, scrolls the product
// grid through the whole catalogue, and prints "scrolled-rss-kb N" after
// settling again. Then it exits.
//
// For looking into the memory: --linger-ms N stays N ms after each report (so
// that /proc/PID/smaps can be read at that moment), --end-at home|sales ends
// after that report, and --exit ends with exit() instead of _Exit(), so that a
// heap profiler wrapped around the probe writes what is still allocated then.
// --deadline-ms N waits up to N ms (30 s without it) for each screen to show:
// a till built with every function instrumented (tools/startup_order/run)
// runs many times slower.
//
//   till_memory_probe [settle ms] [--idle-ms N] [--sales] [--linger-ms N] [--end-at STAGE] [--exit]
//                     [--deadline-ms N]
#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/startup/resident_memory.h"
#include "bench/support/probe_window.h"
#include "host/till_host.h"

namespace {

using oklavo::bench::named;
using oklavo::bench::spin;
using oklavo::bench::tillWindow;
using oklavo::bench::waitFor;

// How long a screen may take to show.
int g_deadlineMs = 30000;

// The object of that name in the till's window, once its screen shows. Each
// screen's view model has a name no other screen uses.
QObject* onScreen(const QString& name) {
  QObject* found = nullptr;
  waitFor(
      [&] {
        QQuickWindow* window = tillWindow();
        if (!window) return false;
        found = named(window->contentItem(), name);
        return found != nullptr;
      },
      g_deadlineMs);
  return found;
}

// Ends the probe with exit code 1. Like the end after the reports, without
// taking down the till's objects, which belong to a library this program does
// not link (returning from main crashed in their destructors).
int fail(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::fflush(stderr);
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Oklavo"));
  const QStringList arguments = QCoreApplication::arguments();
  const int settleMs = arguments.size() > 1 ? arguments.at(1).toInt() : 3000;
  const qsizetype idleAt = arguments.indexOf(QStringLiteral("--idle-ms"));
  const int idleMs = idleAt >= 0 && idleAt + 1 < arguments.size() ? arguments.at(idleAt + 1).toInt() : 0;
  const bool sales = arguments.contains(QStringLiteral("--sales"));
  const qsizetype lingerAt = arguments.indexOf(QStringLiteral("--linger-ms"));
  const int lingerMs = lingerAt >= 0 && lingerAt + 1 < arguments.size() ? arguments.at(lingerAt + 1).toInt() : 0;
  const qsizetype endAt = arguments.indexOf(QStringLiteral("--end-at"));
  const QString endStage = endAt >= 0 && endAt + 1 < arguments.size() ? arguments.at(endAt + 1) : QString();
  const bool plainExit = arguments.contains(QStringLiteral("--exit"));
  const qsizetype deadlineAt = arguments.indexOf(QStringLiteral("--deadline-ms"));
  if (deadlineAt >= 0 && deadlineAt + 1 < arguments.size()) g_deadlineMs = arguments.at(deadlineAt + 1).toInt();
  // The till's objects belong to its library, which this program does not
  // link; measured, it ends without taking the screens down.
  const auto end = [plainExit] {
    std::fflush(stdout);
    if (plainExit) std::exit(0);
    std::_Exit(0);
  };
  const auto report = [&](const char* name, const QString& stage) {
    std::printf("%s %lld\n", name, oklavo::bench::residentKilobytes());
    std::fflush(stdout);
    if (lingerMs > 0) spin(lingerMs);
    if (stage == endStage) end();
  };

  oklavo::host::TillHost host(QStringLiteral(OKLAVO_APP_LIBRARY));
  if (const std::optional<int> exitCode = host.start({})) return *exitCode;

  QObject* till = onScreen(QStringLiteral("tillSignInViewModel"));
  if (!till) return fail("the till sign-in did not show");
  QMetaObject::invokeMethod(till, "selectMethod", Q_ARG(int, 1));
  till->setProperty("salesPointNumber", QStringLiteral("4827153"));
  till->setProperty("password", QStringLiteral("2468"));
  QMetaObject::invokeMethod(till, "submit");

  QObject* user = onScreen(QStringLiteral("userSignInViewModel"));
  if (!user) return fail("the user sign-in did not show");
  if (!waitFor([&] { return !user->property("users").toList().isEmpty(); }, g_deadlineMs)) return fail("no users");
  QMetaObject::invokeMethod(user, "selectUser", Q_ARG(QVariant, user->property("users").toList().first()));
  for (const char* key : {"1", "2", "3", "4"}) QMetaObject::invokeMethod(user, "pressKey", Q_ARG(QString, QString::fromLatin1(key)));
  QMetaObject::invokeMethod(user, "submit");

  QObject* home = onScreen(QStringLiteral("homeViewModel"));
  if (!home) return fail("home did not show");
  spin(settleMs);
  report("rss-kb", QStringLiteral("home"));
  if (idleMs > 0) {
    const double before = oklavo::bench::processorMilliseconds();
    spin(idleMs);
    const double spent = oklavo::bench::processorMilliseconds() - before;
    std::printf("idle-cpu-pct %.3f\n", 100.0 * spent / idleMs);
    std::fflush(stdout);
  }
  if (sales) {
    QMetaObject::invokeMethod(home, "openSales", Q_ARG(bool, false));
    auto* grid = qobject_cast<QQuickItem*>(onScreen(QStringLiteral("salesProductGrid")));
    if (!grid) return fail("the sales screen did not show");
    spin(settleMs);
    report("sales-rss-kb", QStringLiteral("sales"));
    // A screenful a step, a frame apart, until the grid stands at its end
    // with no next page coming for two seconds.
    QElapsedTimer atEnd;
    while (!atEnd.isValid() || atEnd.elapsed() < 2000) {
      const double maxY = grid->property("originY").toDouble() + grid->property("contentHeight").toDouble() -
                          grid->height() + grid->property("bottomMargin").toDouble();
      const double y = grid->property("contentY").toDouble();
      if (y + 1 < maxY) {
        grid->setProperty("contentY", std::min(maxY, y + grid->height()));
        atEnd.invalidate();
      } else if (!atEnd.isValid()) {
        atEnd.start();
      }
      spin(16);
    }
    spin(settleMs);
    report("scrolled-rss-kb", QStringLiteral("scrolled"));
  }
  end();
}
