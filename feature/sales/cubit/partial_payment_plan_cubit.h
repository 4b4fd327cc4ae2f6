#pragma once
// The split payment panel's state holder: the cashier splits the basket total
// into parts, each paid by one method. Amounts are integer kuruş; a part is
// only added when it fits in what is open, so the parts never exceed the
// total, and a new total drops every part.

#include "core/utils/base_cubit.h"
#include "feature/sales/cubit/partial_payment_plan_state.h"

namespace oklavo {

class PartialPaymentPlanCubit : public BaseCubit<PartialPaymentPlanState> {
 public:
  // `totalLira` is the basket total.
  explicit PartialPaymentPlanCubit(double totalLira, QObject* parent = nullptr);

  QString cubitName() const override { return QStringLiteral("PartialPaymentPlanCubit"); }

  void updateTotal(double totalLira);
  void applyShare(PartialAmountShare share);
  // "0".."9", "." or "BACKSPACE".
  void pressKey(const QString& key);
  void updateEntryText(const QString& text);
  // `partial` is never the method of a part and is ignored.
  void selectMethod(PaymentType method);
  void addPart();
  void removePart(int id);

 private:
  void setEntry(AmountEntry entry);
};

}  // namespace oklavo
