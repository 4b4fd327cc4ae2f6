#pragma once
// The three entry points that state holders call in their failure paths. Each
// returns one Turkish sentence for the user and records it with the
// error-report sink. Texts sent by the server are never shown; the first one
// is only recorded.

#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "core/config/error_message_config.h"
#include "core/http/http_types.h"
#include "core/model/api_result.h"

namespace oklavo {

class ApiErrorHandler {
 public:
  using TextProducer = ErrorMessageConfig::TextProducer;
  // Reads the meta object of a reply body that is a JSON object; throws when
  // the body cannot be read as an envelope.
  using EnvelopeMetaReader = std::function<std::optional<ApiMeta>(const Json& body)>;

  ApiErrorHandler() = delete;

  // A failed HTTP call: a gateway code in the failure, then a reply body that
  // is a JSON object (read as ApiResult<T> with `readPayload`), then the 401
  // text for a 401 reply, then the failure kind's text.
  template <typename T>
  static QString handleHttpError(const http::HttpFailure& failure,
                                 const std::function<T(const Json&)>& readPayload) {
    return handleHttpErrorWithMetaReader(failure, [&readPayload](const Json& body) {
      return ApiResult<T>::fromJson(body, readPayload).meta;
    });
  }
  static QString handleHttpErrorWithMetaReader(const http::HttpFailure& failure,
                                               const EnvelopeMetaReader& readMeta);

  // A reply envelope that is not a success: generic text without meta, else
  // the error code's text (generic for an unknown code), else the status
  // code's text, else the generic text.
  template <typename T>
  static QString getErrorMessage(const ApiResult<T>& result) {
    return getErrorMessage(result.meta);
  }
  static QString getErrorMessage(const std::optional<ApiMeta>& meta);

  // Any other error, by its text form; `fallback` serves both as the fallback
  // and as the technical fallback.
  static QString handleError(const std::exception& error, const TextProducer& fallback);
};

// The text for a failed start of a collection over the collection hub.
QString getCollectionHubErrorMessage(const ErrorValue& error);

}  // namespace oklavo
