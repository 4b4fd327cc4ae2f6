#pragma once
// The routes of the basket screen.
// Any feature may open them: this header holds only their names and argument records.

#include <optional>

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kBasketRoute{"BasketRoute"};

struct BasketRouteArgs {
  static constexpr RouteName kRoute = kBasketRoute;

  std::optional<QString> key;
  bool showCheckoutButton = true;
  // Wire code of the basket's server status (active = 0 ... draftSale = 6).
  std::optional<int> initialBasketStatus;
  // Called with the basket line the cashier wants to edit.
  RouteCallback<void(const QVariant& basketLine)> onProductEdit;
  RouteCallback<void()> onDiscountRequested;
  bool autoNavigateToPayment = false;
  bool handlesSystemBack = true;

  OKLAVO_ROUTE_ARGS_FIELDS(BasketRouteArgs, key, showCheckoutButton, initialBasketStatus,
                           onProductEdit, onDiscountRequested, autoNavigateToPayment,
                           handlesSystemBack);
};

}  // namespace oklavo
