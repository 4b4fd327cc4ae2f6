/*
 * Chooses one sentence for a failure and reports it. Failed calls go through
 * transportMessageFor(), which hands a readable reply body to messageFor(); reply envelopes go to
 * messageFor() directly, and other errors are resolved from their text. Each handler settles the
 * sentence first, then records it through recordSafely(), then returns it, so a failing sink
 * cannot change what the user reads.
 */
#include "core/utils/api_error_handler.h"

#include <nlohmann/json.hpp>

#include "core/enum/http_status_code.h"
#include "core/utils/error_report_sink.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

QString orNull(const std::optional<QString>& value) {
  return value ? *value : QStringLiteral("null");
}

QString orNull(const std::optional<int>& value) {
  return value ? QString::number(*value) : QStringLiteral("null");
}

Json orNullJson(const std::optional<QString>& value) {
  return value ? Json(value->toStdString()) : Json(nullptr);
}

// Two messages, the first "a" and the second without text, give: Messages Count: 2, Messages: "a",
// "null".
QString debugLine(const std::optional<ApiMeta>& meta) {
  QString count = QStringLiteral("null");
  QString messages = QStringLiteral("null");
  if (meta) {
    count = QString::number(meta->messages.size());
    QStringList quoted;
    for (const ApiMessage& m : meta->messages) quoted << u'"' + orNull(m.message) + u'"';
    messages = quoted.join(QStringLiteral(", "));
  }
  return QStringLiteral("Error Debug - StatusCode: ") +
         orNull(meta ? meta->statusCode : std::nullopt) + QStringLiteral(", ErrorCode: ") +
         orNull(meta ? meta->errorCode : std::nullopt) + QStringLiteral(", Messages Count: ") +
         count + QStringLiteral(", Messages: ") + messages;
}

// The first part of the result names the fallback branch. It is set only where a generic text was
// chosen; a text found by error code or status leaves it empty, which is recorded as JSON null.
ErrorResolution messageFor(const std::optional<ApiMeta>& meta) {
  ProjectLogger::info(lcErrors(), debugLine(meta));
  if (!meta) {
    const QString label = QString::fromLatin1(fallback_branch::kMetaMissing);
    return {label, ErrorMessageConfig::resolveGeneric(label)};
  }
  // An empty code counts as none and falls through to the status. A code without a text of its own
  // does not: it ends in the generic text, whatever the status says.
  if (meta->errorCode && !meta->errorCode->isEmpty()) {
    if (auto text = ErrorMessageConfig::getErrorCodeMessage(*meta->errorCode)) {
      return {std::nullopt, *text};
    }
    const QString label = QString::fromLatin1(fallback_branch::kApiResultUnknownErrorCode);
    return {label, ErrorMessageConfig::resolveGeneric(label, *meta->errorCode)};
  }
  if (auto text = ErrorMessageConfig::getStatusCodeMessage(statusCodeOf(meta->statusCode))) {
    return {std::nullopt, *text};
  }
  const QString label = QString::fromLatin1(fallback_branch::kUnmappedStatusCode);
  // The detail reads "status=418" for a status without a text, or "status=null" when the reply
  // gave none.
  return {label, ErrorMessageConfig::resolveGeneric(
                     label, QStringLiteral("status=") + orNull(meta->statusCode))};
}

ErrorResolution transportMessageFor(const http::HttpFailure& failure,
                                    const ApiErrorHandler::EnvelopeMetaReader& readMeta) {
  // Tried before the body, so a failure with a gateway text is not read as an envelope.
  if (auto text = ErrorMessageConfig::getApiGatewayMessage(failure)) return {std::nullopt, *text};
  const auto& response = failure.response();
  if (response) {
    auto body = response->json();
    if (body && body->is_object()) {
      try {
        // The answer is final once the body can be read: a 401 reply whose envelope has no meta
        // gets the generic text, not the 401 text below.
        return messageFor(readMeta(*body));
      } catch (const std::exception& e) {
        // An unreadable envelope is only logged; the choice goes on with the 401 test and the
        // failure kind.
        ProjectLogger::info(lcErrors(), QStringLiteral("ApiErrorHandler: reply body is not a readable envelope (") +
                QString::fromUtf8(e.what()) + QStringLiteral("): ") +
                QString::fromUtf8(failure.what()));
      }
    }
  }
  if (statusCodeOf(failure.statusCode()) == HttpStatusCode::Unauthorized) {
    // The dereference needs the status table to hold a text for Unauthorized; that row must not be
    // removed.
    return {std::nullopt, *ErrorMessageConfig::getStatusCodeMessage(HttpStatusCode::Unauthorized)};
  }
  // Every failure kind has a row.
  return {std::nullopt,
          ErrorMessageConfig::getTransportFailureMessage(http::failureKindName(failure.kind()))
              .value_or(ErrorMessageConfig::genericMessage())};
}

