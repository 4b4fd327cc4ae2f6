#include "core/interceptor/auth_interceptor.h"

#include <stdexcept>

#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/diagnostics/client_diagnostic_logger.h"
#include "core/enum/http_status_code.h"
#include "core/router/app_router.h"
#include "core/router/router_on_screen.h"
#include "core/service/token_refresh_service.h"
#include "core/session_mode/request_route.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/till_link/slave/slave_session_bootstrapper.h"
#include "core/utils/crash_reporter.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "core/service/user_logout_service.h"

namespace oklavo {

namespace {

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

bool marker(const http::RequestOptions& request, const QString& key) { return request.extraValue(key).toBool(); }

}  // namespace

AuthInterceptor::AuthInterceptor(std::shared_ptr<TokenCache> tokens, std::shared_ptr<TokenRefreshService> refresh,
                                 std::shared_ptr<SessionModeController> sessionModes, AuthInterceptorHooks hooks)
    : tokens_(std::move(tokens)),
      refresh_(std::move(refresh)),
      sessionModes_(std::move(sessionModes)),
      hooks_(std::move(hooks)) {
  if (!hooks_.router) hooks_.router = &routerOnScreen;
}

bool AuthInterceptor::isExemptPath(const QString& path) {
  static const QStringList kSignInParts = {QStringLiteral("PinLogin"), QStringLiteral("PinRefreshLogin"),
                                           QStringLiteral("/Login"), QStringLiteral("/User/Login"),
                                           QStringLiteral("LoginWithPinCode"), QStringLiteral("/LogoutApp")};
  for (const QString& part : kSignInParts) {
    if (path.contains(part)) return true;
  }
  return false;
}

bool AuthInterceptor::hasStoredSession() const {
  const auto stored = [](const std::optional<QString>& token) { return token && !token->isEmpty(); };
  return stored(tokens_->userToken()) || stored(tokens_->posToken()) || stored(tokens_->refreshToken());
}

std::shared_ptr<AppRouter> AuthInterceptor::router() const { return hooks_.router ? hooks_.router() : nullptr; }

QCoro::Task<std::optional<http::Response>> AuthInterceptor::onRequest(http::RequestOptions& request,
                                                                      http::HttpClient&) {
  try {
    const std::optional<RequestRoute> tagged = requestRouteOf(request);
    const RequestRoute route =
        (marker(request, kTokenRetryKey) && tagged) ? *tagged : sessionModes_->initialRoute();
    co_await sessionModes_->authorize(request, route);
    tagRequestRoute(route, request);
    request.extra[kResetGenerationKey] = Locator::resetGeneration();
  } catch (const http::HttpFailure&) {
    throw;
  } catch (const std::exception& error) {
    throw http::HttpFailure(http::FailureKind::Unknown, request, std::nullopt,
                            QStringLiteral("authorisation failed: ") + errorText(error),
                            std::make_shared<std::runtime_error>(error.what()));
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<http::Response>> AuthInterceptor::onError(const http::HttpFailure& failure,
                                                                    http::HttpClient& client) {
  if (!failure.response() || statusCodeOf(failure.statusCode()) != HttpStatusCode::Unauthorized)
    co_return std::nullopt;
  // The failure lives in the client's call, which may end while this waits.
  const http::HttpFailure own = failure;
  const http::RequestOptions& request = own.request();
  if (isExemptPath(request.urlPath()) || marker(request, kTokenRetryKey) ||
      marker(request, kDisableAuthRetryKey) || handlingUnauthorized_)
    throw own;
  // Sent in a session that has ended since (the registry was rebuilt while
  // it travelled): the refusal was for that session's token. Renewing or
  // ending here would end the session signed in after it, or the sign-in
  // shown for it.
  const QVariant sentIn = request.extraValue(kResetGenerationKey);
  if (sentIn.isValid() && sentIn.toInt() != Locator::resetGeneration()) throw own;
  // A linked till's session lives at its master: what it holds is the
  // marker its master's session stands behind, no token of the back-end's.
  // Sent straight to the back-end (its link cut meanwhile) it is refused;
  // that refusal is no end of the session the master holds for it.
  if (request.headers.get(QStringLiteral("Authorization")) ==
      QStringLiteral("Bearer ") + SlaveSessionBootstrapper::kUserTokenMarker)
    throw own;
  // No user session is signed in (it ended before this call was sent): there
  // is none to renew or end, and ending "it" would rebuild the registry
  // under the sign-in and the work started for it.
  const bool tillRequest = request.urlPath().contains(QStringLiteral("/SalesPoint/"));
  if (!tillRequest && !tokens_->isUserAuthenticated()) throw own;

  const RequestRoute route = requestRouteOf(request).value_or(sessionModes_->initialRoute());
  // Signed in nowhere (a report sent from the sign-in, say): there is no
  // session to renew or to end, and ending one would build the sign-in anew
  // under the cashier's hands.
  if (route == RequestRoute::direct && !hasStoredSession()) throw own;

  const auto self = shared_from_this();
  // Session ends started while this call waits for its renewal; one refused
  // renewal ends the session once, however fast that end completes.
  const quint64 endsBefore = sessionEndsStarted_;
  // The registry's resets meanwhile: a refused renewal ends the session
  // itself (sign-in shown, registry rebuilt) before it answers here.
  const int resetsBefore = Locator::resetGeneration();
  Clock& clock = clockOr(hooks_.clock);
  const qint64 attemptStartedMs = clock.steadyMs();
  bool renewed = false;
  try {
    renewed = co_await refresh_->refresh(route);
  } catch (const std::exception& error) {
    ProjectLogger::error(lcAuth(), QStringLiteral("❌ Token yenileme başarısız: ") + errorText(error));
    unawaited(CrashReporter::log(QStringLiteral("AuthInterceptor: token yenileme başarısız")));
    CrashReporter::recordError(errorText(error), std::nullopt);
    renewed = false;
  }

  if (renewed) {
    startHubReconnect();
    http::RequestOptions repeat = request;
    repeat.extra[kTokenRetryKey] = true;
    repeat.headers.remove(QStringLiteral("Authorization"));
    try {
      co_return co_await client.fetch(std::move(repeat));
    } catch (const std::exception& error) {
      ProjectLogger::error(lcAuth(), QStringLiteral("Token yenileme sonrası retry başarısız: ") + errorText(error));
    }
    throw own;
  }

  // Another call that waited for the same renewal is ending (or has ended) the session.
  if (handlingUnauthorized_ || sessionEndsStarted_ != endsBefore) throw own;
  // The session this call belonged to has ended already: a second end would
  // rebuild the new registry and tear down the sign-in shown for it.
  if (Locator::resetGeneration() != resetsBefore) throw own;
  handlingUnauthorized_ = true;
  ++sessionEndsStarted_;
  recordClientDiagnostic(QStringLiteral("AuthInterceptor: 401 alındı, refresh başarısız, oturum sonlandırılıyor"),
                         ClientDiagnosticStage::refreshFailed, clock.steadyMs() - attemptStartedMs);
  try {
    co_await endSession(tillRequest);
  } catch (const std::exception& error) {
    ProjectLogger::error(lcAuth(), QStringLiteral("AuthInterceptor: oturum sonlandırılamadı: ") + errorText(error));
  }
  handlingUnauthorized_ = false;
  throw own;
}

void AuthInterceptor::startHubReconnect() {
  if (!hooks_.reconnectHubs) return;
  auto logged = [](std::function<QCoro::Task<void>()> reconnect) -> QCoro::Task<void> {
    try {
      co_await reconnect();
    } catch (const std::exception& error) {
      ProjectLogger::error(lcAuth(), QStringLiteral("Hub reconnect tetiklenemedi: ") + errorText(error));
    }
  };
  logged(hooks_.reconnectHubs);
}

QCoro::Task<void> AuthInterceptor::endSession(bool tillRequest) {
  if (sessionModes_->isSlave()) {
    if (hooks_.clearSlaveSession) co_await hooks_.clearSlaveSession();
    if (const auto screens = router()) screens->replaceAll({screens->routeOf(RouteRole::tillSignIn)});
    co_return;
  }

  ProjectLogger::info(lcAuth(), QStringLiteral("Session expired, calling logout in background..."));
  recordClientDiagnostic(QStringLiteral("AuthInterceptor: session expired, logoutApp tetiklendi"),
                         ClientDiagnosticStage::logoutApp);
  // The session ends here whatever the back-end answers.
  try {
    sendLogoutInBackground(Locator::instance().get<UserLogoutService>());
  } catch (const std::exception& error) {
    ProjectLogger::error(lcAuth(), QStringLiteral("Logout service call failed: ") + errorText(error));
  }

  if (tillRequest) {
    co_await tokens_->clearPosToken();
    if (const auto screens = router()) screens->replace(screens->routeOf(RouteRole::tillSignIn));
    ProjectLogger::info(lcAuth(), QStringLiteral("✅ POS token temizlendi, POS login sayfasına yönlendirildi"));
  } else {
    co_await tokens_->clearUserToken();
    if (const auto screens = router()) screens->replace(screens->routeOf(RouteRole::userSignIn));
    ProjectLogger::info(lcAuth(), QStringLiteral("✅ User token temizlendi, login sayfasına yönlendirildi"));
  }
  co_await Locator::reset();
  // The sign-in shown above was built on the registry the reset dropped (a
  // session signed in there would go to the old token cache): shown anew.
  if (const auto screens = router())
    screens->replace(screens->routeOf(tillRequest ? RouteRole::tillSignIn : RouteRole::userSignIn));
  ProjectLogger::info(lcAuth(), QStringLiteral("✅ Stateler temizlendi"));
}

}  // namespace oklavo
