#pragma once
// The split payment plan being built: the basket total in kuruş and the parts
// planned so far, each paid by one method, plus the amount being entered for
// the next part.

#include <QString>
#include <vector>

#include "core/enum/payment_type.h"
#include "core/payment_device/payment_device_requests.h"
#include "feature/sales/model/amount_entry.h"

namespace oklavo {

// A quick share of what is still open.
enum class PartialAmountShare { half, third, quarter, remainder };

QString partialAmountShareLabel(PartialAmountShare share);
int partialAmountShareDivisor(PartialAmountShare share);
// "PartialAmountShare.half".
QString toString(PartialAmountShare share);

struct PartialPaymentDraftPart {
  int id = 0;
  long long kurus = 0;
  PaymentType method = PaymentType::creditCard;

  bool operator==(const PartialPaymentDraftPart&) const = default;
};

QString toString(const PartialPaymentDraftPart& part);

struct PartialPaymentPlanState {
  long long totalKurus = 0;
  std::vector<PartialPaymentDraftPart> parts;
  PaymentType selectedMethod = PaymentType::creditCard;
  AmountEntry entry;
  int nextPartId = 0;

  bool operator==(const PartialPaymentPlanState&) const = default;

  long long plannedKurus() const;
  // What is still open; never below 0.
  long long remainingKurus() const;
  bool hasParts() const { return !parts.empty(); }
  // The entry is above 0 and fits in what is open.
  bool canAddEntry() const;
  // Parts exist and cover the total.
  bool canSubmit() const;
  // Planned share of the total, 0..1; 0 for a total of 0.
  double plannedRatio() const;

  // The parts for the payment flow, in lira, in order.
  std::vector<PartialPaymentPart> toParts() const;
  // The plan handed to the payment flow: the total in lira, no order number,
  // "TRY", no metadata.
  PartialPaymentPlan toPlan(const QString& saleId) const;
};

QString toString(const PartialPaymentPlanState& state);

}  // namespace oklavo
