#pragma once
// A clock and timer source that only move when the test says so: `advance`
// moves time forward and fires every timer that falls due on the way, in the
// order of their due times (timers due at the same instant in the order they
// were started), each with the clock standing at its due time.

#include <QDateTime>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/utils/clock.h"

namespace oklavo::testing {

class ManualClock final : public Clock, public TimerSource {
 public:
  explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::LocalTime));

  QDateTime now() const override;
  qint64 steadyMs() const override { return steady_; }

  using TimerSource::repeating;
  using TimerSource::singleShot;
  TimerHandle singleShot(qint64 ms, std::function<void()> fire) override;
  TimerHandle repeating(qint64 ms, std::function<void()> fire) override;

  // Moves time forward by `ms`, firing what falls due.
  void advance(qint64 ms);
  void advance(std::chrono::milliseconds ms) { advance(qint64(ms.count())); }
  // Sets the wall-clock time without moving the monotonic count or firing
  // anything (a clock put right by the system).
  void setNow(const QDateTime& now);

  // How many timers are waiting to fire.
  int pendingTimers() const;
  // Milliseconds until the next timer is due, or -1 without one.
  qint64 nextDueIn() const;

 private:
  struct Pending {
    std::uint64_t order;
    qint64 due;
    qint64 period;  // 0 for a single shot
    std::shared_ptr<std::function<void()>> fire;
    std::shared_ptr<TimerHandle::State> state;
  };

  TimerHandle add(qint64 ms, qint64 period, std::function<void()> fire);
  void dropInactive();

  QDateTime wallAtZero_;
  qint64 steady_ = 0;
  std::uint64_t nextOrder_ = 0;
  std::vector<Pending> pending_;
};

}  // namespace oklavo::testing
