#pragma once
// The routes of the master till's linked-till screens.
// Any feature may open them: this header holds only their names.

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kPairingScanRoute{"PairingScanRoute"};

}  // namespace oklavo
