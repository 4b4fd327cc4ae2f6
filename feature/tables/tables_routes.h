#pragma once
// The routes of the table plan and the reservations.
// Any feature may open them: this header holds only their names.

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kTablePlanRoute{"TablePlanRoute"};
inline constexpr RouteName kReservationRoute{"ReservationRoute"};

}  // namespace oklavo
