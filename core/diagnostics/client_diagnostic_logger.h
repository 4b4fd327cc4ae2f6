#pragma once
// The client-diagnostics queue's entry for application errors, as the logger
// sees it. The implementation (queue, de-duplication, upload) registers
// itself in the service registry under this type.

#include <QString>
#include <optional>

namespace oklavo {

class ClientDiagnosticLogger {
 public:
  virtual ~ClientDiagnosticLogger() = default;
  // Queues one application-error event for `message` (repeats within the
  // de-duplication window are only counted).
  virtual void logError(const QString& message, const std::optional<QString>& stackTrace) = 0;
};

}  // namespace oklavo
