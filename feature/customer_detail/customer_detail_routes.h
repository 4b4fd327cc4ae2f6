#pragma once
// The routes of the account card.
// Any feature may open them: this header holds only their names and argument records.

#include <optional>

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kCustomerDetailRoute{"CustomerDetailRoute"};

struct CustomerDetailRouteArgs {
  static constexpr RouteName kRoute = kCustomerDetailRoute;
  static constexpr std::array<const char*, 1> kRequiredFields{"customerId"};

  QString customerId;
  std::optional<QString> key;

  // Opened without arguments, the customer id comes from the path parameter "id".
  static constexpr const char* kPathParameter = "id";
  QString pathParameterValue() const { return customerId; }
  static CustomerDetailRouteArgs fromPathParameter(const QString& id) {
    CustomerDetailRouteArgs args;
    args.customerId = id;
    return args;
  }

  OKLAVO_ROUTE_ARGS_FIELDS(CustomerDetailRouteArgs, customerId, key);
};

}  // namespace oklavo
