#pragma once
// The routes of the customer list and the customer form.
// Any feature may open them: this header holds only their names and argument records.

#include <optional>

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kCustomersRoute{"CustomersRoute"};
inline constexpr RouteName kAddCustomerRoute{"AddCustomerRoute"};

struct AddCustomerRouteArgs {
  static constexpr RouteName kRoute = kAddCustomerRoute;

  // The customer detail to edit; an invalid value means a new customer.
  QVariant customer;
  // When false the screen sets up its own state holder.
  bool skipStateProvider = false;
  bool isDialog = false;
  bool requireMandatoryBillingFields = false;
  std::optional<QString> key;

  OKLAVO_ROUTE_ARGS_FIELDS(AddCustomerRouteArgs, customer, skipStateProvider, isDialog,
                           requireMandatoryBillingFields, key);
};

}  // namespace oklavo
