/*
 * Maps scale enums and the connection status variant to localized texts without keeping any state.
 * The status text builds on the failure text and adds the detail, or takes in the number of the
 * reconnect attempt.
 */
#include "feature/scale_setup/view/scale_labels.h"

#include "kit/widgets/scale_live_weight_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/scale_settings_texts_tr.h"

namespace oklavo::ScaleLabels {

namespace wt = texts::scale_settings;

QString failure(ScaleConnectionFailure reason) {
  // The switches here have no default label, so the compiler can warn when a new enumerator lacks
  // a case; the return after them gives an empty text for a number outside the enum.
  switch (reason) {
    case ScaleConnectionFailure::deviceNotFound: return wt::failureDeviceNotFound();
    case ScaleConnectionFailure::openFailed: return wt::failureOpenFailed();
    case ScaleConnectionFailure::permissionDenied: return wt::failurePermissionDenied();
    case ScaleConnectionFailure::noDeviceSelected: return wt::failureNoDeviceSelected();
    case ScaleConnectionFailure::unsupported: return wt::failureUnsupported();
  }
  return {};
}

QString status(const ScaleConnectionStatus& status) {
  if (std::holds_alternative<ScaleDisconnected>(status)) return wt::statusDisconnected();
  if (std::holds_alternative<ScaleConnecting>(status)) return wt::statusConnecting();
  if (std::holds_alternative<ScaleConnected>(status)) return wt::statusConnected();
  if (const auto* reconnecting = std::get_if<ScaleReconnecting>(&status)) {
    // The attempt is passed on without an offset, so whether it counts from one is up to whoever
    // sets the status.
    return AppLocalizationsProvider::current().scaleStatusReconnecting(reconnecting->attempt);
  }
  // ScaleFailed is the alternative left over at this point. std::get throws for another one, so a
  // new status needs its own test above.
  const auto& failed = std::get<ScaleFailed>(status);
  const QString reason = failure(failed.reason);
  // Brackets are added only around a detail that has text, so an empty one leaves no "()" behind.
  if (failed.detail && !failed.detail->isEmpty()) return reason + QStringLiteral(" (") + *failed.detail + u')';
  return reason;
}

QString flowControl(SerialFlowControl value) {
  switch (value) {
    case SerialFlowControl::none: return wt::flowNone();
    case SerialFlowControl::xonXoff: return wt::flowXonXoff();
    case SerialFlowControl::rtsCts: return wt::flowRtsCts();
    case SerialFlowControl::dtrDsr: return wt::flowDtrDsr();
  }
  return {};
}

QString parity(SerialParity value) {
  switch (value) {
    case SerialParity::none: return wt::parityNone();
    case SerialParity::odd: return wt::parityOdd();
    case SerialParity::even: return wt::parityEven();
    case SerialParity::mark: return wt::parityMark();
    case SerialParity::space: return wt::paritySpace();
  }
  return {};
}

QString parserKind(ScaleParserKind value) {
  switch (value) {
    case ScaleParserKind::regex: return wt::kindRegex();
    case ScaleParserKind::delimiter: return wt::kindDelimiter();
    case ScaleParserKind::substring: return wt::kindSubstring();
  }
  return {};
}

QString decimalSeparator(ScaleDecimalSeparator value) {
  // Whatever is not dot reads as comma, so a third separator would need a case of its own.
  return value == ScaleDecimalSeparator::dot ? wt::separatorDot() : wt::separatorComma();
}

// Delegates to the shared function, so the wizard words a reading error as its other callers do.
QString readingError(ScaleReadingError error) { return scaleReadingErrorText(error); }

QString saveIssue(ScaleSaveIssue issue) {
  switch (issue) {
    case ScaleSaveIssue::noDevice: return wt::issueNoDevice();
    case ScaleSaveIssue::invalidRegex: return wt::issueInvalidRegex();
    case ScaleSaveIssue::invalidTerminator: return wt::issueInvalidTerminator();
    case ScaleSaveIssue::invalidPoll: return wt::issueInvalidPoll();
    case ScaleSaveIssue::invalidEndpoint: return wt::issueInvalidEndpoint();
  }
  return {};
}

}  // namespace oklavo::ScaleLabels
