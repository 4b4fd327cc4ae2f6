/*
 * Sends navigation log lines to the test writer while one is set, otherwise to ProjectLogger.
 */
#include "core/router/navigation_log.h"

#include "core/utils/project_logger.h"

namespace oklavo::navigation_log {
namespace {

// Starts as an empty std::function, which tests false, so normal output is the default.
Writer& testWriter() {
  static Writer writer;
  return writer;
}

}  // namespace

void info(const QString& line) {
  if (testWriter()) return testWriter()(false, line);
  ProjectLogger::info(lcNavigation(), line);
}

void error(const QString& line) {
  if (testWriter()) return testWriter()(true, line);
  ProjectLogger::error(lcNavigation(), line);
}

void setWriterForTesting(Writer writer) { testWriter() = std::move(writer); }

}  // namespace oklavo::navigation_log
