#pragma once
// Named debounce for screen states: each key has at most one pending timer;
// a newer call with the same key replaces it, so only the last call runs.

#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "core/utils/clock.h"

namespace oklavo {

class DebounceMixin {
 public:
  // Timers start on `timers` (the system ones when none is given).
  explicit DebounceMixin(TimerSource* timers = nullptr);
  ~DebounceMixin();
  DebounceMixin(const DebounceMixin&) = delete;
  DebounceMixin& operator=(const DebounceMixin&) = delete;

  // Cancels the pending timer of `key` and starts a new one which, after
  // `delay`, calls `action` with `argument`.
  template <typename Arg, typename Action>
  void debounceWithParam(const QString& key, std::chrono::milliseconds delay, Action action, Arg argument) {
    schedule(key, delay, [action = std::move(action), argument = std::move(argument)]() { action(argument); });
  }

  // Cancels the pending timer of `key` and forgets it.
  void cancelDebounce(const QString& key);
  // Cancels every pending timer.
  void cancelAllDebounces();
  // Cancels every pending timer; the host then continues its own disposal.
  void dispose();

 private:
  void schedule(const QString& key, std::chrono::milliseconds delay, std::function<void()> fire);

  TimerSource& timerSource_;
  std::map<QString, TimerHandle> timers_;
};

}  // namespace oklavo
