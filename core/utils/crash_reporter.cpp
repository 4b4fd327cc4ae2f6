#include "core/utils/crash_reporter.h"

namespace oklavo {

// No crash-report service exists on this platform, so nothing can be
// reported; the calls are kept so that callers read the same everywhere.
bool CrashReporter::isSupported() { return false; }

void CrashReporter::recordError(const QString&, const std::optional<QString>&, bool) {}

void CrashReporter::recordFrameworkFatalError(const QString&) {}

QCoro::Task<void> CrashReporter::log(const QString&) { co_return; }

QCoro::Task<void> CrashReporter::setUserIdentifier(const QString&) { co_return; }

QCoro::Task<void> CrashReporter::enableCollection(const QString&) { co_return; }

}  // namespace oklavo
