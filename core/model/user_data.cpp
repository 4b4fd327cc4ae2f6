/*
 * Turns a sign-in or token-renewal reply into `UserData` and prints it with its tokens masked. One
 * field table drives the reading, and two kinds of rule meet in it: the tokens and the lifetime
 * throw on a value of the wrong kind, while the sales point, its type and the permissions become
 * none. The user does both, since an id or name of the wrong kind gives none but such an image
 * address throws. The record is not written back, so many of the table's rules can only read.
 */
#include "core/model/user_data.h"

#include <nlohmann/json.hpp>

#include "core/model/text_form.h"
#include "core/model/wire_fields.h"

namespace oklavo {

namespace {

// Does not throw for a missing key, null or another kind; this lets the `tryFromJson` readers drop
// a record instead of failing the whole reply.
std::optional<QString> textAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get_ref<const std::string&>());
}

// The value under `key` as `Read` takes it, null included; none when the
// key is missing.
template <auto Read>
auto valueAt(const Json& object, const char* key) -> decltype(Read(object)) {
  // The return type is taken from `Read(object)` without running it; a missing key gives that
  // type's empty value.
  const auto it = object.find(key);
  return it == object.end() ? decltype(Read(object))() : Read(*it);
}

// The text entries of a list, in order; none when it is not a list.
std::optional<ReadOnlyList<QString>> textEntries(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<QString> keys;
  for (const Json& item : value) {
    // ["a", 7, "b"] gives a and b. An empty list stays a present, empty list, which differs from
    // none.
    if (item.is_string()) keys.push_back(QString::fromStdString(item.get_ref<const std::string&>()));
  }
  return ReadOnlyList<QString>(std::move(keys));
}

std::optional<PosIntegrationType> posIntegrationAt(const Json& object, const char* key) {
  // A null stops here, unlike in `valueAt`, so the back-end reader gets only present values.
  const Json* pos = basketjson::present(object, key);
  return pos ? std::optional<PosIntegrationType>(posIntegrationTypeFromBackend(*pos)) : std::nullopt;
}

QString secretForm(const std::optional<QString>& secret) {
  // An empty token shows as "***" too: the mask tells presence, not content.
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
    // Read as a double, so 1 and 1.0 both mean connected, while 0.5 falls through to none.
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
  // An overlong id drops the whole user, not just the id.
  if (!id || !name || id->size() > static_cast<qsizetype>(jsonread::kMaxCredentialBytes)) return std::nullopt;
  return LoginUser{*id, withoutBidiControls(*name), jsonread::optText(value, {"imageUrl"})};
}

QString LoginUser::toString() const {
  // The multi-argument `arg` fills all places in one pass, so a "%3" inside a name stays plain
  // text.
  return QStringLiteral("LoginUser(id: %1, name: %2, imageUrl: %3)").arg(id, name, textForm(imageUrl));
}

std::optional<LoginSalesPoint> LoginSalesPoint::tryFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::optional<QString> name = textAt(value, "name");
  const std::optional<QString> number = textAt(value, "number");
  if (!name || !number) return std::nullopt;
  return LoginSalesPoint{withoutBidiControls(*name), *number};
}

QString LoginSalesPoint::toString() const {
  return QStringLiteral("LoginSalesPoint(name: %1, number: %2)").arg(name, number);
}

namespace {

using wire::field;
using wire::ReadOnly;

// Fields are read in this order, so a bad token throws before the later ones are looked at.
// `posIntegrationAt` takes the key itself; the readers that know only a value are wrapped in
// `valueAt`.
constexpr auto kUserData = wire::model<UserData>(
    "UserData", field("token", &UserData::token, wire::credential),
    field("refreshToken", &UserData::refreshToken, wire::credential),
    field("salesPointType", &UserData::salesPointType, ReadOnly<valueAt<loginSalesPointTypeFromJson>>{}),
    field("posIntegrationType", &UserData::posIntegrationType, ReadOnly<posIntegrationAt>{}),
    field("expiresIn", &UserData::expiresIn, wire::strictInt),
    field("permissions", &UserData::permissions, ReadOnly<valueAt<textEntries>>{}),
    field("businessType", &UserData::businessType, ReadOnly<valueAt<businessTypeTryParse>>{}),
    field("user", &UserData::user, ReadOnly<valueAt<LoginUser::tryFromJson>>{}),
    field("salesPoint", &UserData::salesPoint, ReadOnly<valueAt<LoginSalesPoint::tryFromJson>>{}));

}  // namespace

UserData UserData::fromJson(const Json& json) { return kUserData.read(json); }

// Written by hand: the tokens show only whether they are present.
QString UserData::toString() const {
  // The places are numbered by hand: a field added to the table appears here only when the text
  // and the arguments both gain it.
  return QStringLiteral(
             "UserData(token: %1, refreshToken: %2, salesPointType: %3, posIntegrationType: %4, "
             "expiresIn: %5, permissions: %6, businessType: %7, user: %8, salesPoint: %9)")
      .arg(secretForm(token), secretForm(refreshToken), textForm(salesPointType),
           textForm(posIntegrationType), textForm(expiresIn), textForm(permissions),
           textForm(businessType), textForm(user), textForm(salesPoint));
}

}  // namespace oklavo
