/*
 * Implements real time on Qt's clocks and timers, a replaceable process default, and a coroutine
 * sleep on a given timer source. A TimerHandle and its QTimer meet in a shared State: the handle
 * cancels through the stop function, and the timeout checks the active flag. Real timers need a
 * running event loop in the thread that starts them.
 */
#include "core/utils/clock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace oklavo {
namespace {

class SystemClock final : public Clock {
 public:
  SystemClock() { started_.start(); }
  QDateTime now() const override { return QDateTime::currentDateTime(); }
  qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch(); }
  qint64 steadyMs() const override { return started_.elapsed(); }

 private:
  QElapsedTimer started_;
};

class SystemTimers final : public TimerSource {
 public:
  TimerHandle singleShot(qint64 ms, std::function<void()> fire) override { return start(ms, true, std::move(fire)); }
  TimerHandle repeating(qint64 ms, std::function<void()> fire) override { return start(ms, false, std::move(fire)); }

 private:
  static TimerHandle start(qint64 ms, bool once, std::function<void()> fire) {
    auto state = std::make_shared<TimerHandle::State>();
    auto* timer = new QTimer();
    timer->setSingleShot(once);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QTimer> guard(timer);
    // The timer holds the state (not the other way round), so a detached
    // single-shot timer still knows when it is done.
    QObject::connect(timer, &QTimer::timeout, timer, [state, timer, once, fire = std::move(fire)] {
      if (!state->active) return;
      if (once) {
        // Cleared before the action runs, so a cancel from inside it finds nothing to stop.
        state->active = false;
        timer->deleteLater();
      }
      // The connection that holds `fire` may go away while it runs (the
      // action may cancel this timer): call a copy.
      const auto action = fire;
      action();
    });
    // The QPointer covers a timer that is already deleted. Deletion is deferred because cancel may
    // be called from within this timer's own timeout.
    state->stop = [guard] {
      if (!guard) return;
      guard->stop();
      guard->deleteLater();
    };
    // QTimer takes an int, so a negative delay becomes 0 and one above 2147483647 ms is capped.
    timer->start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    return TimerHandle(std::move(state));
  }
};

struct SleepAwaiter {
  TimerSource& timers;
  qint64 ms;
  // Held in the awaiter, so destroying the suspended coroutine cancels the shot and no dead
  // coroutine is resumed.
  TimerHandle handle;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiter) {
    handle = timers.singleShot(ms, [waiter] { waiter.resume(); });
  }
  void await_resume() const noexcept {}
};

}  // namespace

void TimerHandle::cancel() {
  if (!state_) return;
  const auto state = std::move(state_);
  if (!state->active) return;
  state->active = false;
  if (state->stop) state->stop();
}

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

TimerSource& systemTimers() {
  static SystemTimers timers;
  return timers;
}

namespace {
Clock* gDefaultClock = nullptr;
TimerSource* gDefaultTimers = nullptr;
}  // namespace

Clock& defaultClock() { return gDefaultClock ? *gDefaultClock : systemClock(); }
TimerSource& defaultTimers() { return gDefaultTimers ? *gDefaultTimers : systemTimers(); }

// Both objects must outlive the override, and nested overrides must end in reverse order to
// restore the right pair. Objects that resolved the default earlier, as DebounceMixin does in its
// constructor, keep their source.
DefaultTimeOverride::DefaultTimeOverride(Clock& clock, TimerSource& timers)
    : previousClock_(gDefaultClock), previousTimers_(gDefaultTimers) {
  gDefaultClock = &clock;
  gDefaultTimers = &timers;
}

DefaultTimeOverride::~DefaultTimeOverride() {
  gDefaultClock = previousClock_;
  gDefaultTimers = previousTimers_;
}

QCoro::Task<void> sleepFor(TimerSource& timers, qint64 ms) { co_await SleepAwaiter{timers, ms, {}}; }

}  // namespace oklavo
