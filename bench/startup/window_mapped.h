#pragma once
// Prints "window-mapped" once `window` is first exposed on the screen (its
// map on a real display), for the start-up benchmark.

#include <QEvent>
#include <QObject>
#include <QWindow>
#include <cstdio>

namespace oklavo::bench {

class WindowMappedReport : public QObject {
 public:
  explicit WindowMappedReport(QWindow& window) : QObject(&window) {
    if (window.isExposed()) {
      report();
    } else {
      window.installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      report();
    }
    return false;
  }

 private:
  static void report() {
    std::puts("window-mapped");
    std::fflush(stdout);
  }
};

}  // namespace oklavo::bench
