#pragma once
// Named debounce for screen states: each key has at most one pending timer;
// a newer call with the same key replaces it, so only the last call runs.

#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class QTimer;

namespace oklavo {

class DebounceMixin {
 public:
  DebounceMixin();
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

  std::map<QString, std::unique_ptr<QTimer>> timers_;
};

}  // namespace oklavo
