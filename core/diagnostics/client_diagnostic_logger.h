#pragma once
// The client-diagnostics queue as the rest of the application sees it. The
// implementation (queue, de-duplication, upload) registers itself in the
// service registry under this type.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace oklavo {

// Where in the sign-in session flow an event was recorded; the values are
// the wire codes.
enum class ClientDiagnosticStage {
  tokenExpired = 1,
  refreshFailed = 2,
  clientTypeMismatch = 3,
  silentLogout = 4,
  logoutApp = 5,
  unhandled = 6,
};

// "tokenExpired", "refreshFailed", ...
QString clientDiagnosticStageName(ClientDiagnosticStage stage);

class ClientDiagnosticLogger {
 public:
  virtual ~ClientDiagnosticLogger() = default;
  // Queues one event of the sign-in session flow.
  virtual void log(const QString& reason, ClientDiagnosticStage stage, qint64 elapsedMs = 0) = 0;
  // Queues one application-error event for `message` (repeats within the
  // de-duplication window are only counted).
  virtual void logError(const QString& message, const std::optional<QString>& stackTrace) = 0;
};

// `ClientDiagnosticLogger::log` of the registered logger; nothing without
// one. Never throws.
void recordClientDiagnostic(const QString& reason, ClientDiagnosticStage stage, qint64 elapsedMs = 0);

}  // namespace oklavo
