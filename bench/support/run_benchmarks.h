#pragma once
// Runs the benchmarks the command line names; an argument the benchmark
// library does not know ends the program with 1.

#include <benchmark/benchmark.h>

namespace oklavo::bench {

inline int runBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace oklavo::bench
