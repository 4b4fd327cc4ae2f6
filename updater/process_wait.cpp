#include "updater/process_wait.h"

#include <utility>

namespace oklavo::updater {

WaitOutcome WaitWithLimit(const WaitSource& source, DWORD limitMs, DWORD stepMs) {
  const std::uint64_t start = source.now();
  for (;;) {
    const DWORD state = source.waitStep(stepMs);
    if (state == WAIT_OBJECT_0) return WaitOutcome::kEnded;
    if (state != WAIT_TIMEOUT) return WaitOutcome::kFailed;
    source.pump();
    if (source.now() - start >= limitMs) return WaitOutcome::kTimedOut;
  }
}

WaitSource ProcessWaitSource(HANDLE process, std::function<void()> pump) {
  return WaitSource{[process](DWORD ms) { return WaitForSingleObject(process, ms); },
                    std::move(pump), [] { return static_cast<std::uint64_t>(GetTickCount64()); }};
}

}  // namespace oklavo::updater
