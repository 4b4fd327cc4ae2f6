#pragma once
// The routes of the user sign-in.
// Any feature may open them: this header holds only their names.

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kLoginRoute{"LoginRoute"};

}  // namespace oklavo