Json branchState(const ErrorResolution& resolution) {
  Json state = Json::object();
  state["fallbackBranch"] = orNullJson(resolution.fallbackBranch);
  return state;
}

// Recording must never turn a failure path into a new failure.
template <typename Call>
void recordSafely(Call call) {
  ErrorReportSink* sink = ErrorReportSink::installed();
  if (!sink) return;
  try {
    // The callbacks gather their data inside this try as well, so an exception while building the
    // state is caught like one from the sink.
    call(*sink);
  } catch (const std::exception& e) {
    ProjectLogger::info(lcErrors(), QStringLiteral("ApiErrorHandler: error report not recorded: ") +
            QString::fromUtf8(e.what()));
  } catch (...) {
    ProjectLogger::info(lcErrors(), QStringLiteral("ApiErrorHandler: error report not recorded"));
  }
}

}  // namespace

QString ApiErrorHandler::handleHttpErrorWithMetaReader(const http::HttpFailure& failure,
                                                       const EnvelopeMetaReader& readMeta) {
  const ErrorResolution resolution = transportMessageFor(failure, readMeta);
  // Capturing by reference works because recordSafely() runs the callback before it returns.
  recordSafely([&](ErrorReportSink& sink) {
    sink.recordError(failure, resolution.message, branchState(resolution));
  });
  return resolution.message;
}

QString ApiErrorHandler::getErrorMessage(const std::optional<ApiMeta>& meta) {
  const ErrorResolution resolution = messageFor(meta);
  recordSafely([&](ErrorReportSink& sink) {
    Json state = Json::object();
    state["statusCode"] = meta && meta->statusCode ? Json(*meta->statusCode) : Json(nullptr);
    state["fallbackBranch"] = orNullJson(resolution.fallbackBranch);
    std::optional<QString> firstServerMessage;
    // Stays none when there are no messages or the first one has no text; later messages are not
    // looked at.
    if (meta && !meta->messages.empty()) firstServerMessage = meta->messages.begin()->message;
    sink.record(resolution.message, meta ? meta->errorCode : std::nullopt, firstServerMessage,
                std::nullopt, state);
  });
  return resolution.message;
}

QString ApiErrorHandler::handleError(const std::exception& error, const TextProducer& fallback) {
  // Only the text of what() decides the sentence, while the sink below receives the exception
  // itself.
  const ErrorResolution resolution = ErrorMessageConfig::resolveUserFriendlyError(
      QString::fromUtf8(error.what()), fallback, fallback);
  recordSafely([&](ErrorReportSink& sink) {
    sink.recordError(error, resolution.message, branchState(resolution));
  });
  return resolution.message;
}

// Searches the error's text form for known names, so words around them do not matter, but upper
// and lower case do. Records nothing, unlike the handlers above.
QString getCollectionHubErrorMessage(const ErrorValue& error) {
  const QString text = error.textForm();
  const AppLocalizations& l10n = AppLocalizationsProvider::current();
  if (text.contains(QLatin1String("NotFoundConnectedDevice"))) {
    return l10n.collectionHubDeviceNotConnected();
  }
  if (text.contains(QLatin1String("SalesPointNotFound"))) {
    return l10n.collectionHubSalesPointNotFound();
  }
  return l10n.collectionHubStartFailed();
}

}  // namespace oklavo
