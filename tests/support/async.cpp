#include "tests/support/async.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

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
  while (!condition()) {
    if (deadline.hasExpired()) return false;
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
