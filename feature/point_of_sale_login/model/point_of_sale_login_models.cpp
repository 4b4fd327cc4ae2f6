/*
 * Maps the till sign-in records to and from JSON through constant field tables, one per record.
 * The request is written and the reply is read; the member functions merely hand over to their
 * table. Nested records are read through their own fromJson, so the tables do not refer to one
 * another.
 */
#include "feature/point_of_sale_login/model/point_of_sale_login_models.h"

#include "feature/point_of_sale_login/model/login_reply_rules.h"

namespace oklavo {

namespace {

using login_reply::EitherCase;
using wire::field;

// Plain fields without the two-case readers: the request goes out under exactly these camelCase
// keys.
constexpr auto kLoginRequest = wire::model<PointOfSaleLoginRequest>(
    "PointOfSaleLoginRequest", field("salesPointId", &PointOfSaleLoginRequest::salesPointId),
    field("pinCode", &PointOfSaleLoginRequest::pinCode));
// The reply is read under camelCase keys or their PascalCase twins.
constexpr auto kLoginMessage = wire::model<PointOfSaleLoginMessage>(
    "PointOfSaleLoginMessage", field("type", &PointOfSaleLoginMessage::type, EitherCase<jsonread::optInt>{}),
    field("message", &PointOfSaleLoginMessage::message, EitherCase<jsonread::optText>{}));
// For "errorCode" the reader tries that key and then "ErrorCode"; just the first letter changes.
// The record name given to the messages rule appears in its exceptions, as in
// "PointOfSaleLoginMeta.messages: list expected", so it must follow a rename.
constexpr auto kLoginMeta = wire::model<PointOfSaleLoginMeta>(
    "PointOfSaleLoginMeta",
    field("responseDateTime", &PointOfSaleLoginMeta::responseDateTime, EitherCase<jsonread::optText>{}),
    field("elapsedTime", &PointOfSaleLoginMeta::elapsedTime, EitherCase<jsonread::optText>{}),
    field("statusCode", &PointOfSaleLoginMeta::statusCode, EitherCase<jsonread::optInt>{}),
    field("messages", &PointOfSaleLoginMeta::messages,
          login_reply::Messages<PointOfSaleLoginMessage>{"PointOfSaleLoginMeta", true}),
    field("errorCode", &PointOfSaleLoginMeta::errorCode, EitherCase<jsonread::optText>{}));
// salesPointType must be text, whereas posIntegrationType accepts any JSON kind and is turned into
// text.
constexpr auto kLoginResult = wire::model<PointOfSaleLoginResult>(
    "PointOfSaleLoginResult", field("token", &PointOfSaleLoginResult::token, EitherCase<jsonread::optCredential>{}),
    field("posIntegrationType", &PointOfSaleLoginResult::posIntegrationType, EitherCase<login_reply::anyAsText>{}),
    field("salesPointType", &PointOfSaleLoginResult::salesPointType, EitherCase<jsonread::optText>{}));
// A missing or null part stays unset instead of throwing. isSignedIn() is then false, and the
// cubit treats the reply as a refusal. A part that is present but not an object throws.
constexpr auto kLoginResponse = wire::model<PointOfSaleLoginResponse>(
    "PointOfSaleLoginResponse",
    field("result", &PointOfSaleLoginResponse::result,
          login_reply::Part<PointOfSaleLoginResult>{"PointOfSaleLoginResponse", true}),
    field("meta", &PointOfSaleLoginResponse::meta,
          login_reply::Part<PointOfSaleLoginMeta>{"PointOfSaleLoginResponse", true}));

}  // namespace

Json PointOfSaleLoginRequest::toJson() const { return kLoginRequest.write(*this); }

// Also called by the messages rule for the entries of the meta record's list.
PointOfSaleLoginMessage PointOfSaleLoginMessage::fromJson(const Json& json) { return kLoginMessage.read(json); }
QString PointOfSaleLoginMessage::toString() const { return kLoginMessage.textForm(*this); }

PointOfSaleLoginMeta PointOfSaleLoginMeta::fromJson(const Json& json) { return kLoginMeta.read(json); }
QString PointOfSaleLoginMeta::toString() const { return kLoginMeta.textForm(*this); }

PointOfSaleLoginResult PointOfSaleLoginResult::fromJson(const Json& json) { return kLoginResult.read(json); }
QString PointOfSaleLoginResult::toString() const { return kLoginResult.textForm(*this); }

PointOfSaleLoginResponse PointOfSaleLoginResponse::fromJson(const Json& json) { return kLoginResponse.read(json); }
QString PointOfSaleLoginResponse::toString() const { return kLoginResponse.textForm(*this); }

}  // namespace oklavo
