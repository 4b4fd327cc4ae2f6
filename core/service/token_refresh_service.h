#pragma once
// Keeps the signed-in user's token fresh: tells whether the stored JWT is
// still good, renews it (one renewal at a time, shared by everybody who asks
// meanwhile) and performs the forced local logout when the session cannot be
// kept.
//
// How a renewal is carried out depends on the session mode: in this till's
// own mode the direct route renews with the stored refresh token
// (`renewOwnSession`); on a linked till the slave side renews its own
// session, and this service then neither checks freshness nor logs out.
//
// Navigation goes through the router that is on screen (`routerOnScreen`
// by default), asked at the moment of navigating, so a registry reset that
// rebuilt this service does not leave it with a router nobody shows.

#include <QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/config/client_type.h"
#include "core/model/json_read.h"
#include "core/session_mode/request_route.h"
#include "core/utils/completer.h"

#include "core/utils/clock.h"

namespace oklavo {

class AppRouter;
class SessionModeController;
class TokenCache;
struct UserData;

enum class JwtValidity { valid, expired, malformed };

// "JwtValidity.valid", ...
QString toString(JwtValidity validity);
// "valid", "expired", "malformed".
QString jwtValidityName(JwtValidity validity);

class TokenRefreshService : public std::enable_shared_from_this<TokenRefreshService> {
 public:
  using RouterProvider = std::function<std::shared_ptr<AppRouter>()>;

  // A token expiring within this margin counts as expired.
  static constexpr qint64 kExpiryMarginSeconds = 15;

  // Build with std::make_shared: running operations keep the service alive.
  // Expiries are judged against `clock` (the system clock when null).
  TokenRefreshService(std::shared_ptr<TokenCache> tokens, std::shared_ptr<SessionModeController> sessionModes,
                      RouterProvider router = {}, Clock* clock = nullptr);

  // The JWT's payload object, or none when the token is not three
  // dot-separated parts whose middle one is base64url-encoded UTF-8 JSON of
  // an object.
  static std::optional<Json> decodePayload(const QString& token);
  // valid when the payload's integer "exp" (epoch seconds) is more than 15 s
  // ahead, expired when it is not, malformed without a payload or an integer "exp".
  static JwtValidity classify(const QString& token, const Clock& clock = systemClock());
  // Whether the token's "client-type" (else "clientType") claim allows
  // `clientType`: a non-empty text claim must equal its name; no claim or
  // any other value matches. A token without a payload never matches.
  static bool matchesClientType(const QString& token, ClientType clientType);

  // True when the caller may go on with the stored token; renews when the
  // token is missing, expired or unreadable and its stored expiry has passed.
  QCoro::Task<bool> ensureFreshToken();
  // Renews through the current session mode for `route` (the mode's initial
  // route when none). While a renewal runs, every call gets its result (or
  // its exception), whatever route it asked for.
  QCoro::Task<bool> refresh(std::optional<RequestRoute> route = std::nullopt);
  // The own mode's renewal with the stored refresh token: stores the new
  // token, refresh token, expiry, permissions and business type. A 401 from
  // the back-end, or a stored token of another client type, ends the session.
  QCoro::Task<bool> renewOwnSession();
  // The forced local logout, at most once per service and never on a linked
  // till: background logout call, user session cleared, permission and
  // module holders cleared, user sign-in as the whole route stack, registry
  // reset.
  QCoro::Task<void> handleUnauthorized();

  bool isRenewing() const { return inFlight_.has_value(); }
  bool logoutTriggered() const { return logoutTriggered_; }

 private:
  struct Outcome {
    bool renewed = false;
    std::exception_ptr error;
  };

  QCoro::Task<bool> renewForMode(std::optional<RequestRoute> route);
  bool storedTokenMatchesClientType() const;
  QCoro::Task<bool> storeRenewal(const QString& token, const UserData& result);
  std::shared_ptr<AppRouter> router() const;

  std::shared_ptr<TokenCache> tokens_;
  std::shared_ptr<SessionModeController> sessionModes_;
  Clock& clock_;
  RouterProvider router_;
  std::optional<Completer<Outcome>> inFlight_;
  bool logoutTriggered_ = false;
};

}  // namespace oklavo
