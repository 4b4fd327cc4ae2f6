// Waiting for a child process in short steps, keeping the window responsive.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

namespace oklavo::updater {

enum class WaitOutcome { kEnded, kTimedOut, kFailed };

struct WaitSource {
  // Waits up to the given time for the process; WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
  std::function<DWORD(DWORD)> waitStep;
  // Handles the window messages waiting for this thread.
  std::function<void()> pump;
  // Milliseconds of a monotonic clock.
  std::function<std::uint64_t()> now;
};

// Waits in steps of stepMs, pumping between the steps, for at most limitMs
// measured from the first step.
WaitOutcome WaitWithLimit(const WaitSource& source, DWORD limitMs, DWORD stepMs);

// The source for a real process handle, the given pump and GetTickCount64.
WaitSource ProcessWaitSource(HANDLE process, std::function<void()> pump);

}  // namespace oklavo::updater
