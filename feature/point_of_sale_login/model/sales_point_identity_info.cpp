/*
 * Maps the identity reply to and from JSON with one constant field table per record, and can build
 * a short reply locally. Unlike the sign-in reply, keys are looked up in camelCase alone. The
 * outer record reads and writes its two parts through their own fromJson and toJson, so a change
 * to a part's table takes effect in the whole reply.
 */
#include "feature/point_of_sale_login/model/sales_point_identity_info.h"

#include "feature/point_of_sale_login/model/login_reply_rules.h"

namespace oklavo {

namespace {

using wire::field;

// The twelve fields, in wire order.
constexpr auto kResult = wire::model<SalesPointIdentityInfoResult>(
    "SalesPointIdentityInfoResult", field("customerNumber", &SalesPointIdentityInfoResult::customerNumber),
    field("salesPointName", &SalesPointIdentityInfoResult::salesPointName, wire::name),
    field("id", &SalesPointIdentityInfoResult::id),
    field("salesPointId", &SalesPointIdentityInfoResult::salesPointId),
    field("companyName", &SalesPointIdentityInfoResult::companyName, wire::name),
    field("logoUrl", &SalesPointIdentityInfoResult::logoUrl),
    field("commercialTitle", &SalesPointIdentityInfoResult::commercialTitle, wire::name),
    field("address", &SalesPointIdentityInfoResult::address, wire::name),
    field("phone", &SalesPointIdentityInfoResult::phone),
    field("email", &SalesPointIdentityInfoResult::email),
    field("taxNumber", &SalesPointIdentityInfoResult::taxNumber),
    field("taxOffice", &SalesPointIdentityInfoResult::taxOffice, wire::name));
// Messages are plain texts here, not records. A list such as ["a", 5] throws
// "SalesPointIdentityInfoMeta.messages: text entries expected".
constexpr auto kMeta = wire::model<SalesPointIdentityInfoMeta>(
    "SalesPointIdentityInfoMeta", field("responseDateTime", &SalesPointIdentityInfoMeta::responseDateTime),
    field("elapsedTime", &SalesPointIdentityInfoMeta::elapsedTime),
    field("statusCode", &SalesPointIdentityInfoMeta::statusCode),
    field("messages", &SalesPointIdentityInfoMeta::messages, login_reply::Messages<QString>{"SalesPointIdentityInfoMeta"}),
    field("errorCode", &SalesPointIdentityInfoMeta::errorCode));
// The either-case flag keeps its default of false, so a part sent as "Result" is not found and
// stays unset.
constexpr auto kResponse = wire::model<SalesPointIdentityInfoResponse>(
    "SalesPointIdentityInfoResponse",
    field("result", &SalesPointIdentityInfoResponse::result,
          login_reply::Part<SalesPointIdentityInfoResult>{"SalesPointIdentityInfoResponse"}),
    field("meta", &SalesPointIdentityInfoResponse::meta,
          login_reply::Part<SalesPointIdentityInfoMeta>{"SalesPointIdentityInfoResponse"}));

}  // namespace

SalesPointIdentityInfoResult SalesPointIdentityInfoResult::fromJson(const Json& json) { return kResult.read(json); }
Json SalesPointIdentityInfoResult::toJson() const { return kResult.write(*this); }
QString SalesPointIdentityInfoResult::toString() const { return kResult.textForm(*this); }

SalesPointIdentityInfoMeta SalesPointIdentityInfoMeta::fromJson(const Json& json) { return kMeta.read(json); }
Json SalesPointIdentityInfoMeta::toJson() const { return kMeta.write(*this); }
QString SalesPointIdentityInfoMeta::toString() const { return kMeta.textForm(*this); }

// Used for failure bodies too: the identity cubit reads them with this function to get at their
// meta.
SalesPointIdentityInfoResponse SalesPointIdentityInfoResponse::fromJson(const Json& json) { return kResponse.read(json); }
Json SalesPointIdentityInfoResponse::toJson() const { return kResponse.write(*this); }
QString SalesPointIdentityInfoResponse::toString() const { return kResponse.textForm(*this); }

// Builds the reply used for seeded and cached identities. With "Shop" and "1042" the drawer shows
// "-" as customer number, "Shop" as sales point, "1042" as device and the no-company text.
SalesPointIdentityInfoResponse SalesPointIdentityInfoResponse::nameAndNumber(std::optional<QString> name,
                                                                             std::optional<QString> number) {
  SalesPointIdentityInfoResult result;
  result.salesPointName = std::move(name);
  // The number belongs in salesPointId. Leaving id unset is what makes loadIdentityWithId() fetch
  // the full record later.
  result.salesPointId = std::move(number);
  // The result is set even if both values are absent; meta stays unset because no server reply
  // stands behind it.
  return SalesPointIdentityInfoResponse{std::move(result), std::nullopt};
}

}  // namespace oklavo
