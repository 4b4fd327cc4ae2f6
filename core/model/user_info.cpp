/*
 * Maps the signed-in user to and from JSON and to text through one field table, which keeps keys
 * and order alike in all three.
 */
#include "core/model/user_info.h"



#include "core/model/wire_fields.h"

namespace oklavo {

namespace {
// Only the name loses its bidirectional controls; the other texts are kept as read.
constexpr auto kUserInfo = wire::model<UserInfo>("UserInfo", wire::field("id", &UserInfo::id),
                                                 wire::field("name", &UserInfo::name, wire::name),
                                                 wire::field("email", &UserInfo::email),
                                                 wire::field("imageUrl", &UserInfo::imageUrl));
}  // namespace

UserInfo UserInfo::fromJson(const Json& json) { return kUserInfo.read(json); }
Json UserInfo::toJson() const { return kUserInfo.write(*this); }
QString UserInfo::toString() const { return kUserInfo.textForm(*this); }

}  // namespace oklavo
