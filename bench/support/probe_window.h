#pragma once
// What the probes that start the till in their own process share: turning
// the event loop, waiting for a condition, finding the till's window and a
// named object on it, and pointing the till's stored settings at a back-end.
// The benchmarks that show the till's screens find their items with it too.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "core/cache/key_value_store.h"

namespace oklavo::bench {

// Runs the event loop for `ms` milliseconds.
inline void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Turns the event loop until `condition` holds; false after `ms` without.
inline bool waitFor(const std::function<bool()>& condition, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    spin(20);
  }
  return true;
}

inline QQuickWindow* tillWindow() {
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) return quick;
  }
  return nullptr;
}

// Draws the frames of a window one at a time: `next()` asks for a frame and
// turns the event loop until it has been swapped onto the screen (5 s at
// the most).
class FrameStepper {
 public:
  explicit FrameStepper(QQuickWindow& window) : window_(window) {
    swappedConnection_ = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [this] { swapped_ = true; },
                                          Qt::DirectConnection);
  }
  ~FrameStepper() { QObject::disconnect(swappedConnection_); }
  FrameStepper(const FrameStepper&) = delete;
  FrameStepper& operator=(const FrameStepper&) = delete;

  void next() {
    swapped_ = false;
    window_.update();
    QElapsedTimer guard;
    guard.start();
    while (!swapped_ && guard.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

 private:
  QQuickWindow& window_;
  QMetaObject::Connection swappedConnection_;
  bool swapped_ = false;
};

// The object of that name among the children and the drawn items below
// `root`, as a `T` (null when the first one found is none: an object of that
// name that is not a `T` is passed over, its children unsearched).
template <typename T = QObject>
inline T* named(QObject* root, const QString& name) {
  if (root->objectName() == name) return qobject_cast<T*>(root);
  for (QObject* child : root->children()) {
    if (T* found = named<T>(child, name)) return found;
  }
  if (auto* item = qobject_cast<QQuickItem*>(root)) {
    for (QQuickItem* child : item->childItems()) {
      if (T* found = named<T>(child, name)) return found;
    }
  }
  return nullptr;
}

// Stores the back-end address the till talks to, as its settings do.
inline bool storeBackEndAddress(const QString& baseUrl) {
  FileKeyValueStore store(FileKeyValueStore::defaultPath());
  return store.setString(QStringLiteral("oklavo_env_option"), QStringLiteral("custom")) &&
         store.setString(QStringLiteral("oklavo_custom_base_url"), baseUrl);
}

// The back-end address of the command line (its first argument), stored as
// the till's; the empty text, after `usage` went to stderr, when there is none
// or it could not be stored.
inline QString storeBackEndOfArguments(const char* usage) {
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() < 2) {
    std::fputs(usage, stderr);
    return {};
  }
  if (!storeBackEndAddress(arguments.at(1))) {
    std::fputs("settings could not be written\n", stderr);
    return {};
  }
  return arguments.at(1);
}

}  // namespace oklavo::bench
