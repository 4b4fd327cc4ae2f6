#pragma once
// Starts a task that nobody awaits. What it throws is reported as an
// unhandled asynchronous error instead of being lost.

#include <QCoroTask>
#include <QString>
#include <memory>

namespace oklavo {

void reportUnhandledAsyncError(const QString& error);

inline void unawaited(QCoro::Task<void> task) {
  auto runner = [](QCoro::Task<void> t) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (const std::exception& e) {
      reportUnhandledAsyncError(QString::fromUtf8(e.what()));
    } catch (...) {
      reportUnhandledAsyncError(QStringLiteral("unknown error"));
    }
  };
  runner(std::move(task));
}

// The same for a task whose result nobody reads (a route's, say).
template <typename T>
void unawaited(QCoro::Task<T> task) {
  unawaited([](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task)));
}

// The same, keeping `owner` alive until the task ends: for a task of an
// object whose holder may let it go meanwhile (a page closed while its
// state holder waits for a reply).
template <typename Owner>
void unawaitedKeeping(std::shared_ptr<Owner> owner, QCoro::Task<void> task) {
  unawaited([](std::shared_ptr<Owner>, QCoro::Task<void> t) -> QCoro::Task<void> {
    co_await std::move(t);
  }(std::move(owner), std::move(task)));
}

}  // namespace oklavo
