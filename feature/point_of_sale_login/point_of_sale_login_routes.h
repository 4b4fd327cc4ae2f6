#pragma once
// The routes of the till sign-in and the pairing scan of a linked till (no screen yet).
// Any feature may open them: this header holds only their names.

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kPointOfSaleLoginRoute{"PointOfSaleLoginRoute"};
inline constexpr RouteName kPairingScanRoute{"PairingScanRoute"};

}  // namespace oklavo
