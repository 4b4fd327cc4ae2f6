// Points the till's settings in this home at the back-end address given as
// the only argument, as the developer settings do, and exits. The start-up
// benchmark runs it before each start of `till_start_probe`, which links
// nothing of the till and so cannot write them itself.
//
//   till_settings_probe <base url>

#include <QCoreApplication>

#include "bench/support/probe_window.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Oklavo"));
  return oklavo::bench::storeBackEndOfArguments("usage: till_settings_probe <base url>\n").isEmpty() ? 2 : 0;
}
