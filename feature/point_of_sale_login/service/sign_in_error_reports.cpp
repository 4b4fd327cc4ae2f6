/*
 * Carries sign-in failures to the error-report facility and extracts the details worth reporting
 * from a failed HTTP call. Two factories fill in the report functions, one with recording only and
 * one with everything the recorder offers. The member functions then run them through a single
 * guard that skips unset functions and catches exceptions. `HttpFailureDetails::from` works
 * separately, through a chain of fallbacks over body, failure and headers.
 */
#include "feature/point_of_sale_login/public/sign_in_error_reports.h"

#include <nlohmann/json.hpp>

#include "core/error_report/error_report_recorder.h"
#include "core/error_report/error_report_service.h"
#include "core/utils/error_report_sink.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// Runs one report function so that the sign-in flow never sees it fail: an unset function is
// skipped, and an exception ends up as a log line.
template <typename F, typename... Args>
void runQuietly(const F& function, Args&&... args) {
  if (!function) return;
  try {
    function(std::forward<Args>(args)...);
  } catch (const std::exception& error) {
    ProjectLogger::info(lcLogin(), QStringLiteral("SignInErrorReports: ⚠️ kayıt yapılamadı: ") + QString::fromUtf8(error.what()));
  } catch (...) {
    ProjectLogger::info(lcLogin(), QStringLiteral("SignInErrorReports: ⚠️ kayıt yapılamadı"));
  }
}

// Only JSON strings count, nothing is converted: "E7" gives E7, but the number 7 gives none and
// lets the next fallback try. An empty string is still a value and ends the search.
std::optional<QString> textOf(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<QString> textAt(const Json& object, jsonread::Keys keys) {
  const Json* value = jsonread::firstPresent(object, keys);
  // Only the value picked by `firstPresent` is tested; if it is not text, the other spelling is
  // not tried.
  return value ? textOf(*value) : std::nullopt;
}

// Looks at the first entry alone, either a plain text or an object with a message: ["a", "b"]
// gives a, [{"message": "x"}] gives x, and [5, "b"] gives none.
std::optional<QString> firstMessage(const Json& meta) {
  const Json* messages = jsonread::firstPresent(meta, {"messages", "Messages"});
  if (!messages || !messages->is_array() || messages->empty()) return std::nullopt;
  const Json& first = messages->front();
  if (first.is_object()) return textAt(first, {"message", "Message"});
  return textOf(first);
}

}  // namespace

SignInErrorReports SignInErrorReports::fromInstalledSink() {
  SignInErrorReports out;
  out.record = [](const QString& message, const std::optional<QString>& errorCode,
                  const std::optional<QString>& serverMessage, const std::optional<QString>& correlationId,
                  const Json& state) {
    // The sink is looked up at each record, so one installed after this object was made is still
    // used; without a sink the failure is dropped.
    if (ErrorReportSink* sink = ErrorReportSink::installed()) {
      sink->record(message, errorCode, serverMessage, correlationId, state);
    }
  };
  return out;
}

SignInErrorReports SignInErrorReports::ofRecorder() {
  SignInErrorReports out = fromInstalledSink();
  out.beginAction = [](const QString& action, const Json& context) {
    ErrorReportRecorder::instance().beginAction(action, context);
  };
  out.endAction = [] { ErrorReportRecorder::instance().endAction(); };
  out.registerSalesPointState = [](const QString& number) {
    // The number is captured by value because the provider is kept and called later, when the
    // caller's string may be gone.
    ErrorReportRecorder::instance().registerStateProvider(
        QStringLiteral("salesPoint"), [number] { return Json{{"salesPointNumber", number.toStdString()}}; });
  };
  out.unregisterSalesPointState = [] { ErrorReportRecorder::instance().unregisterStateProvider(); };
  out.rememberSalesPoint = [](const QString& id) { ErrorReportSalesPoint::remember(id); };
  out.forgetSalesPoint = [] { ErrorReportSalesPoint::forget(); };
  return out;
}

void SignInErrorReports::begin(const QString& action, const Json& context) const {
  runQuietly(beginAction, action, context);
}
void SignInErrorReports::end() const { runQuietly(endAction); }
void SignInErrorReports::recordFailure(const QString& displayedMessage, const std::optional<QString>& errorCode,
                                       const std::optional<QString>& serverMessage,
                                       const std::optional<QString>& correlationId, const Json& state) const {
  runQuietly(record, displayedMessage, errorCode, serverMessage, correlationId, state);
}
void SignInErrorReports::registerSalesPoint(const QString& salesPointNumber) const {
  runQuietly(registerSalesPointState, salesPointNumber);
}
void SignInErrorReports::unregisterSalesPoint() const { runQuietly(unregisterSalesPointState); }
void SignInErrorReports::remember(const QString& salesPointNumber) const {
  runQuietly(rememberSalesPoint, salesPointNumber);
}
void SignInErrorReports::forget() const { runQuietly(forgetSalesPoint); }

// Each field is filled by the first source that has it, so the order of the steps is the priority.
// Body {"meta": {"errorCode": "E1", "messages": []}, "message": "No", "title": "T"} gives
// errorCode E1 and serverMessage No, as the empty list yields nothing and the title is not
// reached.
HttpFailureDetails HttpFailureDetails::from(const http::HttpFailure& failure) {
  HttpFailureDetails out;
  out.statusCode = failure.statusCode();
  std::optional<Json> body;
  if (failure.response()) body = failure.response()->json();
  // A reply without a JSON object as body skips to the failure's own message and the headers.
  if (body && body->is_object()) {
    const Json* meta = jsonread::firstPresent(*body, {"meta", "Meta"});
    if (meta && meta->is_object()) {
      out.errorCode = textAt(*meta, {"errorCode", "ErrorCode"});
      out.serverMessage = firstMessage(*meta);
    }
    if (!out.errorCode) out.errorCode = textAt(*body, {"errorCode", "ErrorCode"});
    if (!out.serverMessage) out.serverMessage = textAt(*body, {"message"});
    if (!out.serverMessage) out.serverMessage = textAt(*body, {"title"});
    out.correlationId = textAt(*body, {"traceId"});
    if (!out.correlationId) out.correlationId = textAt(*body, {"correlationId"});
  }
  // An empty message is left out, so that serverMessage stays unset instead of holding an empty
  // text.
  if (!out.serverMessage && !failure.message().isEmpty()) out.serverMessage = failure.message();
  if (!out.correlationId && failure.response()) {
    out.correlationId = failure.response()->headers.get(QStringLiteral("x-correlation-id"));
  }
  // The request's own id comes last; it is the one source left when no reply arrived.
  if (!out.correlationId) out.correlationId = failure.request().headers.get(QStringLiteral("X-Correlation-Id"));
  return out;
}

}  // namespace oklavo
