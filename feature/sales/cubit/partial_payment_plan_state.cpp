/*
 * Derives all figures of the split payment from the total and the parts, so no running sum has to
 * be kept in step when parts change. Sums and checks stay in integer kuruş; lira appear only when
 * the plan is built for the payment flow. `canAddEntry` is what keeps the parts within the total,
 * and `canSubmit` tells when they cover it.
 */
#include "feature/sales/cubit/partial_payment_plan_state.h"

#include <QStringList>
#include <algorithm>

#include "feature/sales/model/kurus.h"
#include "l10n/payment_plan_texts_tr.h"

namespace oklavo {

QString partialAmountShareLabel(PartialAmountShare share) {
  namespace t = texts::payment_plan;
  switch (share) {
    case PartialAmountShare::half: return t::shareHalf();
    case PartialAmountShare::third: return t::shareThird();
    case PartialAmountShare::quarter: return t::shareQuarter();
    case PartialAmountShare::remainder: return t::shareRemainder();
  }
  return {};
}

// The remainder divides by 1 and so takes all that is open, including the kuruş that rounding down
// left over from earlier shares.
int partialAmountShareDivisor(PartialAmountShare share) {
  switch (share) {
    case PartialAmountShare::half: return 2;
    case PartialAmountShare::third: return 3;
    case PartialAmountShare::quarter: return 4;
    case PartialAmountShare::remainder: return 1;
  }
  return 1;
}

QString toString(PartialAmountShare share) {
  // Indexed by the enum's value, so the names must stay in the order of the enumerators.
  static const char* const names[] = {"half", "third", "quarter", "remainder"};
  return QStringLiteral("PartialAmountShare.") + QLatin1String(names[int(share)]);
}

QString toString(const PartialPaymentDraftPart& part) {
  return QStringLiteral("PartialPaymentDraftPart(id: %1, kurus: %2, method: %3)")
      .arg(part.id)
      .arg(part.kurus)
      .arg(toString(part.method));
}

long long PartialPaymentPlanState::plannedKurus() const {
  long long sum = 0;
  for (const auto& part : parts) sum += part.kurus;
  return sum;
}

long long PartialPaymentPlanState::remainingKurus() const {
  const long long open = totalKurus - plannedKurus();
  return open < 1 ? 0 : open;
}

// With a total of 10000 and parts of 3333 and 3333, 3334 is open: an entry of 3334 is accepted,
// 3335 is refused.
bool PartialPaymentPlanState::canAddEntry() const {
  const long long amount = entry.kurus();
  return amount > 0 && amount <= remainingKurus();
}

// The parts are asked for separately because a total of 0 with no parts also leaves nothing open.
bool PartialPaymentPlanState::canSubmit() const { return hasParts() && totalKurus - plannedKurus() < 1; }

double PartialPaymentPlanState::plannedRatio() const {
  // Avoids dividing by zero for an empty basket; the clamp below keeps the result within 0..1
  // whatever the sums are.
  if (totalKurus < 1) return 0.0;
  return std::clamp(double(plannedKurus()) / double(totalKurus), 0.0, 1.0);
}

std::vector<PartialPaymentPart> PartialPaymentPlanState::toParts() const {
  std::vector<PartialPaymentPart> out;
  out.reserve(parts.size());
  for (const auto& part : parts) {
    PartialPaymentPart p;
    p.amount = liraFromKurus(part.kurus);
    p.paymentType = part.method;
    out.push_back(p);
  }
  return out;
}

PartialPaymentPlan PartialPaymentPlanState::toPlan(const QString& saleId) const {
  PartialPaymentPlan plan;
  plan.saleId = saleId;
  plan.totalAmount = liraFromKurus(totalKurus);
  plan.parts = toParts();
  plan.orderNo = std::nullopt;
  plan.currency = QStringLiteral("TRY");
  return plan;
}

QString toString(const PartialPaymentPlanState& state) {
  QStringList parts;
  for (const auto& part : state.parts) parts << toString(part);
  // The first arg() fills %1, the call with three texts fills %2 to %4 together and the last fills
  // %5.
  return QStringLiteral("PartialPaymentPlanState(totalKurus: %1, parts: [%2], selectedMethod: %3, entry: %4, nextPartId: %5)")
      .arg(state.totalKurus)
      .arg(parts.join(QStringLiteral(", ")), toString(state.selectedMethod), toString(state.entry))
      .arg(state.nextPartId);
}

}  // namespace oklavo
