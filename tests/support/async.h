#pragma once
// Helpers that let a test drive coroutines and the event loop with a time-out
// of their own: a test never hangs on a task that does not finish.

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace oklavo::testing {

// A wait of five seconds or more is a deadline for something that is meant
// to happen; a slow or loaded machine may take several times longer than a
// quiet one, so such deadlines are stretched by OKLAVO_TEST_DEADLINE_SCALE
// (3 unless set; 1 keeps them as written). Shorter waits are left alone:
// they are the ones that let a moment pass to see that nothing happens. A
// wait that is met returns as soon as it is, so a passing test runs no
// longer.
std::chrono::milliseconds generousDeadline(std::chrono::milliseconds timeout);

struct AwaitTimeout : std::runtime_error {
  AwaitTimeout() : std::runtime_error("task did not finish in time") {}
};

// Runs the event loop until `task` finishes or `timeout` passes. Rethrows what
// the task threw; throws AwaitTimeout on time-out.
template <typename T>
T awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  QEventLoop loop;
  bool finished = false;
  std::optional<T> value;
  std::exception_ptr error;
  auto wrapper = [&]() -> QCoro::Task<void> {
    try {
      value.emplace(co_await std::move(task));
    } catch (...) {
      error = std::current_exception();
    }
    finished = true;
    loop.quit();
  };
  auto running = wrapper();
  if (!finished) {
    QTimer::singleShot(generousDeadline(timeout), &loop, [&] { loop.quit(); });
    loop.exec();
  }
  if (!finished) throw AwaitTimeout();
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}

inline void awaitTask(QCoro::Task<void> task,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
    co_await std::move(t);
    co_return true;
  };
  awaitTask<bool>(wrapped(std::move(task)), timeout);
}

// Runs the event loop until `condition` holds or `timeout` passes; the
// condition is looked at after each event and at least every 10 ms.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Runs what is already queued on the event loop (posted events, zero-delay
// timers and what they queue in turn) without waiting for anything timed.
void drainEvents();

}  // namespace oklavo::testing
