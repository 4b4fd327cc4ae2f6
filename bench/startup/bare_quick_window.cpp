// The yardstick of the start-up benchmark: a bare Qt Quick window with one
// rectangle and one line of text, in a program that links nothing of ours.
// It prints "first-frame" when its first frame is on screen and exits.

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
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
    QCoreApplication::quit();
  });
  view.show();
  return QGuiApplication::exec();
}
