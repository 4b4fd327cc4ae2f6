#include "core/utils/debounce_mixin.h"

namespace oklavo {

DebounceMixin::DebounceMixin(TimerSource* timers) : timerSource_(timersOr(timers)) {}

DebounceMixin::~DebounceMixin() { cancelAllDebounces(); }

void DebounceMixin::schedule(const QString& key, std::chrono::milliseconds delay, std::function<void()> fire) {
  cancelDebounce(key);
  // A cancelled handle never fires, so an older timer of the key cannot run
  // once a newer call replaced it.
  timers_[key] = timerSource_.singleShot(delay, [this, key, fire = std::move(fire)]() {
    // Take the timer out of the map before running the action, so that the
    // action may debounce the same key again.
    timers_.erase(key);
    const auto action = fire;
    action();
  });
}

void DebounceMixin::cancelDebounce(const QString& key) {
  auto it = timers_.find(key);
  if (it == timers_.end()) return;
  timers_.erase(it);
}

void DebounceMixin::cancelAllDebounces() { timers_.clear(); }

void DebounceMixin::dispose() { cancelAllDebounces(); }

}  // namespace oklavo
