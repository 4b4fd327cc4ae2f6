/*
 * Turns an error, given as text or as an exception, into a message for the user. Lookup tables
 * built on first use map error codes, HTTP statuses, transport failure names and gateway codes to
 * texts. `resolveUserFriendlyError` tries the recognisers in a fixed order and returns the first
 * text found; when none fits, it logs a short description and takes the text from the caller's
 * producer or, failing that, the generic message. A label in the result marks that a fallback was
 * used; a recognised error carries none.
 */
#include "core/config/error_message_config.h"

#include <cxxabi.h>

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/http/http_types.h"
#include "core/local_network/api_gateway_transport_exception.h"
#include "core/utils/project_logger.h"
#include "l10n/error_texts_tr.h"

namespace oklavo {

namespace {

// Built once from the table of rows. `insert` overwrites, so when a code appears twice the later
// row's text is used.
const QHash<QString, QString>& errorCodeMap() {
  static const QHash<QString, QString> map = [] {
    QHash<QString, QString> m;
    m.reserve(int(std::size(error_texts::kErrorCodes)));
    for (const error_texts::CodeText& row : error_texts::kErrorCodes) {
      m.insert(QString::fromLatin1(row.code), QString::fromUtf8(row.text));
    }
    return m;
  }();
  return map;
}

const QHash<HttpStatusCode, QString>& statusCodeMap() {
  static const QHash<HttpStatusCode, QString> map = {
      {HttpStatusCode::BadRequest, QString::fromUtf8(error_texts::kStatusBadRequest)},
      {HttpStatusCode::Unauthorized, QString::fromUtf8(error_texts::kStatusUnauthorized)},
      {HttpStatusCode::Forbidden, QString::fromUtf8(error_texts::kStatusForbidden)},
      {HttpStatusCode::NotFound, QString::fromUtf8(error_texts::kStatusNotFound)},
      {HttpStatusCode::InternalServerError, QString::fromUtf8(error_texts::kStatusInternalServerError)},
  };
  return map;
}

// The keys are failure kind names, matched exactly. The three timeout kinds share one text.
const QHash<QString, QString>& transportFailureMap() {
  static const QHash<QString, QString> map = [] {
    const QString timeout = QString::fromUtf8(error_texts::kTransportTimeout);
    return QHash<QString, QString>{
        {QStringLiteral("connectionTimeout"), timeout},
        {QStringLiteral("sendTimeout"), timeout},
        {QStringLiteral("receiveTimeout"), timeout},
        {QStringLiteral("connectionError"), QString::fromUtf8(error_texts::kTransportConnectionError)},
        {QStringLiteral("badResponse"), QString::fromUtf8(error_texts::kTransportBadResponse)},
        {QStringLiteral("cancel"), QString::fromUtf8(error_texts::kTransportCancel)},
        {QStringLiteral("badCertificate"), QString::fromUtf8(error_texts::kTransportBadCertificate)},
        {QStringLiteral("unknown"), QString::fromUtf8(error_texts::kTransportUnknown)},
    };
  }();
  return map;
}

const QHash<ApiGatewayErrorCode, QString>& apiGatewayCodeMap() {
  static const QHash<ApiGatewayErrorCode, QString> map = {
      {ApiGatewayErrorCode::BadRequest, QString::fromUtf8(error_texts::kGatewayBadRequest)},
      {ApiGatewayErrorCode::RequestTooLarge, QString::fromUtf8(error_texts::kGatewayRequestTooLarge)},
      {ApiGatewayErrorCode::UpstreamUnreachable, QString::fromUtf8(error_texts::kGatewayUpstreamUnreachable)},
      {ApiGatewayErrorCode::UpstreamTimeout, QString::fromUtf8(error_texts::kGatewayUpstreamTimeout)},
      {ApiGatewayErrorCode::GatewayUnavailable, QString::fromUtf8(error_texts::kGatewayUnavailable)},
      {ApiGatewayErrorCode::Internal, QString::fromUtf8(error_texts::kGatewayInternal)},
  };
  return map;
}

// Used instead of the row above when the request may have been carried out.
const QHash<ApiGatewayErrorCode, QString>& apiGatewayOutcomeUncertainMap() {
  static const QHash<ApiGatewayErrorCode, QString> map = {
      {ApiGatewayErrorCode::UpstreamTimeout,
       QString::fromUtf8(error_texts::kGatewayUpstreamTimeoutOutcomeUncertain)},
      {ApiGatewayErrorCode::GatewayUnavailable, QString::fromUtf8(error_texts::kGatewayUnavailableOutcomeUncertain)},
  };
  return map;
}

// Tells a missing key from a key whose text is empty, which `value()` could not do: both would
// come back as an empty string.
template <typename Map, typename Key>
std::optional<QString> lookup(const Map& map, const Key& key) {
  auto it = map.constFind(key);
  if (it == map.constEnd()) return std::nullopt;
  return *it;
}

// Unanchored and case-sensitive, and the match ends at the first character outside the class:
// "Failed: Error.NoStock, retry" gives "Error.NoStock".
const QRegularExpression& errorCodePattern() {
  static const QRegularExpression pattern(QStringLiteral("Error\\.[A-Za-z0-9_]+"));
  return pattern;
}

// "api_gateway_<wire>" standing alone, or "ApiGatewayTransportException(<wire>";
// wire codes are tried longest first.
const QRegularExpression& gatewayWirePattern() {
  static const QRegularExpression pattern = [] {
    std::vector<QString> wires;
    for (ApiGatewayErrorCode code : kApiGatewayErrorCodes) wires.push_back(apiGatewayWireCode(code));
    // A regex alternation takes the first alternative that fits, and the second form below has no
    // boundary after the wire code. If one code were the beginning of another, trying the short
    // one first would capture the wrong code.
    std::stable_sort(wires.begin(), wires.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList escaped;
    for (const QString& wire : wires) escaped << QRegularExpression::escape(wire);
    const QString alternatives = escaped.join(u'|');
    return QRegularExpression(QStringLiteral("(?<![A-Za-z0-9_])api_gateway_(%1)(?![A-Za-z0-9_])"
                                             "|ApiGatewayTransportException\\((%1)")
                                  .arg(alternatives));
  }();
  return pattern;
}

std::optional<ApiGatewayErrorCode> gatewayCodeFromText(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  auto matches = gatewayWirePattern().globalMatch(text);
  // Goes on past a match whose wire code is not recognised, so a later one in the same text can
  // still decide.
  while (matches.hasNext()) {
    auto match = matches.next();
    QString wire = match.captured(1);
    // Group 1 is filled by the "api_gateway_" form and group 2 by the exception form; one of them
    // is empty on each match.
    if (wire.isEmpty()) wire = match.captured(2);
    if (auto code = apiGatewayErrorCodeFromWire(wire)) return code;
  }
  return std::nullopt;
}

// Expects text already in lower case. The last test needs both words anywhere in the text, in any
// order, so "typecast" counts as well.
bool looksTechnical(const QString& lowered) {
  return lowered.contains(QLatin1String("null is not subtype")) ||
         lowered.contains(QLatin1String("is not a subtype")) ||
         lowered.contains(QLatin1String("type null")) ||
         lowered.contains(QLatin1String("failed to load")) ||
         (lowered.contains(QLatin1String("type")) && lowered.contains(QLatin1String("cast")));
}

// Gives the log a code, a failure kind or a type name in place of the full error text. For
// example, "Error.NoStock for item 5" becomes "code=Error.NoStock", and a text without a code
// becomes "code=-".
QString shortDetail(const ErrorValue& error) {
  if (error.isNone()) return QStringLiteral("-");
  if (error.isText()) {
    return QStringLiteral("code=") + ErrorMessageConfig::extractErrorCode(error.textForm())
                                         .value_or(QStringLiteral("-"));
  }
  if (auto* failure = dynamic_cast<const http::HttpFailure*>(error.error())) {
    auto status = failure->statusCode();
    return QStringLiteral("kind=") + http::failureKindName(failure->kind()) +
           QStringLiteral(" status=") +
           (status ? QString::number(*status) : QStringLiteral("null")) +
           QStringLiteral(" inner=") +
           (failure->inner() ? ErrorMessageConfig::errorTypeName(*failure->inner())
                             : QStringLiteral("null"));
  }
  return QStringLiteral("type=") + error.typeName();
}

// Logs before calling the producer, so the fallback is on record even if the producer throws. The
// returned label tells the caller which branch was taken.
ErrorResolution resolveFallback(const QString& label, const QString& text,
                                const ErrorMessageConfig::TextProducer& producer) {
  ProjectLogger::diagnostic(lcConfig(), ErrorMessageConfig::describeFallback(label, text));
  // A caller's producer that is missing or gives nothing still ends in a text.
  QString message = producer ? producer(AppLocalizationsProvider::current()) : QString();
  if (message.isEmpty()) message = ErrorMessageConfig::genericMessage();
  return {label, message};
}

}  // namespace

QString ErrorValue::textForm() const {
  switch (kind_) {
    case Kind::None: return {};
    case Kind::Text: return text_;
    case Kind::Error: return QString::fromUtf8(error_->what());
  }
  return {};
}

QString ErrorValue::typeName() const {
  switch (kind_) {
    case Kind::None: return QStringLiteral("null");
    case Kind::Text: return QStringLiteral("QString");
    case Kind::Error: return ErrorMessageConfig::errorTypeName(*error_);
  }
  return {};
}

QString ErrorMessageConfig::errorTypeName(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  // `__cxa_demangle` allocates its result with malloc, so the pointer must release it with
  // `std::free`, not `delete`. When demangling fails, the mangled name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  QString name = QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
  // Drops the namespaces: "oklavo::http::HttpFailure" becomes "HttpFailure". Template names stay
  // whole, because the last "::" may lie inside the arguments and "a::Box<b::Item>" would be cut
  // to "Item>".
  if (!name.contains(u'<')) {
    qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    if (colon >= 0) name = name.mid(colon + 2);
  }
  return name;
}

QString ErrorMessageConfig::genericMessage() {
  return AppLocalizationsProvider::current().errorGeneric();
}

std::optional<QString> ErrorMessageConfig::extractErrorCode(const QString& text) {
  auto match = errorCodePattern().match(text);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(0);
}

std::optional<QString> ErrorMessageConfig::getErrorCodeMessage(const QString& errorCode) {
  return lookup(errorCodeMap(), errorCode);
}

std::optional<QString> ErrorMessageConfig::getErrorCodeMessageFromText(const QString& text) {
  auto code = extractErrorCode(text);
  return code ? getErrorCodeMessage(*code) : std::nullopt;
}

std::optional<QString> ErrorMessageConfig::getStatusCodeMessage(std::optional<HttpStatusCode> status) {
  return status ? lookup(statusCodeMap(), *status) : std::nullopt;
}

std::optional<QString> ErrorMessageConfig::getTransportFailureMessage(const QString& failureKindName) {
  return lookup(transportFailureMap(), failureKindName);
}

// The exception's type is trusted before its text: a gateway exception answers with its own code,
// and an HTTP failure is searched from the inside out. Text is scanned only when no type settles
// it.
std::optional<ApiGatewayErrorCode> ErrorMessageConfig::extractApiGatewayCode(const ErrorValue& error) {
  if (error.isNone()) return std::nullopt;
  if (auto* gateway = dynamic_cast<const ApiGatewayTransportException*>(error.error())) {
    return gateway->code();
  }
  if (auto* failure = dynamic_cast<const http::HttpFailure*>(error.error())) {
    if (failure->inner()) {
      // Recursive, so a failure wrapped in further failures is opened level by level; the
      // innermost code found is returned ahead of this failure's own message.
      if (auto code = extractApiGatewayCode(*failure->inner())) return code;
    }
    return gatewayCodeFromText(failure->message());
  }
  return gatewayCodeFromText(error.textForm());
}

// A gateway exception, given directly or as the inner error of an HTTP failure, answers with its
// own flag. The marker is searched in the text only when neither is present.
bool ErrorMessageConfig::isGatewayOutcomeUncertain(const ErrorValue& error) {
  const QLatin1String marker("outcome_uncertain");
  if (auto* gateway = dynamic_cast<const ApiGatewayTransportException*>(error.error())) {
    return gateway->outcomeUncertain();
  }
  if (auto* failure = dynamic_cast<const http::HttpFailure*>(error.error())) {
    if (auto* inner = dynamic_cast<const ApiGatewayTransportException*>(failure->inner().get())) {
      return inner->outcomeUncertain();
    }
    return failure->message().contains(marker);
  }
  return error.textForm().contains(marker);
}

std::optional<QString> ErrorMessageConfig::getApiGatewayMessage(const ErrorValue& error) {
  auto code = extractApiGatewayCode(error);
  if (!code) return std::nullopt;
  return getApiGatewayMessage(*code, isGatewayOutcomeUncertain(error));
}

QString ErrorMessageConfig::getApiGatewayMessage(ApiGatewayErrorCode code, bool outcomeUncertain) {
  if (outcomeUncertain) {
    // Only some codes have an uncertain-outcome text; the others go on to the ordinary row even
    // when the flag is set.
    if (auto text = lookup(apiGatewayOutcomeUncertainMap(), code)) return *text;
  }
  return apiGatewayCodeMap().value(code);
}

bool ErrorMessageConfig::isPermissionDenied(const QString& text) {
  const QString lowered = text.toLower();
  return lowered.contains(QLatin1String("required permissions")) ||
         lowered.contains(QLatin1String("permissiondenied"));
}

ErrorResolution ErrorMessageConfig::resolveUserFriendlyError(const QString& text,
                                                             const TextProducer& fallback,
                                                             const TextProducer& technicalFallback) {
  // Checked first, so a text that reports missing permissions gets the forbidden message even if
  // it also carries an error code. The dereference relies on `statusCodeMap` having a row for
  // Forbidden.
  if (isPermissionDenied(text)) {
    return {std::nullopt, *getStatusCodeMessage(HttpStatusCode::Forbidden)};
  }
  if (auto code = extractErrorCode(text)) {
    if (auto message = getErrorCodeMessage(*code)) return {std::nullopt, *message};
    // An error code without a text ends the search here: the gateway and technical checks below
    // are not tried, and the label records that the code was unknown.
    return resolveFallback(QString::fromLatin1(fallback_branch::kUserFriendlyUnknownErrorCode), text,
                           fallback);
  }
  // Comes before the technical check, so a gateway code decides even when the surrounding text
  // also looks technical.
  if (auto message = getApiGatewayMessage(text)) return {std::nullopt, *message};
  if (looksTechnical(text.toLower())) {
    return resolveFallback(QString::fromLatin1(fallback_branch::kTechnicalError), text,
                           technicalFallback);
  }
  return resolveFallback(QString::fromLatin1(fallback_branch::kFallback), text, fallback);
}

QString ErrorMessageConfig::getUserFriendlyErrorMessage(const QString& text,
                                                        const TextProducer& fallback,
                                                        const TextProducer& technicalFallback) {
  return resolveUserFriendlyError(text, fallback, technicalFallback).message;
}

// For callers that have no text of their own: the error is logged under `label` and the user sees
// only the generic message.
QString ErrorMessageConfig::resolveGeneric(const QString& label, const ErrorValue& error) {
  ProjectLogger::diagnostic(lcConfig(), describeFallback(label, error));
  return genericMessage();
}

// A plain text without a code, under the label "x", gives "GenericErrorFallback branch=x
// errorType=QString detail=code=-".
QString ErrorMessageConfig::describeFallback(const QString& label, const ErrorValue& error) {
  return QStringLiteral("GenericErrorFallback branch=") + label + QStringLiteral(" errorType=") +
         error.typeName() + QStringLiteral(" detail=") + shortDetail(error);
}

// Counts distinct codes, so a code repeated in the table counts once.
int ErrorMessageConfig::errorCodeCount() { return int(errorCodeMap().size()); }

}  // namespace oklavo
