/*
 * Delays heap trimming through a single timer that soon() starts afresh, so a burst of requests
 * ends in one trim after the last of them.
 */
#include "core/utils/heap_trim.h"

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace oklavo {

HeapTrim::HeapTrim(TimerSource* timers, std::function<void()> trim)
    : trim_(std::move(trim)), timer_(timers ? *timers : defaultTimers()) {}

void HeapTrim::soon() {
  timer_.start(kQuiet, [this] {
    ++done_;
    if (freeFirst_) freeFirst_();
    trim_();
  });
}

void HeapTrim::setFreeFirst(std::function<void()> free) { freeFirst_ = std::move(free); }

HeapTrim& HeapTrim::shared() {
  // Never destroyed: a pending shot must not outlive the event loop's end.
  static HeapTrim* trim = new HeapTrim(&systemTimers());
  return *trim;
}

bool HeapTrim::pending() const { return timer_.isActive(); }

int HeapTrim::done() const { return done_; }

void HeapTrim::trimNow() {
#if defined(__GLIBC__)
  // The argument is the spare room to leave at the top of the heap: none beyond the minimum.
  malloc_trim(0);
#endif
}

}  // namespace oklavo
