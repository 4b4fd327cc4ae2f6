#pragma once
// The route of the till sign-in.
// Any feature may open them: this header holds only their names.

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kPointOfSaleLoginRoute{"PointOfSaleLoginRoute"};

}  // namespace oklavo
