/*
 * Watches failed calls for status 429 and hands the server's wait time to a shared notifier, which
 * turns it into a localised warning. The notifier remembers when the next warning may appear, so a
 * burst of refused calls shows one.
 */
#include "core/interceptor/rate_limit_interceptor.h"

#include "core/utils/rate_limit_message.h"
#include "l10n/app_localizations.h"

namespace oklavo {

RateLimitNotifier::RateLimitNotifier(std::chrono::milliseconds cooldown, Presenter presenter, Clock* clock)
    : cooldown_(cooldown), presenter_(std::move(presenter)), clock_(clockOr(clock)) {}

std::shared_ptr<RateLimitNotifier> RateLimitNotifier::withWarningToast(Presenter warningToast) {
  return std::make_shared<RateLimitNotifier>(kCooldown, std::move(warningToast));
}

void RateLimitNotifier::notify(std::optional<qint64> retryAfterSeconds) {
  const qint64 now = clock_.steadyMs();
  // With a cool-down of 5000 ms and a warning at 12000, a call at 16999 is dropped and one at
  // 17000 shows again. Dropped calls do not extend the wait.
  if (nextAllowedMs_ && now < *nextAllowedMs_) return;
  // Set before presenting, so a presenter that calls back into notify is held off too.
  nextAllowedMs_ = now + qint64(cooldown_.count());
  if (presenter_) presenter_(RateLimitMessage::combined(AppLocalizationsProvider::current(), retryAfterSeconds),
                             kDisplayDuration);
}

RateLimitInterceptor::RateLimitInterceptor(std::shared_ptr<RateLimitNotifier> notifier)
    : notifier_(std::move(notifier)) {}

QCoro::Task<std::optional<http::Response>> RateLimitInterceptor::onError(const http::HttpFailure& failure,
                                                                         http::HttpClient&) {
  if (failure.response() && failure.statusCode() == 429) {
    const QString path = failure.request().urlPath();
    if (!path.endsWith(QStringLiteral("/App/User/PinLogin")) && !path.endsWith(QStringLiteral("/App/User/PhonePinLogin")))
      notifier_->notify(RetryAfterParser::seconds(failure.response()->headers));
  }
  co_return std::nullopt;
}

}  // namespace oklavo
