#pragma once
// The routes of the parked receipts.
// Any feature may open them: this header holds only their names and argument records.

#include <optional>

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kReceiptParkRoute{"ReceiptParkRoute"};

struct ReceiptParkRouteArgs {
  static constexpr RouteName kRoute = kReceiptParkRoute;

  std::optional<QString> key;
  bool hideAppBar = false;
  // Called after a parked receipt became the active basket.
  RouteCallback<void()> onBasketActivated;

  OKLAVO_ROUTE_ARGS_FIELDS(ReceiptParkRouteArgs, key, hideAppBar, onBasketActivated);
};

}  // namespace oklavo
