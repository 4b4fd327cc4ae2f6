/*
 * Decides whether the stored user JWT can still be used, renews it and ends the local session when
 * it cannot be kept. A check runs from ensureFreshToken through refresh to the session mode
 * controller, which gets renewOwnSession as a callback; storeRenewal then writes the reply to the
 * token cache and the permission and module holders. inFlight_ lets concurrent callers share one
 * renewal, and logoutTriggered_ lets the logout run once. The operations that suspend hold a
 * shared pointer to the service or run under a caller that does, because the logout resets the
 * registry.
 */
#include "core/service/token_refresh_service.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringDecoder>
#include <QStringList>
#include <chrono>
#include <nlohmann/json.hpp>

#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/diagnostics/client_diagnostic_logger.h"
#include "core/enum/http_status_code.h"
#include "core/http/http_types.h"
#include "core/permission/permission_cubit.h"
#include "core/permission/sales_point_module_cubit.h"
#include "core/router/app_router.h"
#include "core/router/router_on_screen.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/utils/crash_reporter.h"
#include "core/utils/json_limits.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "core/model/user_data.h"
#include "core/model/user_login_request.h"
#include "core/service/user_login_service.h"
#include "core/service/user_logout_service.h"

namespace oklavo {

namespace {

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

// A renewal that failed for another reason than a refused refresh token: the
// session is kept; the failure is logged, reported and noted for the back-end.
void reportRenewalFailure(const QString& reason, const std::exception& error) {
  ProjectLogger::error(lcAuth(), QStringLiteral("TokenRefreshService: yenileme başarısız: ") + errorText(error));
  unawaited(CrashReporter::log(reason));
  CrashReporter::recordError(errorText(error), std::nullopt);
  recordClientDiagnostic(reason, ClientDiagnosticStage::refreshFailed);
}

// The environment set at run time wins; the build's own type is the fallback until one is set.
ClientType currentClientType() {
  return AppEnvironment::isSet() ? AppEnvironment::current().clientType() : buildClientType();
}

}  // namespace

QString jwtValidityName(JwtValidity validity) {
  switch (validity) {
    case JwtValidity::valid:
      return QStringLiteral("valid");
    case JwtValidity::expired:
      return QStringLiteral("expired");
    case JwtValidity::malformed:
      return QStringLiteral("malformed");
  }
  // Reached only by a value outside the enum, which gives a null string; without a default label
  // the compiler can warn about an enumerator the switch lacks.
  return {};
}

QString toString(JwtValidity validity) { return QStringLiteral("JwtValidity.") + jwtValidityName(validity); }

// A clock passed in is kept by reference, so it must outlive the service and its running
// operations.
TokenRefreshService::TokenRefreshService(std::shared_ptr<TokenCache> tokens,
                                         std::shared_ptr<SessionModeController> sessionModes, RouterProvider router,
                                         Clock* clock)
    : tokens_(std::move(tokens)), sessionModes_(std::move(sessionModes)), clock_(clockOr(clock)), router_(std::move(router)) {
  if (!router_) router_ = &routerOnScreen;
}

std::shared_ptr<AppRouter> TokenRefreshService::router() const { return router_ ? router_() : nullptr; }

// ------------------------------------------------------------------ the token

std::optional<Json> TokenRefreshService::decodePayload(const QString& token) {
  const QStringList parts = token.split(QLatin1Char('.'));
  if (parts.size() != 3) return std::nullopt;
  // JWT parts carry no base64 padding, so the loop below restores it: 22 characters get two '=',
  // 24 get none.
  QByteArray encoded = parts[1].toLatin1();
  // toLatin1 may drop or replace characters it cannot represent. A dropped one shows up here as a
  // different length; a '?' put in its place is refused by the strict decoding below.
  if (parts[1].size() != encoded.size()) return std::nullopt;
  while (encoded.size() % 4 != 0) encoded.append('=');
  // Without the abort flag Qt skips invalid characters, and a damaged payload would decode to
  // other bytes instead of failing.
  const auto decoded = QByteArray::fromBase64Encoding(
      encoded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  // Stateless makes a sequence cut off at the end an error; otherwise the decoder would wait for
  // more input and report none.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(*decoded);
  if (utf8.hasError()) return std::nullopt;
  std::optional<Json> payload = parseJsonLimited<Json>(text.toStdString());
  // Arrays, numbers and texts are valid JSON too, but the callers look claims up by name and need
  // an object.
  if (!payload || !payload->is_object()) return std::nullopt;
  return payload;
}

JwtValidity TokenRefreshService::classify(const QString& token, const Clock& clock) {
  const std::optional<Json> payload = decodePayload(token);
  if (!payload) return JwtValidity::malformed;
  const auto exp = payload->find("exp");
  // A fractional or quoted "exp" counts as malformed too, not as expired.
  if (exp == payload->end() || !exp->is_number_integer()) return JwtValidity::malformed;
  const qint64 expiresAt = exp->get<qint64>();
  const qint64 now = clock.now().toSecsSinceEpoch();
  // With now at 1000 and the margin of 15, an "exp" of 1016 is valid and 1015 is already expired.
  return expiresAt > now + kExpiryMarginSeconds ? JwtValidity::valid : JwtValidity::expired;
}

bool TokenRefreshService::matchesClientType(const QString& token, ClientType clientType) {
  const std::optional<Json> payload = decodePayload(token);
  if (!payload) return false;
  auto claim = payload->find("client-type");
  // Only a missing or null "client-type" leads to the second name. A number there is kept, and the
  // next check lets it match.
  if (claim == payload->end() || claim->is_null()) claim = payload->find("clientType");
  if (claim == payload->end() || !claim->is_string()) return true;
  const QString value = QString::fromStdString(claim->get<std::string>());
  return value.isEmpty() || value == clientTypeName(clientType);
}

// No stored token counts as a match, so a missing token leads to a renewal and not to a logout. A
// stored token whose payload cannot be decoded counts as a mismatch, and both callers then end the
// session.
bool TokenRefreshService::storedTokenMatchesClientType() const {
  const std::optional<QString> token = tokens_->userToken();
  return !token || matchesClientType(*token, currentClientType());
}

// ------------------------------------------------------------------ freshness

QCoro::Task<bool> TokenRefreshService::ensureFreshToken() {
  if (sessionModes_->isSlave()) co_return true;
  const auto self = shared_from_this();
  // Checked before the expiry: a token of another client type ends the session even while it is
  // still valid.
  if (!storedTokenMatchesClientType()) {
    ProjectLogger::error(lcAuth(), 
        QStringLiteral("TokenRefreshService: token clientType mevcut build ile uyumsuz, oturum yenilenmeyecek"));
    recordClientDiagnostic(QStringLiteral("ensureFreshToken: clientType mismatch, forcing logout"),
                           ClientDiagnosticStage::clientTypeMismatch);
    co_await handleUnauthorized();
    co_return false;
  }
  const std::optional<QString> token = tokens_->userToken();
  std::optional<JwtValidity> validity;
  if (token) {
    validity = classify(*token, clock_);
    if (*validity == JwtValidity::valid) co_return true;
    const std::optional<QDateTime> expiresAt = tokens_->tokenExpiresAt();
    // The stored expiry can overrule the token's own claim, and no margin applies to it. With
    // "exp" 10 seconds ahead and a stored expiry 10 minutes ahead, the token is expired by
    // classify but still used without a renewal.
    if (expiresAt && *expiresAt > clock_.now()) co_return true;
  }
  ProjectLogger::info(lcAuth(), QStringLiteral("TokenRefreshService: token ") +
                      (validity ? jwtValidityName(*validity) : QStringLiteral("yok")) +
                      QStringLiteral(", yenileme deneniyor"));
  co_return co_await refresh();
}

// ------------------------------------------------------------------ renewal

QCoro::Task<bool> TokenRefreshService::refresh(std::optional<RequestRoute> route) {
  const auto self = shared_from_this();
  // Nothing suspends between this check and the setting of inFlight_, so calls interleaved on one
  // event loop cannot both start a renewal. The outcome is copied to a local because inFlight_ is
  // already empty when a waiter resumes.
  if (inFlight_) {
    const Outcome outcome = co_await inFlight_->task();
    if (outcome.error) std::rethrow_exception(outcome.error);
    co_return outcome.renewed;
  }
  Completer<Outcome> pending;
  inFlight_ = pending;
  Outcome outcome;
  try {
    outcome.renewed = co_await renewForMode(route);
  } catch (...) {
    // Kept instead of passed on at once: leaving here would skip the reset below, and every later
    // call would wait for a renewal that never completes.
    outcome.error = std::current_exception();
  }
  // Cleared before the waiters are woken, so one that calls refresh again starts a new renewal
  // instead of joining the finished one. The local `pending` can still complete them.
  inFlight_.reset();
  pending.complete(outcome);
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return outcome.renewed;
}

QCoro::Task<bool> TokenRefreshService::renewForMode(std::optional<RequestRoute> route) {
  const RequestRoute chosen = route.value_or(sessionModes_->initialRoute());
  // A named callback: g++ 12 may destroy a closure temporary of a co_await
  // expression twice.
  SessionModeController::OwnRenewal own = [self = shared_from_this()] { return self->renewOwnSession(); };
  const bool renewed = co_await sessionModes_->renew(chosen, own);
  co_return renewed;
}

QCoro::Task<bool> TokenRefreshService::renewOwnSession() {
  const auto self = shared_from_this();
  // Repeated here because refresh can be called without ensureFreshToken; a mismatch must stop the
  // renewal before the refresh token is sent.
  if (!storedTokenMatchesClientType()) {
    ProjectLogger::error(lcAuth(), QStringLiteral(
        "TokenRefreshService: refresh öncesi token clientType mevcut build ile uyumsuz, oturum sonlandırılıyor"));
    recordClientDiagnostic(QStringLiteral("renewOwnSession: clientType mismatch, forcing logout"),
                           ClientDiagnosticStage::clientTypeMismatch);
    co_await handleUnauthorized();
    co_return false;
  }
  const std::optional<QString> refreshToken = tokens_->refreshToken();
  // Without a refresh token the renewal only fails; the session is left as it is and no logout
  // follows.
  if (!refreshToken || refreshToken->isEmpty()) {
    ProjectLogger::info(lcAuth(), QStringLiteral("TokenRefreshService: refresh token yok, yenileme yapılamıyor"));
    recordClientDiagnostic(QStringLiteral("renewOwnSession: refresh token yok, yenileme yapılamadı"),
                           ClientDiagnosticStage::tokenExpired);
    co_return false;
  }

  std::optional<UserData> result;
  // Carries the 401 out of the handler, since C++ allows no co_await inside a catch block and the
  // logout has to be awaited.
  std::optional<QString> unauthorized;
  try {
    auto service = Locator::instance().get<UserLoginService>();
    // A named request: g++ 12 may destroy a braced temporary of a co_await
    // expression twice (here a second release of the refresh token's text).
    RefreshLoginRequest request{*refreshToken};
    result = (co_await service->pinRefreshLogin(std::move(request))).result;
  } catch (const http::HttpFailure& failure) {
    // Only a 401 means the refresh token was refused. A 500 or a lost connection returns false
    // with the stored tokens untouched, so a later call can try again.
    if (statusCodeOf(failure.statusCode()) == HttpStatusCode::Unauthorized) {
      unauthorized = errorText(failure);
    } else {
      reportRenewalFailure(QStringLiteral("renewOwnSession: pinRefreshLogin başarısız"), failure);
      co_return false;
    }
  } catch (const std::exception& error) {
    reportRenewalFailure(QStringLiteral("renewOwnSession: beklenmeyen hata"), error);
    co_return false;
  }
  if (unauthorized) {
    const QString reason = QStringLiteral("renewOwnSession: pinRefreshLogin 401 döndü, oturum sonlandırılıyor");
    ProjectLogger::info(lcAuth(), QStringLiteral("TokenRefreshService: refresh token 401 döndü, oturum sonlandırılıyor"));
    unawaited(CrashReporter::log(reason));
    CrashReporter::recordError(*unauthorized, std::nullopt);
    recordClientDiagnostic(reason, ClientDiagnosticStage::refreshFailed);
    co_await handleUnauthorized();
    co_return false;
  }

  // Refusals such as 403 come back as a reply and not as an exception; without a token they end
  // here, and the session is kept.
  if (!result || !result->token || result->token->isEmpty()) {
    ProjectLogger::error(lcAuth(), QStringLiteral("TokenRefreshService: yanıt token içermiyor"));
    co_return false;
  }
  co_return co_await storeRenewal(*result->token, *result);
}

QCoro::Task<bool> TokenRefreshService::storeRenewal(const QString& token, const UserData& result) {
  // Own copies, because both parameters are references and the caller's objects need not outlive
  // the suspensions below.
  const UserData renewed = result;
  const QString newToken = token;
  co_await tokens_->setUserToken(newToken);
  // A reply without a refresh token leaves the stored one in place for the next renewal.
  if (renewed.refreshToken && !renewed.refreshToken->isEmpty()) co_await tokens_->setRefreshToken(*renewed.refreshToken);
  // Counted from this service's clock: 3600 received at 12:00 stores 13:00. Without the field the
  // earlier stored expiry stays.
  if (renewed.expiresIn) {
    co_await tokens_->setTokenExpiresAt(clock_.now().addSecs(*renewed.expiresIn));
  }
  auto& locator = Locator::instance();
  // Absent permissions leave both the cached list and the holder unchanged, whereas the business
  // type below is written without such a check.
  if (renewed.permissions) {
    const std::vector<QString> keys = renewed.permissions->toVector();
    co_await tokens_->updateLoginResponsePermissions(keys);
    if (locator.isRegistered<PermissionCubit>()) locator.get<PermissionCubit>()->setPermissions(keys);
  }
  co_await tokens_->updateLoginResponseBusinessType(renewed.businessType);
  if (locator.isRegistered<SalesPointModuleCubit>())
    locator.get<SalesPointModuleCubit>()->setBusinessType(renewed.businessType);
  ProjectLogger::info(lcAuth(), QStringLiteral("TokenRefreshService: token yenilendi"));
  co_return true;
}

// ------------------------------------------------------------------ logout

QCoro::Task<void> TokenRefreshService::handleUnauthorized() {
  // The flag is set before the first co_await, so calls that arrive during the logout return at
  // once without waiting for it. It is never set back.
  if (sessionModes_->isSlave() || logoutTriggered_) co_return;
  const auto self = shared_from_this();
  logoutTriggered_ = true;
  recordClientDiagnostic(QStringLiteral("handleUnauthorized: local logout tetiklendi"),
                         ClientDiagnosticStage::silentLogout);
  try {
    // Started while the user token is still stored, since requests are authorised from the cache.
    // A failed lookup is logged and the local logout goes on.
    sendLogoutInBackground(Locator::instance().get<UserLogoutService>());
  } catch (const std::exception& error) {
    ProjectLogger::diagnostic(lcAuth(), QStringLiteral("TokenRefresh.logoutApp failed errorType=") +
                              demangledTypeName(typeid(error)));
  }
  co_await tokens_->clearUserToken();
  // A failure here is only logged, so the navigation and the registry reset below still run.
  try {
    auto& locator = Locator::instance();
    locator.get<PermissionCubit>()->clear();
    locator.get<SalesPointModuleCubit>()->clear();
  } catch (const std::exception& error) {
    ProjectLogger::diagnostic(lcAuth(), QStringLiteral("TokenRefresh.clearState failed errorType=") +
                              demangledTypeName(typeid(error)));
  }
  // Replacing the whole stack takes the signed-in screens away before the registry is dropped.
  // Without a router on screen this step is skipped.
  if (const std::shared_ptr<AppRouter> screens = router()) screens->replaceAll({screens->routeOf(RouteRole::userSignIn)});
  co_await Locator::reset();
  // The sign-in shown above was built on the registry the reset dropped: a
  // session signed in there would go to the old token cache, and the next
  // start would not find it. It is shown anew, on the new registry.
  if (const std::shared_ptr<AppRouter> screens = router()) screens->replaceAll({screens->routeOf(RouteRole::userSignIn)});
}

}  // namespace oklavo
