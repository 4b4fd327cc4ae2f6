/*
 * Edits the split payment plan by copying the state, changing the copy and emitting it; calls that
 * would change nothing return without emitting. Shares, key presses and typed text all meet in
 * `setEntry`, and `addPart` then turns the entry into a part once the state's `canAddEntry` allows
 * it.
 */
#include "feature/sales/cubit/partial_payment_plan_cubit.h"

#include <algorithm>

#include "feature/sales/model/kurus.h"

namespace oklavo {

namespace {
PartialPaymentPlanState initialState(double totalLira) {
  PartialPaymentPlanState s;
  s.totalKurus = kurusFromLira(totalLira);
  return s;
}
}  // namespace

PartialPaymentPlanCubit::PartialPaymentPlanCubit(double totalLira, QObject* parent)
    : BaseCubit(initialState(totalLira), parent) {}

void PartialPaymentPlanCubit::updateTotal(double totalLira) {
  const long long total = kurusFromLira(totalLira);
  // An unchanged total must leave the plan alone, since going on would drop the parts already
  // planned.
  if (total == state().totalKurus) return;
  auto next = state();
  next.totalKurus = total;
  next.parts.clear();
  next.entry = AmountEntry();
  emit(std::move(next));
}

void PartialPaymentPlanCubit::applyShare(PartialAmountShare share) {
  const long long open = state().remainingKurus();
  if (open == 0) return;
  // Integer division rounds down, and the share is of what is open, not of the total: with 1000
  // kuruş open a third is 333, and once that is added the next third is 667 / 3 = 222.
  const long long amount = open / partialAmountShareDivisor(share);
  // Half of 1 open kuruş is 0, which could not be added, so the entry stays as it was.
  if (amount == 0) return;
  setEntry(AmountEntry::fromKurus(amount));
}

void PartialPaymentPlanCubit::pressKey(const QString& key) { setEntry(state().entry.press(key)); }

void PartialPaymentPlanCubit::updateEntryText(const QString& text) { setEntry(AmountEntry::fromTyped(text)); }

void PartialPaymentPlanCubit::setEntry(AmountEntry entry) {
  if (entry == state().entry) return;
  auto next = state();
  next.entry = std::move(entry);
  emit(std::move(next));
}

void PartialPaymentPlanCubit::selectMethod(PaymentType method) {
  if (method == PaymentType::partial || method == state().selectedMethod) return;
  auto next = state();
  next.selectedMethod = method;
  emit(std::move(next));
}

void PartialPaymentPlanCubit::addPart() {
  if (!state().canAddEntry()) return;
  auto next = state();
  const long long amount = next.entry.kurus();
  // Searched in the copy, not in `state()`, because the part found is changed in place below.
  auto openAccount = std::find_if(next.parts.begin(), next.parts.end(),
                                  [](const PartialPaymentDraftPart& p) { return p.method == PaymentType::currentAccount; });
  if (next.selectedMethod == PaymentType::currentAccount && openAccount != next.parts.end()) {
    // One open-account part per plan: a second amount adds to it.
    openAccount->kurus += amount;
  } else {
    next.parts.push_back(PartialPaymentDraftPart{next.nextPartId, amount, next.selectedMethod});
    // The counter only goes up, also after a removal, so an id never names two different parts of
    // this plan.
    ++next.nextPartId;
  }
  next.entry = AmountEntry();
  emit(std::move(next));
}

void PartialPaymentPlanCubit::removePart(int id) {
  auto next = state();
  const auto removed = std::erase_if(next.parts, [id](const PartialPaymentDraftPart& p) { return p.id == id; });
  if (removed == 0) return;
  emit(std::move(next));
}

}  // namespace oklavo
