#pragma once
// Texts and Retry-After reading for HTTP 429.

#include <QString>
#include <optional>

#include "core/http/http_types.h"
#include "l10n/app_localizations.h"

namespace oklavo {

class RateLimitMessage {
 public:
  RateLimitMessage() = delete;

  // "Şu an çok fazla istek alınıyor. ..." with or without the seconds.
  static QString primary(const AppLocalizations& l10n, std::optional<qint64> seconds);
  // The primary text, a line break and the note on other devices of the same
  // network.
  static QString combined(const AppLocalizations& l10n, std::optional<qint64> seconds);
};

class RetryAfterParser {
 public:
  RetryAfterParser() = delete;

  // The whole number of seconds of the "retry-after" header (any letter
  // case), when it is greater than 0; none otherwise (the date form included).
  static std::optional<qint64> seconds(const std::optional<http::Headers>& headers);
};

}  // namespace oklavo
