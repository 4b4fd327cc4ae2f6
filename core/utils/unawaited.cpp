/*
 * Hands the text of an error from an unawaited task first to the project log, then to the crash
 * reporter.
 */
#include "core/utils/unawaited.h"

#include <optional>

#include "core/diagnostics/log_categories.h"
#include "core/utils/crash_reporter.h"
#include "core/utils/project_logger.h"

namespace oklavo {

void reportUnhandledAsyncError(const QString& error) {
  ProjectLogger::error(lcBootstrap(), QStringLiteral("Unhandled async error"), error);
  CrashReporter::recordError(error, std::nullopt, true);
}

}  // namespace oklavo
