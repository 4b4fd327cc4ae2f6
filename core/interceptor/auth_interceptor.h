#pragma once
// Authorises every request for the current session mode and handles 401:
// renews the user token once (one renewal shared by every call that meets
// 401 meanwhile) and repeats the call, or ends the session.
//
// Request markers (the request's extra map):
//   "_isTokenRetry"    true on the repeat after a renewal; never renewed again
//   "disableAuthRetry" true when the caller wants its 401 without renewal
//   "sessionRoute"     the route the request travels by (see request_route.h)
//   "_resetGeneration" the registry's reset count when the request was sent:
//                      a 401 to a call of a session that has ended since
//                      neither renews nor ends the session signed in now
//
// Navigation goes through the router on screen (`routerOnScreen` by
// default), asked at the moment of navigating.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "core/http/http_client.h"

#include "core/utils/clock.h"

namespace oklavo {

class AppRouter;
class SessionModeController;
class TokenCache;
class TokenRefreshService;

struct AuthInterceptorHooks {
  // The router on screen; `routerOnScreen` when unset.
  std::function<std::shared_ptr<AppRouter>()> router;
  // Asks the persistent hubs to check their connection once a fresh token
  // exists; not awaited. Unset while the till has no hubs.
  std::function<QCoro::Task<void>()> reconnectHubs;
  // Clears the session a linked till took from its master: permissions and
  // every user-session key except the till token and the integration type.
  std::function<QCoro::Task<void>()> clearSlaveSession;
  // Measures how long a refused renewal took; the system clock when unset.
  Clock* clock = nullptr;
};

class AuthInterceptor : public http::Interceptor, public std::enable_shared_from_this<AuthInterceptor> {
 public:
  static inline const QString kTokenRetryKey = QStringLiteral("_isTokenRetry");
  static inline const QString kDisableAuthRetryKey = QStringLiteral("disableAuthRetry");
  static inline const QString kResetGenerationKey = QStringLiteral("_resetGeneration");

  // Build with std::make_shared: the 401 handling keeps the interceptor alive
  // while it waits.
  AuthInterceptor(std::shared_ptr<TokenCache> tokens, std::shared_ptr<TokenRefreshService> refresh,
                  std::shared_ptr<SessionModeController> sessionModes, AuthInterceptorHooks hooks = {});

  // Sign-in and sign-out paths, whose 401 is never answered with a renewal.
  static bool isExemptPath(const QString& path);

  QCoro::Task<std::optional<http::Response>> onRequest(http::RequestOptions& request,
                                                       http::HttpClient& client) override;
  QCoro::Task<std::optional<http::Response>> onError(const http::HttpFailure& failure,
                                                     http::HttpClient& client) override;

  bool isHandlingUnauthorized() const { return handlingUnauthorized_; }

 private:
  QCoro::Task<void> endSession(bool tillRequest);
  std::shared_ptr<AppRouter> router() const;
  void startHubReconnect();

  std::shared_ptr<TokenCache> tokens_;
  std::shared_ptr<TokenRefreshService> refresh_;
  std::shared_ptr<SessionModeController> sessionModes_;
  AuthInterceptorHooks hooks_;
  bool handlingUnauthorized_ = false;
  quint64 sessionEndsStarted_ = 0;
};

}  // namespace oklavo
