#include "core/model/user_data.h"

#include <nlohmann/json.hpp>

#include "core/model/text_form.h"

namespace oklavo {

namespace {

std::optional<QString> textAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get_ref<const std::string&>());
}

const Json* valueAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

QString secretForm(const std::optional<QString>& secret) {
  return secret ? QStringLiteral("***") : QStringLiteral("null");
}

}  // namespace

QString wireName(LoginSalesPointType type) {
  return type == LoginSalesPointType::connected ? QStringLiteral("Connected") : QStringLiteral("Standalone");
}

std::optional<LoginSalesPointType> loginSalesPointTypeFromJson(const Json& value) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (text == "Standalone") return LoginSalesPointType::standalone;
    if (text == "Connected") return LoginSalesPointType::connected;
    return std::nullopt;
  }
  if (value.is_number()) {
    const double number = value.get<double>();
    if (number == 0.0) return LoginSalesPointType::standalone;
    if (number == 1.0) return LoginSalesPointType::connected;
  }
  return std::nullopt;
}

QString toString(LoginSalesPointType type) {
  return type == LoginSalesPointType::connected ? QStringLiteral("LoginSalesPointType.connected")
                                                : QStringLiteral("LoginSalesPointType.standalone");
}

std::optional<LoginUser> LoginUser::tryFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::optional<QString> id = textAt(value, "id");
  const std::optional<QString> name = textAt(value, "name");
  if (!id || !name || id->size() > static_cast<qsizetype>(jsonread::kMaxCredentialBytes)) return std::nullopt;
  return LoginUser{*id, *name, jsonread::optText(value, {"imageUrl"})};
}

QString LoginUser::toString() const {
  return QStringLiteral("LoginUser(id: %1, name: %2, imageUrl: %3)").arg(id, name, textForm(imageUrl));
}

std::optional<LoginSalesPoint> LoginSalesPoint::tryFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::optional<QString> name = textAt(value, "name");
  const std::optional<QString> number = textAt(value, "number");
  if (!name || !number) return std::nullopt;
  return LoginSalesPoint{*name, *number};
}

QString LoginSalesPoint::toString() const {
  return QStringLiteral("LoginSalesPoint(name: %1, number: %2)").arg(name, number);
}

UserData UserData::fromJson(const Json& json) {
  jsonread::requireObject(json, "UserData");
  UserData out;
  out.token = jsonread::optCredential(json, {"token"});
  out.refreshToken = jsonread::optCredential(json, {"refreshToken"});
  if (const Json* type = valueAt(json, "salesPointType")) out.salesPointType = loginSalesPointTypeFromJson(*type);
  if (const Json* pos = valueAt(json, "posIntegrationType"); pos && !pos->is_null()) {
    out.posIntegrationType = posIntegrationTypeFromBackend(*pos);
  }
  out.expiresIn = jsonread::optInt(json, {"expiresIn"});
  if (const Json* list = valueAt(json, "permissions"); list && list->is_array()) {
    std::vector<QString> keys;
    for (const Json& item : *list) {
      if (item.is_string()) keys.push_back(QString::fromStdString(item.get_ref<const std::string&>()));
    }
    out.permissions = ReadOnlyList<QString>(std::move(keys));
  }
  if (const Json* business = valueAt(json, "businessType")) out.businessType = businessTypeTryParse(*business);
  if (const Json* user = valueAt(json, "user")) out.user = LoginUser::tryFromJson(*user);
  if (const Json* point = valueAt(json, "salesPoint")) out.salesPoint = LoginSalesPoint::tryFromJson(*point);
  return out;
}

QString UserData::toString() const {
  return QStringLiteral(
             "UserData(token: %1, refreshToken: %2, salesPointType: %3, posIntegrationType: %4, "
             "expiresIn: %5, permissions: %6, businessType: %7, user: %8, salesPoint: %9)")
      .arg(secretForm(token), secretForm(refreshToken), textForm(salesPointType),
           textForm(posIntegrationType), textForm(expiresIn), textForm(permissions),
           textForm(businessType), textForm(user), textForm(salesPoint));
}

}  // namespace oklavo
