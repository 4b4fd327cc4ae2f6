#pragma once
// Where the error-message resolution hands what it showed, so that a later
// error report carries the same context. The error-report recorder installs
// itself here; with nothing installed, nothing is recorded.

#include <QString>
#include <exception>
#include <memory>
#include <optional>

#include "core/utils/json_fwd.h"

namespace oklavo {

class ErrorReportSink {
 public:
  using Json = oklavo::Json;

  virtual ~ErrorReportSink() = default;

  // A message shown for a refused reply envelope.
  virtual void record(const QString& displayedMessage, const std::optional<QString>& errorCode,
                      const std::optional<QString>& serverMessage,
                      const std::optional<QString>& correlationId, const Json& state) = 0;

  // A message shown for a caught error (a failed HTTP call among them).
  virtual void recordError(const std::exception& error, const QString& displayedMessage,
                           const Json& state) = 0;

  // The process-wide sink; none replaces it by nothing. UI thread only.
  static void install(std::shared_ptr<ErrorReportSink> sink);
  static ErrorReportSink* installed();
};

}  // namespace oklavo
