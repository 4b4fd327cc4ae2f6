// The application as the host starts it, with one addition: it prints
// "splash-frame" when its first frame (the splash) is on screen and
// "first-frame" when the first frame that shows the till sign-in screen is,
// then exits. The settings are written first so that the till
// talks to the address given as the only argument (nothing listens there:
// the till sign-in needs no back-end to appear).

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

#include "app/app_entry.h"
#include "app/navigation/app_navigator.h"
#include "bench/support/probe_window.h"
#include "core/router/app_router.h"

namespace {

// A visible item of that name among the items drawn below `item`.
bool visibleItemNamed(QQuickItem* item, const QString& name) {
  if (!item->isVisible()) return false;
  if (item->objectName() == name) return true;
  const QList<QQuickItem*> children = item->childItems();
  for (QQuickItem* child : children) {
    if (visibleItemNamed(child, name)) return true;
  }
  return false;
}

bool tillSignInShown(QQuickWindow* window) {
  auto router = oklavo::AppNavigator::router();
  if (!router || router->topRouteName() != QLatin1String("PointOfSaleLoginRoute")) return false;
  return visibleItemNamed(window->contentItem(), QStringLiteral("pointOfSaleLoginView"));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Oklavo"));
  if (oklavo::bench::storeBackEndOfArguments("usage: till_start_probe <base url>\n").isEmpty()) return 2;

  // The window comes with the root screen; every frame after the till
  // sign-in was laid out in it (checked before the frame is drawn) counts.
  QQuickWindow* window = nullptr;
  bool shownAtSync = false;
  bool reported = false;
  bool splashReported = false;
  QTimer finder;
  finder.setInterval(1);
  QObject::connect(&finder, &QTimer::timeout, [&] {
    for (QWindow* top : QGuiApplication::topLevelWindows()) {
      window = qobject_cast<QQuickWindow*>(top);
      if (window) break;
    }
    if (!window) return;
    finder.stop();
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] {
      if (!shownAtSync) shownAtSync = tillSignInShown(window);
    });
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
      if (!splashReported) {
        splashReported = true;
        std::puts("splash-frame");
        std::fflush(stdout);
      }
      if (!shownAtSync || reported) return;
      reported = true;
      std::puts("first-frame");
      std::fflush(stdout);
      QCoreApplication::quit();
    });
    window->update();
  });
  finder.start();

  oklavo::startApplication({});
  return QGuiApplication::exec();
}
