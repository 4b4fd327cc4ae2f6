#pragma once
// The payload of the sign-in and token-renewal replies. Its keys are read in
// camelCase only; values of the wrong kind make the reader throw
// `JsonReadError` where the rules below say so.

#include <QString>
#include <optional>

#include "core/enum/pos_integration_type.h"
#include "core/model/json_read.h"
#include "core/model/read_only_list.h"
#include "core/model/business_type.h"

namespace oklavo {

enum class LoginSalesPointType { standalone, connected };

// "Standalone" / "Connected".
QString wireName(LoginSalesPointType type);
// "Standalone" or the number 0 give standalone, "Connected" or 1 connected
// (texts compared case-sensitively); anything else gives none.
std::optional<LoginSalesPointType> loginSalesPointTypeFromJson(const Json& value);
// "LoginSalesPointType.standalone".
QString toString(LoginSalesPointType type);

struct LoginUser {
  QString id;
  QString name;
  std::optional<QString> imageUrl;

  // None unless `value` is an object whose "id" and "name" are texts; then
  // "imageUrl" must be a text or null, any other kind throws.
  static std::optional<LoginUser> tryFromJson(const Json& value);
  QString toString() const;
  bool operator==(const LoginUser&) const = default;
};

struct LoginSalesPoint {
  QString name;
  QString number;

  // None unless `value` is an object whose "name" and "number" are texts.
  static std::optional<LoginSalesPoint> tryFromJson(const Json& value);
  QString toString() const;
  bool operator==(const LoginSalesPoint&) const = default;
};

struct UserData {
  std::optional<QString> token;         // text or null, else throws
  std::optional<QString> refreshToken;  // text or null, else throws
  std::optional<LoginSalesPointType> salesPointType;
  // Absent or null gives none; any other value goes through the back-end
  // reader of the integration type.
  std::optional<PosIntegrationType> posIntegrationType;
  // Lifetime of `token` in seconds; an integer or null, else throws.
  std::optional<int> expiresIn;
  // The text entries of a list, in order; none when it is not a list.
  std::optional<ReadOnlyList<QString>> permissions;
  std::optional<BusinessType> businessType;
  std::optional<LoginUser> user;
  std::optional<LoginSalesPoint> salesPoint;

  static UserData fromJson(const Json& json);
  // Lists every field; the token and the refresh token show only whether
  // they are present ("***"), so the text is safe in a log line.
  QString toString() const;
  bool operator==(const UserData&) const = default;
};

}  // namespace oklavo
