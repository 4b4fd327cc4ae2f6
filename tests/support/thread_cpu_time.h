#pragma once
// The processor time the calling thread has used, for tests that bound the
// cost of a piece of work: unlike the wall clock it does not grow while a
// busy machine gives the core to another process.

#include <time.h>

#include <cstdint>

namespace oklavo::test {

inline std::int64_t threadCpuMicroseconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::int64_t(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1'000;
}

// Runs `work` and gives the thread's processor time it took, in milliseconds.
template <typename Work>
double threadCpuMilliseconds(Work&& work) {
  const std::int64_t start = threadCpuMicroseconds();
  work();
  return double(threadCpuMicroseconds() - start) / 1000.0;
}

}  // namespace oklavo::test
