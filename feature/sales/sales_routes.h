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
  static constexpr const char* kTypeName = "SalesRouteArgs";
  static constexpr std::array<const char*, 2> kFieldNames{"key", "initialSearchQuery"};
  static constexpr std::array<const char*, 0> kRequiredFields{};

  std::optional<QString> key;
  // Search text placed in the product search when the sales screen opens.
  std::optional<QString> initialSearchQuery;

  auto fields() const { return std::tie(key, initialSearchQuery); }
  auto fields() { return std::tie(key, initialSearchQuery); }
  bool operator==(const SalesRouteArgs&) const = default;
};

}  // namespace oklavo
