/*
 * Picks the localized rate-limit text and reads the wait in seconds from a Retry-After header.
 * Without a usable wait, the text that takes no seconds is chosen.
 */
#include "core/utils/rate_limit_message.h"

namespace oklavo {

QString RateLimitMessage::primary(const AppLocalizations& l10n, std::optional<qint64> seconds) {
  return seconds ? l10n.rateLimitedRetryAfterSeconds(*seconds) : l10n.rateLimited();
}

QString RateLimitMessage::combined(const AppLocalizations& l10n, std::optional<qint64> seconds) {
  return primary(l10n, seconds) + u'\n' + l10n.rateLimitedSharedNetworkNote();
}

std::optional<qint64> RetryAfterParser::seconds(const std::optional<http::Headers>& headers) {
  if (!headers) return std::nullopt;
  auto value = headers->get(QStringLiteral("retry-after"));
  if (!value) return std::nullopt;
  const QString trimmed = value->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 number = trimmed.toLongLong(&ok, 10);
  // An HTTP date, "1.5" or an overflowing number fails the parse, and "0" is refused too, so a
  // returned wait is at least 1.
  if (!ok || number <= 0) return std::nullopt;
  return number;
}

}  // namespace oklavo
