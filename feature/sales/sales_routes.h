#pragma once
// The routes of the sales screen and the tablet payment route.
// Any feature may open them: this header holds only their names and argument records.

#include <optional>

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kSalesRoute{"SalesRoute"};
inline constexpr RouteName kTabletPaymentRouteRoute{"TabletPaymentRouteRoute"};

struct SalesRouteArgs {
  static constexpr RouteName kRoute = kSalesRoute;

  std::optional<QString> key;
  // Search text placed in the product search when the sales screen opens.
  std::optional<QString> initialSearchQuery;

  OKLAVO_ROUTE_ARGS_FIELDS(SalesRouteArgs, key, initialSearchQuery);
};

}  // namespace oklavo
