/*
 * Holds the basket lines on offer, the ticked line ids and one payment method, and works out the
 * amounts from them on demand. Ticks are stored as ids apart from the rows, so they survive a
 * replacement of the rows, and `updateItems` drops those without a row.
 */
#include "feature/sales/cubit/product_payment_plan_cubit.h"

#include <QSet>
#include <algorithm>

namespace oklavo {

// Ids ticked as "a", "b" equal "b", "a", while the rows must match in order too.
bool ProductPaymentPlanState::operator==(const ProductPaymentPlanState& other) const {
  return items == other.items && selectedMethod == other.selectedMethod &&
         QSet<QString>(selectedLineIds.begin(), selectedLineIds.end()) ==
             QSet<QString>(other.selectedLineIds.begin(), other.selectedLineIds.end());
}

long long ProductPaymentPlanState::totalKurus() const {
  long long sum = 0;
  for (const auto& item : items) sum += item.amountKurus;
  return sum;
}

long long ProductPaymentPlanState::selectedKurus() const {
  long long sum = 0;
  // Walks the rows rather than the ids, so an id without a row adds nothing.
  for (const auto& item : items)
    if (selectedLineIds.contains(item.lineId)) sum += item.amountKurus;
  return sum;
}

long long ProductPaymentPlanState::remainingKurus() const {
  const long long open = totalKurus() - selectedKurus();
  return open < 1 ? 0 : open;
}

// Ticking 2500 of 10000 kuruş gives 0.25; a total below 1 returns early, before the division.
double ProductPaymentPlanState::selectedRatio() const {
  const long long total = totalKurus();
  if (total < 1) return 0.0;
  return std::clamp(double(selectedKurus()) / double(total), 0.0, 1.0);
}

QString toString(const ProductPaymentPlanState& state) {
  QStringList items;
  for (const auto& item : state.items) items << toString(item);
  return QStringLiteral("ProductPaymentPlanState(items: [%1], selectedLineIds: [%2], selectedMethod: %3)")
      .arg(items.join(QStringLiteral(", ")), state.selectedLineIds.join(QStringLiteral(", ")), toString(state.selectedMethod));
}

ProductPaymentPlanCubit::ProductPaymentPlanCubit(std::vector<ProductPaymentSelectableItem> items, QObject* parent)
    : BaseCubit(ProductPaymentPlanState{std::move(items), {}, PaymentType::creditCard}, parent) {}

void ProductPaymentPlanCubit::updateItems(std::vector<ProductPaymentSelectableItem> items) {
  auto next = state();
  QStringList kept;
  for (const auto& id : next.selectedLineIds) {
    // Has to run before `items` is moved into the new state below. The ids kept stay in the order
    // they were ticked.
    if (std::any_of(items.begin(), items.end(), [&id](const ProductPaymentSelectableItem& i) { return i.lineId == id; }))
      kept << id;
  }
  next.items = std::move(items);
  next.selectedLineIds = kept;
  emit(std::move(next));
}

void ProductPaymentPlanCubit::toggleItemSelection(const QString& lineId) {
  auto next = state();
  // removeOne() returns false when the id was not ticked, and only then is it appended, so
  // toggling never lists an id twice.
  if (!next.selectedLineIds.removeOne(lineId)) next.selectedLineIds << lineId;
  emit(std::move(next));
}

void ProductPaymentPlanCubit::selectMethod(PaymentType method) {
  if (method == PaymentType::partial || method == state().selectedMethod) return;
  auto next = state();
  next.selectedMethod = method;
  emit(std::move(next));
}

}  // namespace oklavo
