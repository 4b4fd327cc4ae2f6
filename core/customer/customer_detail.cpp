/*
 * Maps the opening balance, the party record and its paged result to and from JSON through one
 * constexpr field table per struct. The same table drives fromJson, toJson and toString, so a
 * field added to a struct must also be added to its table or all three miss it. The outer response
 * has no table and goes through the shared basketjson reply helpers instead.
 */
#include "core/customer/customer_detail.h"

#include "core/model/reply_meta_json.h"
#include "core/model/wire_fields.h"

namespace oklavo {

using wire::field;

namespace {

using TransactionSideRule =
    wire::Custom<transactionSideFromJson, [](TransactionSide side) { return Json(wireValue(side)); }>;

// The side needs its own rule because reading and writing differ: transactionSideFromJson accepts
// both 1 and {"id": 1}, while writing gives the single form of wireValue.
constexpr auto kOpeningBalance = wire::model<CustomerOpeningBalance>(
    "CustomerOpeningBalance", field("amount", &CustomerOpeningBalance::amount),
    field("date", &CustomerOpeningBalance::date), field("type", &CustomerOpeningBalance::type, TransactionSideRule{}));

// The two name fields carry the wire::name rule, which plain text such as email and address does
// not.
constexpr auto kCustomerDetail = wire::model<CustomerDetail>(
    "CustomerDetail", field("id", &CustomerDetail::id), field("name", &CustomerDetail::name, wire::name),
    field("balance", &CustomerDetail::balance), field("personType", &CustomerDetail::personType),
    field("commercialTitle", &CustomerDetail::commercialTitle, wire::name), field("phone", &CustomerDetail::phone),
    field("email", &CustomerDetail::email), field("taxInfo", &CustomerDetail::taxInfo),
    field("address", &CustomerDetail::address), field("district", &CustomerDetail::district),
    field("city", &CustomerDetail::city), field("openingBalance", &CustomerDetail::openingBalance),
    field("openInvoices", &CustomerDetail::openInvoices));

constexpr auto kCustomerDetailResult = wire::model<CustomerDetailResult>(
    "CustomerDetailResult", field("detail", &CustomerDetailResult::detail),
    field("items", &CustomerDetailResult::items), field("totalCount", &CustomerDetailResult::totalCount),
    field("totalPageCount", &CustomerDetailResult::totalPageCount),
    field("currentPage", &CustomerDetailResult::currentPage));

}  // namespace

CustomerOpeningBalance CustomerOpeningBalance::fromJson(const Json& json) { return kOpeningBalance.read(json); }
Json CustomerOpeningBalance::toJson() const { return kOpeningBalance.write(*this); }
// The label passed here replaces the table's longer name in the text form.
QString CustomerOpeningBalance::toString() const { return kOpeningBalance.textForm(*this, "OpeningBalance"); }

CustomerDetail CustomerDetail::fromJson(const Json& json) { return kCustomerDetail.read(json); }
Json CustomerDetail::toJson() const { return kCustomerDetail.write(*this); }
QString CustomerDetail::toString() const { return kCustomerDetail.textForm(*this); }

CustomerDetailResult CustomerDetailResult::copyWith(std::optional<CustomerDetail> newDetail,
                                                    std::optional<ReadOnlyList<CustomerTransaction>> newItems) const {
  // Both arguments are taken as given, so nullopt clears a field rather than keeping it. On a
  // result with totalCount 42 and currentPage 2, copyWith(detail, nullopt) drops the items but
  // still says 42 and 2.
  CustomerDetailResult out = *this;
  out.detail = std::move(newDetail);
  out.items = std::move(newItems);
  return out;
}

CustomerDetailResult CustomerDetailResult::fromJson(const Json& json) { return kCustomerDetailResult.read(json); }
Json CustomerDetailResult::toJson() const { return kCustomerDetailResult.write(*this); }
QString CustomerDetailResult::toString() const { return kCustomerDetailResult.textForm(*this); }

CustomerDetailResponse CustomerDetailResponse::fromJson(const Json& json) {
  return basketjson::readReply<CustomerDetailResponse>(json, "CustomerDetailResponse");
}
Json CustomerDetailResponse::toJson() const { return basketjson::replyJson(*this); }
QString CustomerDetailResponse::toString() const { return basketjson::replyTextForm("CustomerDetailResponse", *this); }

}  // namespace oklavo
