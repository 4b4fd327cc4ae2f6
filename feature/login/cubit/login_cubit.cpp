/*
 * Runs one PIN sign-in from dropping the old user session to publishing the outcome.
 * loginWithPinCode brackets the attempt with the error reports and leaves the work to
 * performLogin, which clears the old rights, reads the device serial, sends the request and has
 * storeSession write the reply to the token cache before `loaded` goes out. Failures end as an
 * `error` state, except a 429, which ends as `rateLimited` and may start a timer that leads back
 * to `initial`. State is published by performLogin through a guarded pointer once it has awaited
 * something.
 */
#include "feature/login/cubit/login_cubit.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/cache/token_cache.h"
#include "core/permission/permission_cubit.h"
#include "core/permission/sales_point_module_cubit.h"
#include "core/utils/api_error_handler.h"
#include "core/utils/crash_reporter.h"
#include "core/utils/login_error_message.h"
#include "core/utils/method_channel.h"
#include "core/utils/project_logger.h"
#include "core/utils/rate_limit_message.h"
#include "core/service/login_serial_source.h"
#include "core/service/user_login_service.h"

namespace oklavo {

namespace {

// Both keys are present in the result, with JSON null for an absent value: clientState(200,
// std::nullopt) gives statusCode 200 and exceptionType null.
Json clientState(std::optional<int> statusCode, std::optional<http::FailureKind> kind) {
  Json state = Json::object();
  state["statusCode"] = jsonwrite::orNull(statusCode);
  state["exceptionType"] = kind ? Json(http::failureKindName(*kind).toStdString()) : Json(nullptr);
  return state;
}

// The result appears only as present or null, so the log line carries none of the user data. The
// three-argument arg() fills the places in one pass, so a "%3" inside a server message is left as
// it is. A 200 with a result and no messages reads "StatusCode=200, Messages=, Result=Not null".
QString describeReply(const ApiResult<UserData>& reply) {
  QStringList texts;
  if (reply.meta) {
    for (const ApiMessage& message : reply.meta->messages) texts << message.message.value_or(QString());
  }
  const QString status = reply.meta && reply.meta->statusCode ? QString::number(*reply.meta->statusCode)
                                                              : QStringLiteral("null");
  return QStringLiteral("Login Response: StatusCode=%1, Messages=%2, Result=%3")
      .arg(status, texts.join(QStringLiteral(", ")),
           reply.result ? QStringLiteral("Not null") : QStringLiteral("null"));
}

}  // namespace

QString LoginState::toString() const {
  switch (kind) {
    case Kind::initial:
      return QStringLiteral("LoginState.initial()");
    case Kind::loading:
      return QStringLiteral("LoginState.loading()");
    case Kind::loaded:
      return QStringLiteral("LoginState.loaded(userData: %1)").arg(userData ? userData->toString() : QString());
    case Kind::error:
      return QStringLiteral("LoginState.error(message: %1)").arg(message);
    case Kind::rateLimited:
      return QStringLiteral("LoginState.rateLimited(retryAfterSeconds: %1)")
          .arg(retryAfterSeconds ? QString::number(*retryAfterSeconds) : QStringLiteral("null"));
  }
  // Reached only with a value outside the enum, since every kind returns inside the switch.
  return {};
}

LoginCubit::LoginCubit(Dependencies dependencies, QObject* parent)
    : BaseCubit(LoginState::initial(), parent), deps_(std::move(dependencies)) {}

// Also what the rate-limit timer runs when the wait is over. Cancelling first keeps a wait still
// pending from publishing `initial` a second time, over a newer state.
void LoginCubit::reset() {
  rateLimitTimer_.cancel();
  emit(LoginState::initial());
}

QCoro::Task<void> LoginCubit::loginWithPinCode(QString pinCode, std::optional<SalesPointUser> selectedUser,
                                               QString userId) {
  // A copy, because end() runs after the await, when the cubit and its deps_ may already be gone.
  const SignInErrorReports reports = deps_.errorReports;
  Json context = Json::object();
  // The report context names the user and the client type; the PIN is not put into it.
  context["userId"] = userId.toStdString();
  context["clientType"] = clientTypeName(deps_.clientType).toStdString();
  reports.begin(QStringLiteral("login"), context);
  try {
    co_await performLogin(std::move(pinCode), std::move(selectedUser), std::move(userId));
  } catch (...) {
    // Pairs with begin() on the throwing path as well; the exception then goes on to whoever
    // awaits the task.
    reports.end();
    throw;
  }
  reports.end();
}

QCoro::Task<void> LoginCubit::performLogin(QString pinCode, std::optional<SalesPointUser> selectedUser,
                                           QString userId) {
  // The coroutine may outlive the cubit: it works on its own copy of the
  // services and publishes only while the cubit is still there.
  const Dependencies deps = deps_;
  QPointer<LoginCubit> self(this);
  const QString clientType = clientTypeName(deps.clientType);

  // A wait left over from an earlier 429 would otherwise fire during this attempt and replace
  // `loading` with `initial`. QCoro tasks start running at once, so `loading` is published before
  // the caller gets its task back.
  rateLimitTimer_.cancel();
  emit(LoginState::loading());

  try {
    // Done before the request, so that a failed attempt leaves no user signed in instead of the
    // previous user with their token and rights.
    co_await deps.tokenCache->clearUserToken();
    deps.permissions->clear();
    deps.salesPointModule->clear();
    ProjectLogger::info(lcLogin(), QStringLiteral("🧹 Eski user token temizlendi (yeni login öncesi)"));

    QString serial;
    // Only a PlatformException ends the attempt here, before anything is sent; other exceptions go
    // to the handlers at the end. The user sees a localized text, while the platform's own code
    // and message go to the log and the report.
    try {
      serial = co_await deps.deviceInfo->getLoginSerial();
    } catch (const PlatformException& error) {
      ProjectLogger::info(lcLogin(), QStringLiteral("Login: ❌ Cihaz bilgisi okunamadı: code=%1 message=%2")
                              .arg(error.code(), error.message()));
      const QString message = AppLocalizationsProvider::current().loginDeviceInfoUnavailable();
      deps.errorReports.recordFailure(message, error.code(), error.message(), std::nullopt, Json::object());
      if (self) self->emit(LoginState::error(message));
      co_return;
    }
    if (!serial.isEmpty()) {
      ProjectLogger::info(lcLogin(), QStringLiteral("📱 Device serial alındı: ") + serial);
    } else {
      // An empty serial does not stop the sign-in: the request goes out with the empty text.
      ProjectLogger::info(lcLogin(), QStringLiteral("⚠️ Device serial alınamadı (boş döndü)"));
    }
    ProjectLogger::info(lcLogin(), QStringLiteral("🔧 Client type: ") + clientType);
    ProjectLogger::info(lcLogin(), QStringLiteral("🔐 Login isteği gönderiliyor — clientType: %1, deviceSerial: %2")
                            .arg(clientType, serial.isEmpty() ? QStringLiteral("yok") : serial));

    // Built outside the co_await: g++ 12 destroys an aggregate temporary
    // argument of an awaited call twice.
    const UserLoginRequest request{userId, pinCode, clientType, serial, true};
    const ApiResult<UserData> reply = co_await deps.loginService->pinLogin(request);
    ProjectLogger::info(lcLogin(), describeReply(reply));

    // A successful reply without permissions is refused before storeSession runs, so no token has
    // to be taken back. The check relies on isSuccess() implying that `result` is set, as it is
    // dereferenced straight away.
    if (reply.isSuccess() && !reply.result->permissions) {
      ProjectLogger::info(lcLogin(), QStringLiteral("Login response permissions içermiyor"));
      deps.permissions->clear();
      deps.salesPointModule->clear();
      if (self) self->emit(LoginState::error(AppLocalizationsProvider::current().loginPermissionsMissing()));
      co_return;
    }
    // The call returned normally but the reply itself tells of a failure. Only its first message
    // is passed on, and there is no failure kind because nothing was thrown. With the cubit gone,
    // neither the report nor the state is made.
    if (!reply.isSuccess()) {
      std::optional<QString> serverMessage;
      if (reply.meta && !reply.meta->messages.empty()) serverMessage = reply.meta->messages.front().message;
      if (self) {
        self->emitFailure(reply.meta ? reply.meta->errorCode : std::nullopt, serverMessage,
                          reply.meta ? reply.meta->statusCode : std::nullopt, std::nullopt, std::nullopt);
      }
      co_return;
    }

    if (!co_await storeSession(reply, selectedUser, userId)) {
      // Reporting success would leave the next screen without a session.
      const QString message = AppLocalizationsProvider::current().loginErrorGeneric();
      // The 200 is fixed here and not read from the reply: the server accepted the sign-in and the
      // failure is a local one.
      deps.errorReports.recordFailure(message, std::nullopt, QStringLiteral("TokenStoreFailed"), std::nullopt,
                                      clientState(200, std::nullopt));
      if (self) self->emit(LoginState::error(message));
      co_return;
    }
    if (self) self->emit(LoginState::loaded(*reply.result));
  } catch (const http::HttpFailure& failure) {
    const HttpFailureDetails details = HttpFailureDetails::from(failure);
    if (!self) co_return;
    if (details.statusCode == 429) {
      self->emitRateLimited(failure, details);
    } else {
      self->emitFailure(details.errorCode, details.serverMessage, details.statusCode, details.correlationId,
                        failure.kind());
    }
  } catch (const JsonReadError& error) {
    // A reply of the wrong shape: the shared resolution with the sign-in's
    // own generic text, and the form stays usable.
    ProjectLogger::info(lcLogin(), QStringLiteral("Login: ❌ yanıt okunamadı: ") + QString::fromUtf8(error.what()));
    const QString message = ApiErrorHandler::handleError(
        error, [](const AppLocalizations& l10n) { return l10n.loginErrorGeneric(); });
    if (self) self->emit(LoginState::error(message));
  } catch (const std::exception& error) {
    // The exception's text goes to the log only; the user gets a fixed localized message.
    ProjectLogger::info(lcLogin(), QStringLiteral("Exception caught: ") + QString::fromUtf8(error.what()));
    const QString message = AppLocalizationsProvider::current().loginUnexpectedError();
    deps.errorReports.recordFailure(message, std::nullopt, ErrorMessageConfig::errorTypeName(error), std::nullopt,
                                    Json::object());
    if (self) self->emit(LoginState::error(message));
  }
}

// Expects `reply.result` to be set. The references stay valid across the awaits because
// performLogin keeps the arguments in its own frame while it waits. Only a failed write of the
// user token gives false, and what was written before it stays in place.
QCoro::Task<bool> LoginCubit::storeSession(const ApiResult<UserData>& reply,
                                           const std::optional<SalesPointUser>& selectedUser, const QString& userId) {
  const Dependencies deps = deps_;
  const UserData data = *reply.result;

  co_await deps.tokenCache->setLoginResponse(reply);
  // performLogin has already turned away replies without permissions, so from there the list is
  // present.
  deps.permissions->setPermissions(data.permissions ? std::optional<std::vector<QString>>(data.permissions->toVector())
                                                    : std::nullopt);
  deps.salesPointModule->setBusinessType(data.businessType);
  ProjectLogger::info(lcLogin(), QStringLiteral("💾 Login response cache'e kaydedildi"));

  const std::optional<QString> typeText =
      data.salesPointType ? std::optional<QString>(wireName(*data.salesPointType)) : std::nullopt;
  // Called even when the reply names no type, unlike the optional writes below. The value is then
  // read back so that the log shows what the cache really holds.
  co_await deps.tokenCache->setSalesPointTypeFromBackend(typeText);
  const std::optional<SalesPointType> stored = deps.tokenCache->salesPointType();
  ProjectLogger::info(lcLogin(), QStringLiteral("📌 salesPointType cache'e yazıldı: %1 -> tokenCache.salesPointType artık %2")
                          .arg(typeText.value_or(QStringLiteral("null")),
                               stored ? toString(*stored) : QStringLiteral("null")));

  if (data.posIntegrationType) co_await deps.tokenCache->setPosIntegrationType(*data.posIntegrationType);
  if (data.token) {
    if (!co_await deps.tokenCache->setUserToken(*data.token)) {
      ProjectLogger::error(lcLogin(), QStringLiteral("Login: ❌ user token kaydedilemedi"));
      co_return false;
    }
    ProjectLogger::info(lcLogin(), QStringLiteral("💾 User token cache'e kaydedildi"));
    if (data.expiresIn) {
      // `expiresIn` counts seconds from the moment the token was stored, by the injected clock:
      // 3600 at 10:00:00 gives 11:00:00. It is reached only after the token write succeeded.
      co_await deps.tokenCache->setTokenExpiresAt(clockOr(deps.clock).now().addSecs(*data.expiresIn));
      ProjectLogger::info(lcLogin(), QStringLiteral("💾 Token expiresAt cache'e kaydedildi"));
    }
  }
  if (data.refreshToken) {
    co_await deps.tokenCache->setRefreshToken(*data.refreshToken);
    ProjectLogger::info(lcLogin(), QStringLiteral("💾 Refresh token cache'e kaydedildi"));
  }

  std::optional<UserInfo> info;
  // The picked user wins over the user in the reply. With neither, `info` stays empty and the
  // cached user info is not written.
  if (selectedUser) {
    info = UserInfo{selectedUser->id, selectedUser->name, std::nullopt,
                    selectedUser->imageUrl ? std::optional<QString>(selectedUser->imageUrl->url) : std::nullopt};
  } else if (data.user) {
    info = UserInfo{data.user->id, data.user->name, std::nullopt, data.user->imageUrl};
  }
  // Calling an unset std::function throws std::bad_function_call, hence the test of seedIdentity.
  if (data.salesPoint && deps.seedIdentity) deps.seedIdentity(data.salesPoint->number, data.salesPoint->name);
  if (info) {
    co_await deps.tokenCache->setUserInfo(*info);
    ProjectLogger::info(lcLogin(), QStringLiteral("💾 User info cache kaydedildi: %1 (%2)")
                            .arg(info->name.value_or(QString()), info->id.value_or(QString())));
  }
  // Comes last, so an attempt whose token could not be stored does not set the crash reporter's
  // user.
  if (!userId.isEmpty()) co_await CrashReporter::setUserIdentifier(userId);
  co_return true;
}

// The text shown is resolved from the error code and failure kind alone. The server's message and
// the correlation id go only into the report.
void LoginCubit::emitFailure(const std::optional<QString>& errorCode, const std::optional<QString>& serverMessage,
                             std::optional<int> statusCode, const std::optional<QString>& correlationId,
                             std::optional<http::FailureKind> kind) {
  const QString message = LoginErrorMessage::resolve(errorCode, kind);
  ProjectLogger::info(lcLogin(), QStringLiteral("Login failed: code=%1 status=%2")
                          .arg(errorCode.value_or(QStringLiteral("null")),
                               statusCode ? QString::number(*statusCode) : QStringLiteral("null")));
  deps_.errorReports.recordFailure(message, errorCode, serverMessage, correlationId, clientState(statusCode, kind));
  emit(LoginState::error(message));
}

// A failure without a response has no headers to read a wait from. The message built here is for
// the report; the published state carries just the seconds. Without a usable time no timer starts,
// and `rateLimited` stays until reset() or the next attempt.
void LoginCubit::emitRateLimited(const http::HttpFailure& failure, const HttpFailureDetails& details) {
  std::optional<http::Headers> headers;
  if (failure.response()) headers = failure.response()->headers;
  const std::optional<qint64> seconds = RetryAfterParser::seconds(headers);
  const QString message = RateLimitMessage::primary(AppLocalizationsProvider::current(), seconds);
  deps_.errorReports.recordFailure(message, std::nullopt, details.serverMessage, details.correlationId,
                                   clientState(429, failure.kind()));
  emit(LoginState::rateLimited(seconds));
  if (seconds) {
    // Capped at the largest int: 30 seconds give 30000 ms, while 3000000 seconds would be
    // 3000000000 ms and become 2147483647, close to 25 days. The callback holds a plain `this`,
    // which is why onClose cancels the timer.
    const qint64 ms = std::min<qint64>(*seconds * 1000, std::numeric_limits<int>::max());
    rateLimitTimer_ = timersOr(deps_.timers).singleShot(ms, [this] { reset(); });
  }
}

}  // namespace oklavo
