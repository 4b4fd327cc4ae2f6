/*
 * Names the diagnostic stages and passes an event on to whichever logger the locator holds, so
 * that reporting code needs no logger of its own.
 */
#include "core/diagnostics/client_diagnostic_logger.h"

#include "core/config/locator.h"
#include "core/utils/project_logger.h"

namespace oklavo {

// The queue stores these names in its stage column and looks stages up by them again, so renaming
// one makes rows already stored unreadable.
QString clientDiagnosticStageName(ClientDiagnosticStage stage) {
  switch (stage) {
    case ClientDiagnosticStage::tokenExpired:
      return QStringLiteral("tokenExpired");
    case ClientDiagnosticStage::refreshFailed:
      return QStringLiteral("refreshFailed");
    case ClientDiagnosticStage::clientTypeMismatch:
      return QStringLiteral("clientTypeMismatch");
    case ClientDiagnosticStage::silentLogout:
      return QStringLiteral("silentLogout");
    case ClientDiagnosticStage::logoutApp:
      return QStringLiteral("logoutApp");
    case ClientDiagnosticStage::unhandled:
      return QStringLiteral("unhandled");
  }
  return {};
}

void recordClientDiagnostic(const QString& reason, ClientDiagnosticStage stage, qint64 elapsedMs) {
  try {
    auto& locator = Locator::instance();
    if (!locator.isRegistered<ClientDiagnosticLogger>()) return;
    // Only the reason goes through ProjectLogger::scrub; stage and elapsedMs are handed on
    // unchanged.
    if (auto logger = locator.get<ClientDiagnosticLogger>()) logger->log(ProjectLogger::scrub(reason), stage, elapsedMs);
  } catch (...) {
    // A broken queue must not break the flow that reports into it.
  }
}

}  // namespace oklavo
