#include "core/model/user_login_request.h"

#include <nlohmann/json.hpp>

namespace oklavo {

namespace {
Json text(const QString& value) { return value.toStdString(); }
}  // namespace

Json UserLoginRequest::toJson() const {
  Json out = Json::object();
  out["userId"] = text(userId);
  out["pinCode"] = text(pinCode);
  out["clientType"] = text(clientType);
  out["deviceSerial"] = text(deviceSerial);
  out["haveRefreshToken"] = haveRefreshToken;
  return out;
}

QString UserLoginRequest::toString() const {
  return QStringLiteral("UserLoginRequest(userId: %1, pinCode: ***, clientType: %2, deviceSerial: %3, "
                        "haveRefreshToken: %4)")
      .arg(userId, clientType, deviceSerial, haveRefreshToken ? QStringLiteral("true") : QStringLiteral("false"));
}

Json RefreshLoginRequest::toJson() const {
  Json out = Json::object();
  out["refreshToken"] = text(refreshToken);
  return out;
}

QString RefreshLoginRequest::toString() const { return QStringLiteral("RefreshLoginRequest(refreshToken: ***)"); }

}  // namespace oklavo
