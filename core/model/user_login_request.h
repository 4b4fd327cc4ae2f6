#pragma once
// Request bodies of the user sign-in and token-renewal calls.

#include <QString>

#include "core/model/json_read.h"

namespace oklavo {

struct UserLoginRequest {
  QString userId;
  // The PIN as typed, trimmed.
  QString pinCode;
  // "POS" or "ExternalDevice".
  QString clientType;
  // May be empty.
  QString deviceSerial;
  bool haveRefreshToken = true;

  // {"userId", "pinCode", "clientType", "deviceSerial", "haveRefreshToken"}.
  Json toJson() const;
  // Shows whether a PIN is present ("***"), never the PIN itself.
  QString toString() const;
  // Over userId, pinCode, clientType and deviceSerial.
  bool operator==(const UserLoginRequest& other) const {
    return userId == other.userId && pinCode == other.pinCode && clientType == other.clientType &&
           deviceSerial == other.deviceSerial;
  }
};

struct RefreshLoginRequest {
  QString refreshToken;

  // {"refreshToken"}.
  Json toJson() const;
  QString toString() const;
  bool operator==(const RefreshLoginRequest&) const = default;
};

}  // namespace oklavo
