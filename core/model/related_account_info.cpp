/*
 * Reads, writes and prints the account through one field table, so the three forms share their
 * keys and order.
 */
#include "core/model/related_account_info.h"


#include "core/model/wire_fields.h"

namespace oklavo {

namespace {
constexpr auto kRelatedAccountInfo = wire::model<RelatedAccountInfo>(
    "RelatedAccountInfo", wire::field("accountType", &RelatedAccountInfo::accountType),
    wire::field("accountId", &RelatedAccountInfo::accountId), wire::field("name", &RelatedAccountInfo::name, wire::name));
}  // namespace

RelatedAccountInfo RelatedAccountInfo::fromJson(const Json& json) { return kRelatedAccountInfo.read(json); }
Json RelatedAccountInfo::toJson() const { return kRelatedAccountInfo.write(*this); }
QString RelatedAccountInfo::toString() const { return kRelatedAccountInfo.textForm(*this); }

}  // namespace oklavo
