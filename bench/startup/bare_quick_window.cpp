// The yardstick of the start-up and memory benchmarks: a bare Qt Quick
// window with one rectangle and one line of text, in a program that links
// nothing of ours. It prints "window-mapped" when its window is first
// exposed and "first-frame" when its first frame is on screen
// and exits; with "--rss-after-ms N" it stays N milliseconds more and prints
// "rss-kb N" (its resident memory) before it exits.

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>
#include <cstdio>

#include "bench/startup/resident_memory.h"
#include "bench/startup/window_mapped.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const qsizetype rssAt = arguments.indexOf(QStringLiteral("--rss-after-ms"));
  const int rssAfterMs = rssAt >= 0 && rssAt + 1 < arguments.size() ? arguments.at(rssAt + 1).toInt() : -1;
  QQuickView view;
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.resize(1280, 800);
  view.setSource(QUrl(QStringLiteral("qrc:/bench/BareWindow.qml")));
  bool reported = false;
  QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
    if (reported) return;
    reported = true;
    std::puts("first-frame");
    std::fflush(stdout);
    if (rssAfterMs < 0) {
      QCoreApplication::quit();
      return;
    }
    QTimer::singleShot(rssAfterMs, [] {
      std::printf("rss-kb %lld\n", oklavo::bench::residentKilobytes());
      std::fflush(stdout);
      QCoreApplication::quit();
    });
  });
  new oklavo::bench::WindowMappedReport(view);
  view.show();
  return QGuiApplication::exec();
}
