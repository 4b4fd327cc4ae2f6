#pragma once
// The customer attached to the current sale: one state holder for the whole
// application (registered once), read by the sale screens, the park dialog
// and the basket engine. It starts with no customer.

#include <optional>

#include "core/customer/customer_model.h"
#include "core/utils/base_cubit.h"

namespace oklavo {

struct SelectedCustomerState {
  std::optional<CustomerModel> selectedCustomer;
  bool operator==(const SelectedCustomerState&) const = default;
};

class SelectedCustomerCubit : public BaseCubit<SelectedCustomerState> {
 public:
  explicit SelectedCustomerCubit(QObject* parent = nullptr) : BaseCubit(SelectedCustomerState{}, parent) {}
  QString cubitName() const override { return QStringLiteral("SelectedCustomerCubit"); }

  void selectCustomer(CustomerModel customer) { emit(SelectedCustomerState{std::move(customer)}); }
  void clearCustomer() { emit(SelectedCustomerState{}); }
};

}  // namespace oklavo
