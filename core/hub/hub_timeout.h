/*
 * Races a task against a single-shot timer: runInto and the timer callback each post a
 * TimedOutcome to one shared Completer, and withTimeout resumes with the first and turns it into
 * the task's value, the task's own exception or HubTimeout.
 */
#pragma once
// Awaiting a task for at most a given time on an injectable timer source. On
// time-out the awaiting caller gets `HubTimeout`; the task itself runs on
// and its late result is dropped.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "core/utils/clock.h"
#include "core/utils/completer.h"

namespace oklavo::hub {

class HubTimeout : public std::runtime_error {
 public:
  explicit HubTimeout(const QString& what) : std::runtime_error(what.toStdString()) {}
};

namespace detail {
template <typename T>
struct TimedOutcome {
  // The optional lets T do without a default constructor; for void, which an optional cannot hold,
  // a bool marks success.
  std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
  std::exception_ptr error;
  bool timedOut = false;
};

template <typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, Completer<std::shared_ptr<TimedOutcome<T>>> done) {
  auto outcome = std::make_shared<TimedOutcome<T>>();
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      outcome->value = true;
    } else {
      outcome->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    // Nobody awaits runInto, so the exception travels in the outcome and is rethrown by
    // withTimeout.
    outcome->error = std::current_exception();
  }
  done.complete(outcome);
}
}  // namespace detail

template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds timeout, TimerSource& timers, QString what) {
  using Outcome = detail::TimedOutcome<T>;
  Completer<std::shared_ptr<Outcome>> done;
  detail::runInto<T>(std::move(task), done);
  TimerHandle timer;
  // A task that finished without suspending has already completed done, so no timer is started for
  // it.
  if (!done.isCompleted()) {
    timer = timers.singleShot(timeout, [done]() mutable {
      auto outcome = std::make_shared<Outcome>();
      outcome->timedOut = true;
      done.complete(outcome);
    });
  }
  std::shared_ptr<Outcome> outcome = co_await done.task();
  timer.cancel();
  if (outcome->timedOut) throw HubTimeout(what);
  if (outcome->error) std::rethrow_exception(outcome->error);
  if constexpr (!std::is_void_v<T>) co_return std::move(*outcome->value);
}

}  // namespace oklavo::hub
