#include "app/root/host_window.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace oklavo {

HostWindow::HostWindow(QQuickWindow* window, QQmlEngine* engine, QQuickItem* splash)
    : window_(window), engine_(engine), splash_(splash) {}

HostWindow::~HostWindow() {
  // The items before their window, the window before the engine its items
  // came from.
  delete splash_.data();
  delete window_.data();
  delete engine_.data();
}

HostWindow::Parts HostWindow::take() {
  Parts parts{window_.data(), engine_.data(), splash_.data()};
  window_.clear();
  engine_.clear();
  splash_.clear();
  return parts;
}

}  // namespace oklavo
