#pragma once
// Chooses the Turkish text (l10n/error_texts_tr.h) for back-end error codes,
// HTTP statuses, failures of the HTTP client and failures of requests routed
// through the master till, with
// the classifiers and lookups that choose between them.
//
// All members are static; the tables and patterns are built once, on first
// use, and only read afterwards (UI thread).

#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "core/enum/http_status_code.h"
#include "core/local_network/api_gateway_error_code.h"
#include "l10n/app_localizations.h"

namespace oklavo {

// A failure as a failure path holds it: nothing, a text, or a caught error.
// It refers to the error it was made from, so it is meant for passing to a
// call, not for keeping.
class ErrorValue {
 public:
  ErrorValue() = default;
  ErrorValue(const QString& text) : kind_(Kind::Text), text_(text) {}
  ErrorValue(const char* text) : ErrorValue(QString::fromUtf8(text)) {}
  ErrorValue(const std::exception& error) : kind_(Kind::Error), error_(&error) {}

  bool isNone() const { return kind_ == Kind::None; }
  bool isText() const { return kind_ == Kind::Text; }
  // The caught error, or null for none and for a text.
  const std::exception* error() const { return error_; }
  // The text itself, an error's what(), or empty for none.
  QString textForm() const;
  // "null" for none, "QString" for a text, an error's class name.
  QString typeName() const;

 private:
  enum class Kind { None, Text, Error };
  Kind kind_ = Kind::None;
  QString text_;
  const std::exception* error_ = nullptr;
};

// The message chosen for a failure, with the name of the fallback rule that
// produced it (none when a table supplied the message).
struct ErrorResolution {
  std::optional<QString> fallbackBranch;
  QString message;
  bool operator==(const ErrorResolution&) const = default;
};

namespace fallback_branch {
inline constexpr char kMetaMissing[] = "apiResult.metaMissing";
inline constexpr char kApiResultUnknownErrorCode[] = "apiResult.unknownErrorCode";
inline constexpr char kUnmappedStatusCode[] = "apiResult.unmappedStatusCode";
inline constexpr char kUserFriendlyUnknownErrorCode[] = "userFriendly.unknownErrorCode";
inline constexpr char kTechnicalError[] = "userFriendly.technicalError";
inline constexpr char kFallback[] = "userFriendly.fallback";
}  // namespace fallback_branch

class ErrorMessageConfig {
 public:
  // Produces a text from the current localisation when it is needed.
  using TextProducer = std::function<QString(const AppLocalizations&)>;

  ErrorMessageConfig() = delete;

  // "Bir hata oluştu. Lütfen tekrar deneyin."
  static QString genericMessage();

  // The first "Error." followed by word characters (A-Z, a-z, 0-9, "_") in
  // the text, "Error." included; case-sensitive, no boundary needed before it.
  static std::optional<QString> extractErrorCode(const QString& text);
  // Exact key ("Error.<Name>"), nothing trimmed or case-folded.
  static std::optional<QString> getErrorCodeMessage(const QString& errorCode);
  static std::optional<QString> getErrorCodeMessageFromText(const QString& text);
  static std::optional<QString> getStatusCodeMessage(std::optional<HttpStatusCode> status);
  // Keyed by the failure kind's name ("connectionTimeout", ...).
  static std::optional<QString> getTransportFailureMessage(const QString& failureKindName);

  // The gateway code a failure carries: an ApiGatewayTransportException's own
  // code; for a failed HTTP call the code of its inner error, else the one in
  // its message; for anything else the one found in its text form.
  static std::optional<ApiGatewayErrorCode> extractApiGatewayCode(const ErrorValue& error);
  static bool isGatewayOutcomeUncertain(const ErrorValue& error);
  // The gateway text for the failure's code (its outcome-uncertain variant
  // when that applies), or none when the failure carries no gateway code.
  static std::optional<QString> getApiGatewayMessage(const ErrorValue& error);
  static QString getApiGatewayMessage(ApiGatewayErrorCode code, bool outcomeUncertain);

  // True when the lower-cased text contains "required permissions" or
  // "permissiondenied".
  static bool isPermissionDenied(const QString& text);

  // The message for an error text: permission text, error-code text, gateway
  // text, technical fallback or fallback, in that order. Logs a diagnostic
  // line when it falls back.
  static ErrorResolution resolveUserFriendlyError(const QString& text, const TextProducer& fallback,
                                                  const TextProducer& technicalFallback);
  static QString getUserFriendlyErrorMessage(const QString& text, const TextProducer& fallback,
                                             const TextProducer& technicalFallback);

  // Logs the fallback diagnostic and returns the generic text.
  static QString resolveGeneric(const QString& label, const ErrorValue& error = {});
  // "GenericErrorFallback branch=<label> errorType=<type> detail=<detail>".
  static QString describeFallback(const QString& label, const ErrorValue& error = {});

  // Number of rows of the error-code table.
  static int errorCodeCount();
  // The class name of an error, without its namespace ("HttpFailure").
  static QString errorTypeName(const std::exception& error);
};

}  // namespace oklavo
