#pragma once
// Time sources for timed rules: `Clock` tells the time, `TimerSource` makes
// single-shot timers. The system ones follow the monotonic clock and the
// event loop; `ManualTime` is both, and moves only when it is told to, so a
// test advances time instead of waiting for it.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace oklavo {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

// One single-shot timer. Starting it again replaces the pending shot;
// destroying it cancels it.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
};

class TimerSource {
 public:
  virtual ~TimerSource() = default;
  virtual std::unique_ptr<Timer> createTimer() = 0;
};

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  static std::shared_ptr<SystemClock> shared() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
  }
};

// Timers of the event loop (precise timers: the coarse ones may fire early).
class SystemTimerSource final : public TimerSource {
 public:
  std::unique_ptr<Timer> createTimer() override { return std::make_unique<QtTimer>(); }
  static std::shared_ptr<SystemTimerSource> shared() {
    static const auto source = std::make_shared<SystemTimerSource>();
    return source;
  }

 private:
  class QtTimer final : public Timer {
   public:
    QtTimer() {
      timer_.setSingleShot(true);
      timer_.setTimerType(Qt::PreciseTimer);
      QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        if (auto callback = onTimeout_) callback();
      });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override {
      onTimeout_ = std::move(onTimeout);
      timer_.start(delay);
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

   private:
    QTimer timer_;
    std::function<void()> onTimeout_;
  };
};

// Time that stands still until `advance`. Timers that fall due fire in the
// order of their due time, each at its own moment.
class ManualTime final : public Clock, public TimerSource, public std::enable_shared_from_this<ManualTime> {
 public:
  TimePoint now() const override { return now_; }

  std::unique_ptr<Timer> createTimer() override { return std::make_unique<ManualTimer>(shared_from_this()); }

  void advance(std::chrono::milliseconds by) {
    const TimePoint until = now_ + by;
    while (!pending_.empty() && pending_.begin()->first.first <= until) {
      auto entry = pending_.extract(pending_.begin());
      now_ = entry.key().first;
      ManualTimer* timer = entry.mapped();
      timer->due_.reset();
      if (auto callback = timer->onTimeout_) callback();
    }
    now_ = until;
  }

  // Starts of timers so far: a test can tell that a rule re-armed its timer.
  int starts() const { return starts_; }
  int activeTimers() const { return static_cast<int>(pending_.size()); }

 private:
  using Key = std::pair<TimePoint, quint64>;

  class ManualTimer final : public Timer {
   public:
    explicit ManualTimer(std::shared_ptr<ManualTime> time) : time_(std::move(time)) {}
    ~ManualTimer() override { stop(); }
    void start(std::chrono::milliseconds delay, std::function<void()> onTimeout) override {
      stop();
      onTimeout_ = std::move(onTimeout);
      due_ = Key{time_->now_ + delay, ++time_->sequence_};
      time_->pending_.emplace(*due_, this);
      ++time_->starts_;
    }
    void stop() override {
      if (due_) time_->pending_.erase(*due_);
      due_.reset();
    }
    bool isActive() const override { return due_.has_value(); }

   private:
    friend class ManualTime;
    std::shared_ptr<ManualTime> time_;
    std::optional<Key> due_;
    std::function<void()> onTimeout_;
  };

  TimePoint now_{};
  quint64 sequence_ = 0;
  int starts_ = 0;
  std::map<Key, ManualTimer*> pending_;
};

}  // namespace oklavo
