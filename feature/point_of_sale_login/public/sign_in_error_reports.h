#pragma once
// What the two sign-in steps hand to the error-report facility: the current
// action, each recorded failure, the "salesPoint" state provider and the
// sales point remembered for anonymous reports. The facility fills these
// functions in; an unset one does nothing. `fromInstalledSink` records
// through the installed `ErrorReportSink` and leaves the rest unset.
//
// Nothing passed here ever holds a PIN, a password or a token.

#include <QString>
#include <functional>
#include <optional>

#include "core/http/http_types.h"
#include "core/model/json_read.h"

namespace oklavo {

struct SignInErrorReports {
  std::function<void(const QString& action, const Json& context)> beginAction;
  std::function<void()> endAction;
  std::function<void(const QString& displayedMessage, const std::optional<QString>& errorCode,
                     const std::optional<QString>& serverMessage, const std::optional<QString>& correlationId,
                     const Json& state)>
      record;
  // Adds {"salesPointNumber": number} to every later report.
  std::function<void(const QString& salesPointNumber)> registerSalesPointState;
  std::function<void()> unregisterSalesPointState;
  std::function<void(const QString& salesPointNumber)> rememberSalesPoint;
  std::function<void()> forgetSalesPoint;

  static SignInErrorReports fromInstalledSink();
  // Everything through the process's error-report recorder: recording
  // through the installed sink, the action, the "salesPoint" state and the
  // remembered sales point.
  static SignInErrorReports ofRecorder();

  // Callers use these: each runs its function when set and swallows what it
  // throws, so reporting never turns into a failure of its own.
  void begin(const QString& action, const Json& context) const;
  void end() const;
  void recordFailure(const QString& displayedMessage, const std::optional<QString>& errorCode,
                     const std::optional<QString>& serverMessage, const std::optional<QString>& correlationId,
                     const Json& state) const;
  void registerSalesPoint(const QString& salesPointNumber) const;
  void unregisterSalesPoint() const;
  void remember(const QString& salesPointNumber) const;
  void forget() const;
};

// The details of a failed HTTP call that an error report keeps.
struct HttpFailureDetails {
  // The body's meta "errorCode", else the body's own "errorCode".
  std::optional<QString> errorCode;
  // The meta's first message, else the body's "message", else its "title",
  // else the failure's own message.
  std::optional<QString> serverMessage;
  // The body's "traceId", else "correlationId", else the reply's
  // "x-correlation-id" header, else the request's.
  std::optional<QString> correlationId;
  std::optional<int> statusCode;

  // Meta and its fields are looked up camelCase first, PascalCase second.
  static HttpFailureDetails from(const http::HttpFailure& failure);
};

}  // namespace oklavo
