/*
 * Busy means a non-zero in-flight count or a steady-clock deadline still ahead; a new hold can
 * only move that deadline later.
 */
#include "core/till_link/slave/slave_activity_tracker.h"

namespace oklavo {

void SlaveActivityTracker::holdFor() {
  const qint64 until = clockOr(clock_).steadyMs() + kHold.count();
  if (!busyUntilMs_ || until > *busyUntilMs_) busyUntilMs_ = until;
}

bool SlaveActivityTracker::isBusy() const {
  if (inFlight_ > 0) return true;
  return busyUntilMs_ && clockOr(clock_).steadyMs() < *busyUntilMs_;
}

}  // namespace oklavo
