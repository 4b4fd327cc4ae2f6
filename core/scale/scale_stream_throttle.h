#pragma once
// Thins a fast sequence of values: after a quiet spell the first value goes
// out at once; while values keep coming, at most one (the latest) goes out
// per window, each no later than one window after it arrived.

#include <functional>
#include <optional>

#include "core/utils/clock.h"

namespace oklavo {

template <typename T>
class ThrottleLatest {
 public:
  static constexpr qint64 kWindowMs = 100;

  explicit ThrottleLatest(std::function<void(const T&)> out, TimerSource* timers = nullptr, qint64 windowMs = kWindowMs)
      : out_(std::move(out)), timers_(timers), windowMs_(windowMs) {}

  void add(T value) {
    if (window_.isActive()) {
      pending_ = std::move(value);
      return;
    }
    openWindow();
    out_(value);
  }
  // The source ended: a pending value still goes out.
  void end() {
    window_.cancel();
    if (!pending_) return;
    T value = std::move(*pending_);
    pending_.reset();
    out_(value);
  }
  // Nothing more goes out.
  void cancel() {
    window_.cancel();
    pending_.reset();
  }

 private:
  void openWindow() {
    window_ = timersOr(timers_).singleShot(windowMs_, [this] { windowEnded(); });
  }
  void windowEnded() {
    if (!pending_) return;
    T value = std::move(*pending_);
    pending_.reset();
    openWindow();
    out_(value);
  }

  std::function<void(const T&)> out_;
  TimerSource* timers_;
  qint64 windowMs_;
  TimerHandle window_;
  std::optional<T> pending_;
};

}  // namespace oklavo
