#pragma once
// The user sign-in: sends the PIN of the picked user, stores the session that
// comes back and publishes the outcome. A 429 publishes `rateLimited`, which
// lifts itself after the server's Retry-After time.

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "core/config/client_type.h"
#include "core/model/api_result.h"
#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"
#include "feature/login/cubit/login_state.h"
#include "feature/login/model/sales_point_user.h"
#include "feature/point_of_sale_login/public/sign_in_error_reports.h"

namespace oklavo {

class LoginSerialSource;
class PermissionCubit;
class SalesPointModuleCubit;
class TokenCache;
class UserLoginService;

class LoginCubit : public BaseCubit<LoginState> {
 public:
  struct Dependencies {
    std::shared_ptr<UserLoginService> loginService;
    std::shared_ptr<TokenCache> tokenCache;
    std::shared_ptr<LoginSerialSource> deviceInfo;
    std::shared_ptr<PermissionCubit> permissions;
    std::shared_ptr<SalesPointModuleCubit> salesPointModule;
    // Publishes the sales point of a successful sign-in (number, name) as the
    // app-wide sales-point identity; unset does nothing.
    std::function<void(const QString& number, const QString& name)> seedIdentity;
    ClientType clientType = ClientType::ExternalDevice;
    SignInErrorReports errorReports;
    // The time a token's expiry counts from and the rate-limit wait runs on;
    // the system ones when unset.
    Clock* clock = nullptr;
    TimerSource* timers = nullptr;
  };

  explicit LoginCubit(Dependencies dependencies, QObject* parent = nullptr);

  QString cubitName() const override { return QStringLiteral("LoginCubit"); }

  // `pinCode` is the trimmed PIN, `selectedUser` the picked user (its id,
  // name and image become the stored user info) and `userId` its id. Clears
  // the previous user session first; the till token is never touched.
  // Completes when the attempt has ended and never throws.
  QCoro::Task<void> loginWithPinCode(QString pinCode, std::optional<SalesPointUser> selectedUser, QString userId);
  // Cancels the rate-limit timer and publishes `initial`.
  void reset();
  bool rateLimitTimerActive() const { return rateLimitTimer_.isActive(); }

 protected:
  void onClose() override { rateLimitTimer_.cancel(); }

 private:
  QCoro::Task<void> performLogin(QString pinCode, std::optional<SalesPointUser> selectedUser, QString userId);
  // False when the user token could not be stored.
  QCoro::Task<bool> storeSession(const ApiResult<UserData>& reply, const std::optional<SalesPointUser>& selectedUser,
                                 const QString& userId);
  void emitFailure(const std::optional<QString>& errorCode, const std::optional<QString>& serverMessage,
                   std::optional<int> statusCode, const std::optional<QString>& correlationId,
                   std::optional<http::FailureKind> kind);
  void emitRateLimited(const http::HttpFailure& failure, const HttpFailureDetails& details);

  Dependencies deps_;
  TimerHandle rateLimitTimer_;
};

}  // namespace oklavo
