#pragma once
// The error-report recorder: when a message is shown for an error, it keeps
// what a later report about that message needs (the server's code and text,
// the failed call's correlation id, the screen, the running user action and
// a small snapshot of the till's state). One process-wide object, outside the
// service registry, so it survives a registry reset; memory only.
//
// Nothing secret reaches a context: state keys that look sensitive are
// dropped and every text goes through `ProjectLogger::scrub`.
//
// UI thread only; every call is synchronous and none throws for its inputs.

#include <QDateTime>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/utils/error_report_sink.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

class Clock;

namespace http {
class HttpFailure;
}

// The shared length limit of report texts, in UTF-16 code units; a
// surrogate pair is never split.
struct ErrorReportText {
  // Trimmed; an empty result is absent.
  static std::optional<QString> clean(const std::optional<QString>& text);
  static std::optional<QString> truncate(const std::optional<QString>& text, int max);
  static QString truncate(const QString& text, int max);
};

struct ErrorReportContext {
  QString displayedMessage;
  QDateTime capturedAt;
  std::optional<QString> errorCode;
  std::optional<QString> serverMessage;
  std::optional<QString> correlationId;
  std::optional<QString> screen;
  std::optional<QString> action;
  // Insertion order kept.
  std::vector<std::pair<QString, QString>> clientState;

  bool operator==(const ErrorReportContext&) const = default;
};

// What a failed HTTP call says about itself.
struct ErrorReportDetails {
  std::optional<QString> errorCode;
  std::optional<QString> message;
  std::optional<QString> correlationId;
  std::optional<int> statusCode;

  bool operator==(const ErrorReportDetails&) const = default;
};

class ErrorReportExtractor {
 public:
  // Code, message and correlation id from the answer's JSON body (its meta
  // first), else its text; the correlation id falls back to the answer's and
  // then the request's header, the message to the failure's own.
  static ErrorReportDetails fromHttpException(const http::HttpFailure& failure);
};

class ErrorReportRecorder : public ErrorReportSink {
 public:
  using StateProvider = std::function<Json()>;
  using TextProvider = std::function<std::optional<QString>()>;
  using State = std::vector<std::pair<QString, QString>>;

  static constexpr int kActionLifetimeMs = 120'000;
  static constexpr int kReuseWindowMs = 30'000;
  static constexpr int kMaxStateEntries = 50;
  static constexpr int kMaxKeyLength = 100;
  static constexpr int kMaxValueLength = 256;
  static constexpr int kMaxServerMessage = 500;

  // The process-wide recorder, made at first use.
  static ErrorReportRecorder& instance();
  static std::shared_ptr<ErrorReportRecorder> shared();

  // Times are read from `clock`; none: the process default clock.
  explicit ErrorReportRecorder(Clock* clock = nullptr);

  void setScreenProvider(TextProvider provider) { screenProvider_ = std::move(provider); }
  void setCorrelationIdProvider(TextProvider provider) { correlationProvider_ = std::move(provider); }
  // Adds the provider, or replaces the one of that name in its place.
  void registerStateProvider(const QString& name, StateProvider provider);
  // Removes the "salesPoint" provider.
  void unregisterStateProvider();

  void beginAction(const QString& name, const Json& context);
  void endAction();
  // The action's name while it is at most two minutes old.
  std::optional<QString> currentAction() const;
  // Begins "startSale" when no action runs (true), else marks the sub-action
  // on the running one (false); `endSubAction` takes that result.
  bool beginSubAction();
  void endSubAction(bool startedAction);

  // `record` and `recordError` that hand back the new context.
  ErrorReportContext capture(const QString& displayedMessage, const std::optional<QString>& errorCode,
                             const std::optional<QString>& serverMessage,
                             const std::optional<QString>& correlationId, const Json& state);
  ErrorReportContext captureError(const std::exception& error, const QString& displayedMessage, const Json& state);

  // The last context when it is for this message and at most 30 s old;
  // else, with `record`, a new one; else none.
  std::optional<ErrorReportContext> contextForMessage(const QString& message, bool record);
  // The last context, captured at or after `since`, restated for a new
  // message; none without one.
  std::optional<ErrorReportContext> restateLast(const QString& message, const QDateTime& since);
  ErrorReportContext restateLastOrRecord(const QString& message, const std::optional<QString>& serverMessage,
                                         const QDateTime& since);
  const std::optional<ErrorReportContext>& last() const { return last_; }

  // Keys trimmed and cut, sensitive keys and empty values dropped, values
  // converted to text, scrubbed and cut; at most 50 entries.
  static State sanitize(const Json& map);

  // ErrorReportSink
  void record(const QString& displayedMessage, const std::optional<QString>& errorCode,
              const std::optional<QString>& serverMessage, const std::optional<QString>& correlationId,
              const Json& state) override;
  void recordError(const std::exception& error, const QString& displayedMessage, const Json& state) override;

 private:
  QDateTime now() const;
  bool actionIsCurrent() const;

  Clock* clock_;
  TextProvider screenProvider_;
  TextProvider correlationProvider_;
  std::vector<std::pair<QString, StateProvider>> stateProviders_;
  std::optional<QString> actionName_;
  QDateTime actionStartedAt_;
  State actionContext_;
  std::optional<ErrorReportContext> last_;
};

}  // namespace oklavo
