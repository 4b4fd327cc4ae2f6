#pragma once
// The routes of the parked receipts.
// Any feature may open them: this header holds only their names and argument records.

#include <optional>

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kReceiptParkRoute{"ReceiptParkRoute"};

struct ReceiptParkRouteArgs {
  static constexpr RouteName kRoute = kReceiptParkRoute;
  static constexpr const char* kTypeName = "ReceiptParkRouteArgs";
  static constexpr std::array<const char*, 3> kFieldNames{"key", "hideAppBar",
                                                          "onBasketActivated"};
  static constexpr std::array<const char*, 0> kRequiredFields{};

  std::optional<QString> key;
  bool hideAppBar = false;
  // Called after a parked receipt became the active basket.
  RouteCallback<void()> onBasketActivated;

  auto fields() const { return std::tie(key, hideAppBar, onBasketActivated); }
  auto fields() { return std::tie(key, hideAppBar, onBasketActivated); }
  bool operator==(const ReceiptParkRouteArgs&) const = default;
};

}  // namespace oklavo
