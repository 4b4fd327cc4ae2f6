#pragma once
// The per-line payment: the cashier ticks basket lines and one method; the sum
// of the ticked lines is paid for those line ids. Amounts are integer kuruş.

#include <QStringList>
#include <vector>

#include "core/enum/payment_type.h"
#include "core/utils/base_cubit.h"
#include "feature/sales/model/product_payment_selectable_item.h"

namespace oklavo {

struct ProductPaymentPlanState {
  std::vector<ProductPaymentSelectableItem> items;
  // In the order they were ticked.
  QStringList selectedLineIds;
  PaymentType selectedMethod = PaymentType::creditCard;

  // The ticked ids compare as a set.
  bool operator==(const ProductPaymentPlanState& other) const;

  long long totalKurus() const;
  long long selectedKurus() const;
  // Never below 0.
  long long remainingKurus() const;
  // 0..1; 0 when nothing is offered.
  double selectedRatio() const;
  bool canSubmit() const { return selectedKurus() > 0; }
  const QStringList& selectedLineIdList() const { return selectedLineIds; }
};

QString toString(const ProductPaymentPlanState& state);

class ProductPaymentPlanCubit : public BaseCubit<ProductPaymentPlanState> {
 public:
  explicit ProductPaymentPlanCubit(std::vector<ProductPaymentSelectableItem> items, QObject* parent = nullptr);

  QString cubitName() const override { return QStringLiteral("ProductPaymentPlanCubit"); }

  // New rows after a basket change; ticked ids of rows that are gone drop out.
  void updateItems(std::vector<ProductPaymentSelectableItem> items);
  // Ticks the line, or unticks it when it was ticked.
  void toggleItemSelection(const QString& lineId);
  // `partial` is ignored.
  void selectMethod(PaymentType method);
};

}  // namespace oklavo
