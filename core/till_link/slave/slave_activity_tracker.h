#pragma once
// Tells the link (and the session bootstrapper) that work is going on over
// it: an operation in flight (`track`) or one just handed over (`holdFor`,
// busy for 15 s from the latest call). While busy, the link does not move
// a live relay session back onto the LAN.

#include <QCoroTask>
#include <chrono>
#include <optional>

#include "core/utils/clock.h"

namespace oklavo {

class SlaveActivityTracker {
 public:
  static constexpr std::chrono::milliseconds kHold{15000};

  explicit SlaveActivityTracker(Clock* clock = nullptr) : clock_(clock) {}

  // Runs the action with the in-flight count one higher; its result or
  // error is the caller's.
  template <typename T>
  QCoro::Task<T> track(QCoro::Task<T> action) {
    InFlight guard(*this);
    co_return co_await std::move(action);
  }
  QCoro::Task<void> track(QCoro::Task<void> action) {
    InFlight guard(*this);
    co_await std::move(action);
  }

  void holdFor();
  bool isBusy() const;
  int inFlight() const { return inFlight_; }

 private:
  struct InFlight {
    explicit InFlight(SlaveActivityTracker& tracker) : tracker(tracker) { ++tracker.inFlight_; }
    ~InFlight() { --tracker.inFlight_; }
    SlaveActivityTracker& tracker;
  };

  Clock* clock_;
  int inFlight_ = 0;
  std::optional<qint64> busyUntilMs_;
};

}  // namespace oklavo
