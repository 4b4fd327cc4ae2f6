#pragma once
// While a running-program suite runs, the program's log lines (echoed to the
// standard error) go to a file of the test's own; when a check fails, the
// last of them are printed below the failure. A failure on a machine nobody
// watches then says what the program was doing when it happened.

namespace oklavo::testing {

class AppLogTail {
 public:
  // How many lines a failure shows.
  static constexpr int kShownLines = 80;

  // Starts keeping the log; a second call does nothing, and so does a run
  // with OKLAVO_LOG_CONSOLE=1, whose log stays on the console.
  static void begin();
  // Puts the standard error back; the kept lines are dropped.
  static void end();
};

}  // namespace oklavo::testing
