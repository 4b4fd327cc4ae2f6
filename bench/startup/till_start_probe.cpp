// The till started as the program `Oklavo` starts it (host/till_host.h: the
// splash frame with Qt Quick alone, then the application library), with one
// addition: it prints "window-mapped" when its window is first exposed,
// "splash-frame" when its first frame (the splash) is on
// screen and "first-frame" when the first frame that shows the till sign-in
// screen is, then exits. Like the program it links nothing of the till; the
// settings of its home are written beforehand (till_settings_probe), so that
// the till talks to an address where nothing listens: the till sign-in needs
// no back-end to appear.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>

#include "bench/startup/window_mapped.h"
#include "host/till_host.h"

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

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Oklavo"));

  oklavo::host::TillHost host(QStringLiteral(OKLAVO_APP_LIBRARY));
  if (const std::optional<int> exitCode = host.start({})) return *exitCode;
  QQuickWindow* window = host.window();
  if (!window) return 1;
  new oklavo::bench::WindowMappedReport(*window);

  // Every frame after the till sign-in was laid out in the window (checked
  // before the frame is drawn) counts.
  bool shownAtSync = false;
  bool reported = false;
  bool splashReported = false;
  QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] {
    if (!shownAtSync) shownAtSync = visibleItemNamed(window->contentItem(), QStringLiteral("pointOfSaleLoginView"));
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
  return QGuiApplication::exec();
}
