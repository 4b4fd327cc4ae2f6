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
  static constexpr const char* kTypeName = "AddCustomerRouteArgs";
  static constexpr std::array<const char*, 5> kFieldNames{
      "customer", "skipStateProvider", "isDialog", "requireMandatoryBillingFields", "key"};
  static constexpr std::array<const char*, 0> kRequiredFields{};

  // The customer detail to edit; an invalid value means a new customer.
  QVariant customer;
  // When false the screen sets up its own state holder.
  bool skipStateProvider = false;
  bool isDialog = false;
  bool requireMandatoryBillingFields = false;
  std::optional<QString> key;

  auto fields() const {
    return std::tie(customer, skipStateProvider, isDialog, requireMandatoryBillingFields, key);
  }
  auto fields() {
    return std::tie(customer, skipStateProvider, isDialog, requireMandatoryBillingFields, key);
  }
  bool operator==(const AddCustomerRouteArgs&) const = default;
};

}  // namespace oklavo
