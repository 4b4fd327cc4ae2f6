/*
 * Carries a till sign-in from the form's two texts to a published success or error. The public
 * call brackets a private coroutine with the error reports' begin and end; the coroutine asks the
 * repository, stores the token and types, and then announces success. Refused replies, HTTP
 * failures and local errors meet in one function that updates the reports before it publishes the
 * message. Shared services are copied into the coroutine frames, since a wait can outlast the
 * cubit.
 */
#include "feature/point_of_sale_login/cubit/point_of_sale_login_cubit.h"

#include <QPointer>
#include <nlohmann/json.hpp>

#include "core/cache/token_cache.h"
#include "core/config/error_message_config.h"
#include "core/utils/login_error_message.h"
#include "core/utils/project_logger.h"
#include "feature/point_of_sale_login/repository/point_of_sale_repository.h"
#include "l10n/app_localizations.h"

namespace oklavo {

namespace {
// Numbers the states as they are built, starting at 1, and equality compares nothing else. Two
// errors with the same text may get 7 and 8 and so differ, while a copy keeps its number and
// equals its original.
quint64 nextSerial() {
  static quint64 serial = 0;
  return ++serial;
}
}  // namespace

PointOfSaleLoginState::PointOfSaleLoginState(Kind k) : kind(k), serial_(nextSerial()) {}

PointOfSaleLoginState PointOfSaleLoginState::success(PointOfSaleLoginResponse response) {
  PointOfSaleLoginState state(Kind::success);
  state.response = std::move(response);
  return state;
}

PointOfSaleLoginState PointOfSaleLoginState::error(QString message) {
  PointOfSaleLoginState state(Kind::error);
  state.message = std::move(message);
  return state;
}

PointOfSaleLoginCubit::PointOfSaleLoginCubit(std::shared_ptr<PointOfSaleRepository> repository,
                                             std::shared_ptr<TokenCache> tokenCache, SignInErrorReports errorReports,
                                             QObject* parent)
    : BaseCubit(PointOfSaleLoginState::initial(), parent),
      repository_(std::move(repository)),
      tokenCache_(std::move(tokenCache)),
      errorReports_(std::move(errorReports)) {}

QCoro::Task<void> PointOfSaleLoginCubit::loginWithPinCode(QString pinCode, QString salesPointId) {
  // Kept in the coroutine frame because end() runs after the wait, when the members may be gone.
  const SignInErrorReports reports = errorReports_;
  Json context = Json::object();
  context["salesPointId"] = salesPointId.toStdString();
  reports.begin(QStringLiteral("posLogin"), context);
  // Handed over before the outcome is known, and before the move below empties the string.
  // emitError() calls forget() for one particular error code.
  reports.remember(salesPointId);
  try {
    co_await attempt(std::move(pinCode), std::move(salesPointId));
  } catch (...) {
    // Swallowed here so that end() still follows begin() and the caller sees no exception.
    ProjectLogger::error(lcTillLogin(), QStringLiteral("PosLogin: ❌ beklenmeyen hata"));
  }
  reports.end();
}

QCoro::Task<void> PointOfSaleLoginCubit::attempt(QString pinCode, QString salesPointId) {
  // The coroutine may outlive the cubit: it keeps its own references and
  // publishes only while the cubit is there.
  QPointer<PointOfSaleLoginCubit> self(this);
  const auto repository = repository_;
  const auto tokens = tokenCache_;
  const SignInErrorReports reports = errorReports_;

  emit(PointOfSaleLoginState::loading());
  try {
    const PointOfSaleLoginResponse reply = co_await repository->loginWithPinCode(pinCode, salesPointId);
    if (reply.isSignedIn()) {
      // isSignedIn() has established that the result and its token exist, so this branch may
      // dereference them. Storing goes on even when the cubit is gone; just the publishing is
      // skipped.
      if (!co_await tokens->setPosToken(*reply.result->token)) {
        // Reporting success here would leave the till without a token on the next screen.
        if (self) {
          // Status 200 with a separate exception type tells the report that the server accepted
          // the sign-in and the local store failed.
          self->emitError(AppLocalizationsProvider::current().loginErrorGeneric(), std::nullopt, std::nullopt,
                          std::nullopt, 200, QStringLiteral("TokenStoreFailed"));
        }
        co_return;
      }
      co_await tokens->setSalesPointTypeFromBackend(reply.result->salesPointType);
      if (reply.result->posIntegrationType) {
        // The type was read in its text form, so a number 2 in the reply is passed on as the JSON
        // text "2".
        co_await tokens->setPosIntegrationTypeFromBackend(Json(reply.result->posIntegrationType->toStdString()));
      }
      reports.registerSalesPoint(salesPointId);
      ProjectLogger::info(lcTillLogin(), QStringLiteral("PosLogin: ✅ satış noktası girişi başarılı"));
      // Comes after the stores, so whoever reacts to success finds the token and types already
      // written.
      if (self) self->emit(PointOfSaleLoginState::success(reply));
      co_return;
    }
    // A reply with status 200 but no token also ends here, possibly without an error code.
    const std::optional<QString> errorCode = reply.meta ? reply.meta->errorCode : std::nullopt;
    const std::optional<int> statusCode = reply.meta ? reply.meta->statusCode : std::nullopt;
    std::optional<QString> serverMessage;
    if (reply.meta && reply.meta->messages && !reply.meta->messages->empty()) {
      serverMessage = reply.meta->messages->front().message;
    }
    if (self) {
      // The user gets the resolved text; the server's first message goes to the report alone.
      self->emitError(LoginErrorMessage::resolveSalesPointPin(errorCode, statusCode), serverMessage, errorCode,
                      std::nullopt, statusCode, std::nullopt);
    }
  } catch (const http::HttpFailure& failure) {
    const HttpFailureDetails details = HttpFailureDetails::from(failure);
    const QString message = LoginErrorMessage::resolveSalesPointPin(details.errorCode, details.statusCode, failure.kind());
    if (self) {
      self->emitError(message, details.serverMessage, details.errorCode, details.correlationId, details.statusCode,
                      http::failureKindName(failure.kind()));
    }
  } catch (const std::exception& error) {
    // The type name is what gets logged and reported; the exception's what() text goes to neither.
    const QString type = ErrorMessageConfig::errorTypeName(error);
    ProjectLogger::info(lcTillLogin(), QStringLiteral("PosLogin: ❌ ") + type);
    if (self) {
      self->emitError(AppLocalizationsProvider::current().loginErrorGeneric(), type, std::nullopt, std::nullopt,
                      std::nullopt, type);
    }
  }
}

void PointOfSaleLoginCubit::emitError(const QString& message, const std::optional<QString>& serverMessage,
                                      const std::optional<QString>& errorCode,
                                      const std::optional<QString>& correlationId, std::optional<int> statusCode,
                                      const std::optional<QString>& exceptionType) {
  // A substring test, so the code also matches with more text around it, as in
  // "Api.Error.SalesPointNotFound". After other failures the remembered number is kept.
  if (errorCode && errorCode->contains(QLatin1String("Error.SalesPointNotFound"))) errorReports_.forget();
  errorReports_.unregisterSalesPoint();
  Json state = Json::object();
  state["statusCode"] = jsonwrite::orNull(statusCode);
  state["exceptionType"] = jsonwrite::orNull(exceptionType);
  errorReports_.recordFailure(message, errorCode, serverMessage, correlationId, state);
  // Published last, so the failure is already recorded when listeners react.
  emit(PointOfSaleLoginState::error(message));
}

}  // namespace oklavo
