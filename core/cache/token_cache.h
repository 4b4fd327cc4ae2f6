#pragma once
// The session as the till keeps it between runs: the till's token, the user's
// token, refresh token and expiry, the stored sign-in reply, the signed-in
// user and two values the back-end decides per sales point (the sales-point
// type and the POS integration type).
//
// The three tokens ("user_token", "pos_token", "refresh_token") are secrets
// and live in the secure storage; every other value lives in the settings
// store. The stored sign-in reply keeps its "token" and "refreshToken" keys,
// always null: the tokens themselves are only kept under their own keys.
//
// Start-up: `init` must have finished before the getters answer anything; it
// initialises the settings store, loads the secure storage and moves tokens
// that an older run left in the settings store into the secure storage.
// Getters are synchronous and never throw; setters and clears are
// asynchronous, wait for `init` and answer the stores' success flag.

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/cache/secure_storage.h"
#include "core/enum/pos_integration_type.h"
#include "core/enum/sales_point_type.h"
#include "core/model/api_result.h"
#include "core/service/cache_service.h"
#include "core/model/user_data.h"
#include "core/model/user_info.h"

namespace oklavo {

// The error-report steps that a till sign-out runs before the till token is
// removed. Unset members do nothing.
struct ErrorReportSessionHooks {
  // Removes the "salesPoint" state provider of the error-report recorder.
  std::function<void()> unregisterSalesPointStateProvider;
  // Forgets the sales point remembered for anonymous error reports.
  std::function<void()> forgetSalesPoint;
};

class TokenCache {
 public:
  static inline const QString kUserToken = QStringLiteral("user_token");
  static inline const QString kPosToken = QStringLiteral("pos_token");
  static inline const QString kRefreshToken = QStringLiteral("refresh_token");
  static inline const QString kTokenExpiresAt = QStringLiteral("token_expires_at");
  static inline const QString kUserInfo = QStringLiteral("user_info");
  static inline const QString kLoginResponse = QStringLiteral("login_response");
  static inline const QString kSalesPointType = QStringLiteral("sales_point_type");
  static inline const QString kPosIntegrationType = QStringLiteral("pos_integration_type");

  // The keys kept in the secure storage.
  static QStringList secretKeys();
  // The secure storage of the running application: the operating system's
  // credential store when one is running, else an owner-only file. One
  // instance per process, created on first use and kept across registry
  // resets, so the credential store is probed and read once per run.
  static std::shared_ptr<SecureStorage> platformSecureStorage();

  TokenCache(std::shared_ptr<CacheService> cache, std::shared_ptr<SecureStorage> secrets,
             ErrorReportSessionHooks hooks = {});

  // Initialises the settings store (rethrowing its failure, as
  // `CacheService::init` does), loads the secure storage and moves leftover
  // tokens out of the settings store. Idempotent; every start-up and every
  // registry reset awaits it after `CacheService::init`. When the secure
  // storage cannot be loaded, the tokens of an older run stay readable from
  // the settings store and new tokens cannot be stored (setters answer false).
  QCoro::Task<void> init();

  std::optional<QString> userToken() const;
  std::optional<QString> posToken() const;
  std::optional<QString> refreshToken() const;
  // "Bearer <token>"; none only when no token is stored.
  std::optional<QString> userAuthorizationHeader() const;
  std::optional<QString> posAuthorizationHeader() const;
  // A non-empty token is stored.
  bool isUserAuthenticated() const;
  bool isPosAuthenticated() const;
  // The stored expiry in local time.
  std::optional<QDateTime> tokenExpiresAt() const;
  // None when absent or unreadable.
  std::optional<UserInfo> userInfo() const;

  QCoro::Task<bool> setUserToken(QString token);
  QCoro::Task<bool> setPosToken(QString token);
  QCoro::Task<bool> setRefreshToken(QString token);
  // Stored as whole milliseconds since 1970-01-01 UTC; a fraction of a
  // millisecond is dropped toward the earlier instant.
  QCoro::Task<bool> setTokenExpiresAt(std::chrono::system_clock::time_point expiresAt);
  QCoro::Task<bool> setTokenExpiresAt(const QDateTime& expiresAt);
  QCoro::Task<bool> setUserInfo(UserInfo info);

  // {"meta": <PascalCase meta or null>, "result": null | {"token": null,
  // "refreshToken": null, "salesPointType", "expiresIn", "permissions" (only
  // with a list), "businessType" (only with one)}}. The user, the sales point
  // and the POS integration type are not written. False on any failure.
  QCoro::Task<bool> setLoginResponse(ApiResult<UserData> response);
  // None when absent or unreadable; never throws.
  std::optional<ApiResult<UserData>> getLoginResponse() const;
  // Replace one field of the stored reply (none is taken as given). False,
  // writing nothing, when no reply with a result is stored.
  QCoro::Task<bool> updateLoginResponsePermissions(std::optional<std::vector<QString>> permissions);
  QCoro::Task<bool> updateLoginResponseBusinessType(std::optional<BusinessType> businessType);

  // None when nothing is stored; a stored text other than a member name is
  // standalone.
  std::optional<SalesPointType> salesPointType() const;
  std::optional<LoginSalesPointType> salesPointTypeFromLoginResponse() const;
  // The stored type, else the stored reply's ("Connected" is compact), else
  // standalone.
  SalesPointType salesPointTypeResolved() const;
  // True only when the sales point is known to be standalone.
  bool isExplicitStandalone() const;
  QCoro::Task<bool> setSalesPointType(SalesPointType type);
  // None removes the key; "connected" in any case stores compact, anything
  // else standalone.
  QCoro::Task<bool> setSalesPointTypeFromBackend(std::optional<QString> text);
  QCoro::Task<bool> clearSalesPointType();

  // Tesvo when nothing is stored.
  PosIntegrationType posIntegrationTypeResolved() const;
  QCoro::Task<bool> setPosIntegrationType(PosIntegrationType type);
  QCoro::Task<bool> setPosIntegrationTypeFromBackend(Json value);

  // The user session: "user_info", "login_response", "refresh_token",
  // "token_expires_at" and "sales_point_type" together, then "user_token".
  QCoro::Task<bool> clearUserToken();
  // The same six keys, all together.
  QCoro::Task<bool> clearUserTokensExceptPos();
  // The error-report hooks, then "pos_integration_type", then "pos_token";
  // answers the flag of the "pos_token" removal.
  QCoro::Task<bool> clearPosToken();
  // The error-report hooks, then all eight keys together.
  QCoro::Task<bool> clearAllTokens();

 private:
  struct Stores {
    std::shared_ptr<CacheService> cache;
    std::shared_ptr<SecureStorage> secrets;
  };

  std::optional<QString> storedToken(const QString& key) const;
  void runErrorReportHooks() const;

  // The coroutines take the stores by value: a registry reset may drop this
  // object while one of them is suspended.
  static QCoro::Task<void> initStores(Stores stores);
  static QCoro::Task<bool> writeToken(Stores stores, QString key, QString value);
  static QCoro::Task<bool> removeKey(Stores stores, QString key);
  static QCoro::Task<bool> removeAll(Stores stores, QStringList keys);
  static QCoro::Task<bool> clearUserSession(Stores stores);
  static QCoro::Task<bool> clearPos(Stores stores);
  static QCoro::Task<bool> rewriteLoginResponse(Stores stores, std::optional<ApiResult<UserData>> stored,
                                                std::function<void(UserData&)> change);

  Stores stores_;
  ErrorReportSessionHooks hooks_;
};

}  // namespace oklavo
