#pragma once
// Where the application takes the time from. Every timed rule (debounce,
// windows, retries, time-outs, rotating texts, minimum waits) reads a `Clock`
// and starts its timers on a `TimerSource` it was given, so a test can hand it
// a manual clock and move time forward instead of waiting for it.
//
// `systemClock()` and `systemTimers()` are the real ones (QDateTime and
// QTimer). A class that is given none uses the process default, which is the
// system pair unless a `DefaultTimeOverride` is in place (how a test moves
// the time of objects the service registry builds).

#include <QCoroTask>
#include <QDateTime>
#include <QtGlobal>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace oklavo {

class Clock {
 public:
  virtual ~Clock() = default;
  // The wall-clock time, for what is shown, stored or sent.
  virtual QDateTime now() const = 0;
  // The same instant as milliseconds since the epoch, for counters and
  // stamps that need no time zone (the system clock skips the local-time
  // conversion `now` makes).
  virtual qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
  // A monotonic count of milliseconds, for measuring spans; its origin is
  // arbitrary.
  virtual qint64 steadyMs() const = 0;
};

// A started timer. Destroying the handle (or calling `cancel`) stops the timer,
// so a timer whose action uses its owner can never outlive it; `detach` lets a
// single-shot timer run on after the handle is gone.
class TimerHandle {
 public:
  struct State {
    bool active = true;
    std::function<void()> stop;
  };

  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  TimerHandle(TimerHandle&&) noexcept = default;
  TimerHandle& operator=(TimerHandle&& other) noexcept {
    if (this != &other) {
      cancel();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  TimerHandle(const TimerHandle&) = delete;
  TimerHandle& operator=(const TimerHandle&) = delete;
  ~TimerHandle() { cancel(); }

  // True while the timer will still fire (a single-shot one that fired is no
  // longer active).
  bool isActive() const { return state_ && state_->active; }
  void cancel();
  void detach() { state_.reset(); }

 private:
  std::shared_ptr<State> state_;
};

class TimerSource {
 public:
  virtual ~TimerSource() = default;
  // Calls `fire` once, `ms` milliseconds from now.
  virtual TimerHandle singleShot(qint64 ms, std::function<void()> fire) = 0;
  // Calls `fire` every `ms` milliseconds until cancelled.
  virtual TimerHandle repeating(qint64 ms, std::function<void()> fire) = 0;

  TimerHandle singleShot(std::chrono::milliseconds ms, std::function<void()> fire) {
    return singleShot(qint64(ms.count()), std::move(fire));
  }
  TimerHandle repeating(std::chrono::milliseconds ms, std::function<void()> fire) {
    return repeating(qint64(ms.count()), std::move(fire));
  }
};

// A restartable single-shot timer on a timer source: starting it again
// replaces the pending shot, destroying it cancels it.
class Timer {
 public:
  explicit Timer(TimerSource& timers) : timers_(&timers) {}
  void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) {
    handle_ = timers_->singleShot(delay, std::move(onTimeout));
  }
  void stop() { handle_.cancel(); }
  bool isActive() const { return handle_.isActive(); }

 private:
  TimerSource* timers_;
  TimerHandle handle_;
};

// The real clock and timers of the process.
Clock& systemClock();
TimerSource& systemTimers();

// The process default: the system clock and timers unless overridden.
Clock& defaultClock();
TimerSource& defaultTimers();

// Puts another clock and timer source in place of the process default for
// its lifetime; overrides nest.
class DefaultTimeOverride {
 public:
  DefaultTimeOverride(Clock& clock, TimerSource& timers);
  ~DefaultTimeOverride();
  DefaultTimeOverride(const DefaultTimeOverride&) = delete;
  DefaultTimeOverride& operator=(const DefaultTimeOverride&) = delete;

 private:
  Clock* previousClock_;
  TimerSource* previousTimers_;
};

// The given clock, or the process default when there is none.
inline Clock& clockOr(Clock* clock) { return clock ? *clock : defaultClock(); }
inline TimerSource& timersOr(TimerSource* timers) { return timers ? *timers : defaultTimers(); }

// Finishes `ms` milliseconds after it is awaited, on `timers`.
QCoro::Task<void> sleepFor(TimerSource& timers, qint64 ms);
inline QCoro::Task<void> sleepFor(TimerSource& timers, std::chrono::milliseconds ms) {
  return sleepFor(timers, qint64(ms.count()));
}

}  // namespace oklavo
