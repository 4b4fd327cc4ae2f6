#pragma once
// The routes of the payment-terminal waiting screen.
// Any feature may open them: this header holds only their names.

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kPosWaitingRoute{"PosWaitingRoute"};

}  // namespace oklavo
