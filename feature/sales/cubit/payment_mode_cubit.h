#pragma once
// The payment mode chosen on the tablet payment route: the whole basket, a
// split payment or a group of lines. Starts in `full`.

#include "core/utils/base_cubit.h"
#include "feature/sales/model/payment_type_list.h"

namespace oklavo {

class PaymentModeCubit : public BaseCubit<SalePaymentMode> {
 public:
  explicit PaymentModeCubit(QObject* parent = nullptr) : BaseCubit(SalePaymentMode::full, parent) {}
  QString cubitName() const override { return QStringLiteral("PaymentModeCubit"); }

  void select(SalePaymentMode mode) { emit(mode); }
};

}  // namespace oklavo
