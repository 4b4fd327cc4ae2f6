/*
 * Checks a split-payment plan and turns it into the terminal's sale request. The two steps are
 * independent: fromPlan does not validate, so a broken plan is noticed only where validationError
 * is called.
 */
#include "core/payment_device/payment_device_requests.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/model/json_read.h"
#include "core/utils/json_fwd.h"
#include "l10n/payment_texts_tr.h"

namespace oklavo {

namespace {
// The shortest decimal form that reads back to the same value, always with a
// fractional part (100 -> "100.0").
QString decimalText(double value) { return jsonread::textForm(Json(value)); }
}  // namespace

std::optional<QString> PartialPaymentPlan::validationError() const {
  if (saleId.isEmpty()) return paymenttexts::planSaleIdEmpty();
  if (parts.empty()) return paymenttexts::planNoParts();
  if (!std::isfinite(totalAmount) || totalAmount < 0) {
    return paymenttexts::planTotalInvalid();
  }
  double sum = 0;
  for (const PartialPaymentPart& part : parts) {
    // NaN has to stop here: it would make the sum NaN, and the comparison after the loop is false
    // for NaN, so the plan would pass.
    if (!std::isfinite(part.amount) || !(part.amount > 0)) {
      return paymenttexts::planPartAmountInvalid();
    }
    sum += part.amount;
    if (part.paymentType == PaymentType::partial) {
      return paymenttexts::planPartPartialType();
    }
  }
  // Parts of 0.1 and 0.2 add up to 0.30000000000000004, which still matches a total of 0.3.
  if (std::fabs(sum - totalAmount) > 0.0001) {
    return paymenttexts::planSumMismatch(decimalText(sum), decimalText(totalAmount));
  }
  return std::nullopt;
}

PaymentDeviceSaleRequest PaymentDeviceSaleRequest::fromPlan(const PartialPaymentPlan& plan) {
  PaymentDeviceSaleRequest request;
  request.saleId = plan.saleId;
  request.amount = plan.totalAmount;
  // front() is read only when there is exactly one part; an empty plan gets `partial`.
  request.paymentType = plan.isSinglePart() ? plan.parts.front().paymentType : PaymentType::partial;
  request.currency = QStringLiteral("TRY");
  request.orderNo = plan.orderNo;
  request.metadata = plan.metadata;
  request.partialParts = plan.parts;
  return request;
}

}  // namespace oklavo
