#include <QGuiApplication>

#include "host/till_host.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Oklavo"));
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  // One till per profile: whoever holds the profile's lock is the till. A
  // later start hands its command line (a return link of the partner payment
  // app) to it and ends, whether or not the hand-over went through. The till
  // itself is loaded once the splash's first frame is on screen.
  oklavo::host::TillHost host(QStringLiteral(OKLAVO_APP_LIBRARY));
  if (const std::optional<int> exitCode = host.start(arguments)) return *exitCode;
  return QGuiApplication::exec();
}
