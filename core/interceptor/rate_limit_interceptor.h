#pragma once
// Turns HTTP 429 into a warning for the user, at most one per cool-down.

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/http/http_client.h"
#include "core/utils/clock.h"

namespace oklavo {

class RateLimitNotifier {
 public:
  // Shows a warning `message` for `duration`.
  using Presenter = std::function<void(const QString& message, std::chrono::milliseconds duration)>;

  static constexpr std::chrono::milliseconds kCooldown{5000};
  static constexpr std::chrono::milliseconds kDisplayDuration{5000};

  // The cool-down is measured on `clock` (the system clock when null).
  RateLimitNotifier(std::chrono::milliseconds cooldown, Presenter presenter, Clock* clock = nullptr);
  // The application's notifier: 5 s cool-down, the system clock, shown by
  // `warningToast` (the application's toasts, given by the composition root).
  static std::shared_ptr<RateLimitNotifier> withWarningToast(Presenter warningToast);

  // Shows the rate-limit message (with the Retry-After seconds when given)
  // unless the last one was shown less than the cool-down ago.
  void notify(std::optional<qint64> retryAfterSeconds);

 private:
  std::chrono::milliseconds cooldown_;
  Presenter presenter_;
  Clock& clock_;
  std::optional<qint64> nextAllowedMs_;
};

class RateLimitInterceptor : public http::Interceptor {
 public:
  explicit RateLimitInterceptor(std::shared_ptr<RateLimitNotifier> notifier);

  // A 429 reply notifies, except for the user sign-in paths, which show their
  // own wait; the failure is always passed on.
  QCoro::Task<std::optional<http::Response>> onError(const http::HttpFailure& failure,
                                                     http::HttpClient& client) override;

 private:
  std::shared_ptr<RateLimitNotifier> notifier_;
};

}  // namespace oklavo
