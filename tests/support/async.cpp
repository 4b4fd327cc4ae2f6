#include "tests/support/async.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace oklavo::testing {

std::chrono::milliseconds generousDeadline(std::chrono::milliseconds timeout) {
  static const int scale = [] {
    bool ok = false;
    const int set = qEnvironmentVariableIntValue("OKLAVO_TEST_DEADLINE_SCALE", &ok);
    return ok && set >= 1 ? set : 3;
  }();
  return timeout >= std::chrono::seconds(5) ? timeout * scale : timeout;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  QDeadlineTimer deadline(generousDeadline(timeout));
  // Between looks the loop sleeps until something happens, so that a long
  // wait leaves the processors to the programs it waits for; the tick wakes
  // it for what no event announces here (a file another process writes).
  // Once awake it runs all that is ready before the next look, so a
  // condition is never looked at halfway through a chain of queued steps.
  QTimer tick;
  tick.start(10);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

void drainEvents() {
  // A few rounds: a queued step may queue the next one.
  for (int round = 0; round < 20; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

}  // namespace oklavo::testing
