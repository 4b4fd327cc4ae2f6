/*
 * Builds the JSON body that starts a sale. The request holds one sale group, which holds the
 * planned payments, and each level is written from its own constant field table, which also gives
 * the text form. There is no reading side.
 */
#include "feature/basket/model/start_sale_request.h"

#include "core/model/wire_fields.h"

namespace oklavo {

namespace {

using wire::field;

// An empty list becomes [] and not null, so the items key still carries an array. Keep the
// parentheses: with braces nlohmann would wrap the array in a second one.
Json jsonList(const ReadOnlyList<Json>& items) { return Json(items.toVector()); }

constexpr auto kPlannedPayment = wire::model<PlannedPayment>(
    "PlannedPayment", field("paymentType", &PlannedPayment::paymentType, wire::wireCode),
    field("amount", &PlannedPayment::amount),
    field("foodCard", &PlannedPayment::foodCard, wire::wireCode),
    field("cashReceivedAmount", &PlannedPayment::cashReceivedAmount, wire::omitWhenAbsent));
// Absent lineIds are still written, as null, which stands for the whole basket.
constexpr auto kSaleGroup = wire::model<SaleGroup>(
    "SaleGroup", field("items", &SaleGroup::items, wire::WriteOnly<jsonList>{}),
    field("plannedPayments", &SaleGroup::plannedPayments),
    field("lineIds", &SaleGroup::lineIds));
constexpr auto kStartSaleRequest = wire::model<StartSaleRequest>(
    "StartSaleRequest", field("basketId", &StartSaleRequest::basketId),
    field("saleGroup", &StartSaleRequest::saleGroup),
    field("customerId", &StartSaleRequest::customerId),
    field("correlationId", &StartSaleRequest::correlationId));

}  // namespace

Json PlannedPayment::toJson() const { return kPlannedPayment.write(*this); }
QString PlannedPayment::toString() const { return kPlannedPayment.textForm(*this); }

Json SaleGroup::toJson() const { return kSaleGroup.write(*this); }
QString SaleGroup::toString() const { return kSaleGroup.textForm(*this); }

Json StartSaleRequest::toJson() const { return kStartSaleRequest.write(*this); }
QString StartSaleRequest::toString() const { return kStartSaleRequest.textForm(*this); }

}  // namespace oklavo
