#pragma once
// The window the program `Oklavo` shows its splash frame in before it loads
// the application library, with the engine that drew the splash and the
// splash's item. The root screen takes the window and the engine over and
// removes the item once its own content is in the window; whatever is not
// taken over is closed with this object.

#include <QPointer>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace oklavo {

class HostWindow {
 public:
  HostWindow(QQuickWindow* window, QQmlEngine* engine, QQuickItem* splash);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  struct Parts {
    QQuickWindow* window = nullptr;
    QQmlEngine* engine = nullptr;
    QQuickItem* splash = nullptr;
  };
  // The caller owns them from now on.
  Parts take();

 private:
  QPointer<QQuickWindow> window_;
  QPointer<QQmlEngine> engine_;
  QPointer<QQuickItem> splash_;
};

}  // namespace oklavo
