#include "core/utils/debounce_mixin.h"

#include <QTimer>

namespace oklavo {

DebounceMixin::DebounceMixin() = default;

DebounceMixin::~DebounceMixin() { cancelAllDebounces(); }

void DebounceMixin::schedule(const QString& key, std::chrono::milliseconds delay, std::function<void()> fire) {
  cancelDebounce(key);
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  QTimer* raw = timer.get();
  QObject::connect(raw, &QTimer::timeout, raw, [this, key, raw, fire = std::move(fire)]() {
    // Take the timer out of the map before running the action, so that the
    // action may debounce the same key again. The timer is inside its own
    // signal here: it is deleted later, not now.
    auto it = timers_.find(key);
    if (it == timers_.end() || it->second.get() != raw) return;
    it->second.release()->deleteLater();
    timers_.erase(it);
    // The lambda lives in the connection of the timer being released; copy
    // the action out before calling it.
    const auto action = fire;
    action();
  });
  timers_[key] = std::move(timer);
  raw->start(delay);
}

void DebounceMixin::cancelDebounce(const QString& key) {
  auto it = timers_.find(key);
  if (it == timers_.end()) return;
  it->second->stop();
  timers_.erase(it);
}

void DebounceMixin::cancelAllDebounces() {
  for (auto& [key, timer] : timers_) timer->stop();
  timers_.clear();
}

void DebounceMixin::dispose() { cancelAllDebounces(); }

}  // namespace oklavo
