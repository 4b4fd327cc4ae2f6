#pragma once
// A one-shot result that coroutines can await: whoever produces the value
// calls `complete` once, every task obtained from `task()` finishes with it.
// Waiters are resumed from the event loop, never inside `complete`, so the
// producer finishes its own bookkeeping before any awaiting code runs.

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace oklavo {

template <typename T>
class Completer {
 public:
  Completer() : state_(std::make_shared<State>()) {}

  bool isCompleted() const { return state_->value.has_value(); }

  // Stores the value and schedules the waiters; later calls are ignored.
  void complete(T value) {
    if (state_->value) return;
    state_->value.emplace(std::move(value));
    if (state_->waiters.empty()) return;
    // While the application object goes down (its queued events are being
    // deleted under Qt's lock) nothing may be posted any more: the waiters
    // are never resumed then.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) return;
    QTimer::singleShot(0, [state = state_] {
      auto waiters = std::move(state->waiters);
      state->waiters.clear();
      for (auto waiter : waiters) waiter.resume();
    });
  }

  // Stores the value and resumes the waiters before returning, for a
  // producer whose own work is done: what the waiters do then runs inside
  // the producer's caller, which must hold what it still touches afterwards.
  // Later calls are ignored.
  void completeNow(T value) {
    if (state_->value) return;
    state_->value.emplace(std::move(value));
    auto waiters = std::move(state_->waiters);
    state_->waiters.clear();
    for (auto waiter : waiters) waiter.resume();
  }

  // A task that finishes with the value once it is there.
  QCoro::Task<T> task() const { return wait(state_); }

 private:
  struct State {
    std::optional<T> value;
    std::vector<std::coroutine_handle<>> waiters;
  };

  struct Awaiter {
    State& state;
    bool await_ready() const noexcept { return state.value.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) { state.waiters.push_back(waiter); }
    void await_resume() const noexcept {}
  };

  static QCoro::Task<T> wait(std::shared_ptr<State> state) {
    co_await Awaiter{*state};
    // A copy for each waiter: handed an lvalue, the task's promise moves from
    // it, which would leave the later waiters a moved-from value.
    co_return T(*state->value);
  }

  std::shared_ptr<State> state_;
};

}  // namespace oklavo
