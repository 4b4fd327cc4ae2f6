/*
 * Simulates time with one count, `steady_`, from which the wall clock is derived by adding
 * `wallAtZero_`. Timers wait unsorted in `pending_` with due times on that count, and `advance`
 * picks the earliest each round. An entry shares its state with the handle given out, which is how
 * a cancellation reaches it.
 */
#include "tests/support/manual_clock.h"

#include <algorithm>

namespace oklavo::testing {

ManualClock::ManualClock(QDateTime start) : wallAtZero_(std::move(start)) {}

QDateTime ManualClock::now() const { return wallAtZero_.addMSecs(steady_); }

// With `steady_` at 5000, setting 12:00:00 puts the zero point at 11:59:55; due times do not
// shift.
void ManualClock::setNow(const QDateTime& now) { wallAtZero_ = now.addMSecs(-steady_); }

TimerHandle ManualClock::singleShot(qint64 ms, std::function<void()> fire) { return add(ms, 0, std::move(fire)); }

TimerHandle ManualClock::repeating(qint64 ms, std::function<void()> fire) {
  // A period of 0 would mean a single shot to `add`, hence at least 1.
  return add(ms, std::max<qint64>(ms, 1), std::move(fire));
}

TimerHandle ManualClock::add(qint64 ms, qint64 period, std::function<void()> fire) {
  auto state = std::make_shared<TimerHandle::State>();
  pending_.push_back(Pending{nextOrder_++, steady_ + std::max<qint64>(ms, 0), period,
                             std::make_shared<std::function<void()>>(std::move(fire)), state});
  // Cancelling only marks the state; the entry is dropped on the next look.
  return TimerHandle(std::move(state));
}

void ManualClock::dropInactive() {
  std::erase_if(pending_, [](const Pending& p) { return !p.state->active; });
}

void ManualClock::advance(qint64 ms) {
  const qint64 target = steady_ + std::max<qint64>(ms, 0);
  while (true) {
    dropInactive();
    auto next = std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == pending_.end() || next->due > target) break;
    steady_ = std::max(steady_, next->due);
    // Shared copies keep the action alive when its entry is erased or the vector reallocates.
    const auto fire = next->fire;
    const auto state = next->state;
    if (next->period > 0) {
      // Counted from the old due time, so nothing drifts: a 100 ms timer under `advance(250)`
      // fires at 100 and 200 and is next due at 300.
      next->due += next->period;
      next->order = nextOrder_++;
    } else {
      state->active = false;
      pending_.erase(next);
    }
    // The action may start or cancel timers; nothing of `pending_` is held
    // across the call.
    (*fire)();
  }
  steady_ = target;
}

int ManualClock::pendingTimers() const {
  return int(std::count_if(pending_.begin(), pending_.end(), [](const Pending& p) { return p.state->active; }));
}

qint64 ManualClock::nextDueIn() const {
  qint64 best = -1;
  for (const Pending& p : pending_) {
    // Cancelled entries stay in the list until `advance` drops them, so they are skipped here.
    if (!p.state->active) continue;
    if (best < 0 || p.due - steady_ < best) best = p.due - steady_;
  }
  return best;
}

}  // namespace oklavo::testing
