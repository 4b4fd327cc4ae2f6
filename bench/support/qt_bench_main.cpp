// The main of the benchmarks that need a Qt application object (event loop,
// timers, networking): runs the benchmarks given on the command line.

#include <QCoreApplication>

#include "run_benchmarks.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return oklavo::bench::runBenchmarks(argc, argv);
}
