/*
 * Builds the JSON bodies for signing in and for renewing a token, and text forms that mask the
 * secret. The tables serve writing only; the text forms bypass them, because a table's own form
 * would print the PIN and the token in full.
 */
#include "core/model/user_login_request.h"

#include <nlohmann/json.hpp>

#include "core/model/wire_fields.h"

namespace oklavo {

namespace {

using wire::field;

// No member is optional, so every key is written, even for an empty serial.
constexpr auto kUserLoginRequest = wire::model<UserLoginRequest>(
    "UserLoginRequest", field("userId", &UserLoginRequest::userId), field("pinCode", &UserLoginRequest::pinCode),
    field("clientType", &UserLoginRequest::clientType), field("deviceSerial", &UserLoginRequest::deviceSerial),
    field("haveRefreshToken", &UserLoginRequest::haveRefreshToken));

constexpr auto kRefreshLoginRequest =
    wire::model<RefreshLoginRequest>("RefreshLoginRequest", field("refreshToken", &RefreshLoginRequest::refreshToken));

}  // namespace

Json UserLoginRequest::toJson() const { return kUserLoginRequest.write(*this); }

// Written by hand: the PIN is never shown.
QString UserLoginRequest::toString() const {
  // The mask is part of the pattern, so `pinCode` takes no place number and `clientType` is %2.
  return QStringLiteral("UserLoginRequest(userId: %1, pinCode: ***, clientType: %2, deviceSerial: %3, "
                        "haveRefreshToken: %4)")
      .arg(userId, clientType, deviceSerial, haveRefreshToken ? QStringLiteral("true") : QStringLiteral("false"));
}

Json RefreshLoginRequest::toJson() const { return kRefreshLoginRequest.write(*this); }

QString RefreshLoginRequest::toString() const { return QStringLiteral("RefreshLoginRequest(refreshToken: ***)"); }

}  // namespace oklavo
