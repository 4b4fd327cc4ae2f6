#pragma once
// The routes of the home screen and the scale screens of its account menu (no screens yet).
// Any feature may open them: this header holds only their names.

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kHomeRoute{"HomeRoute"};
inline constexpr RouteName kScaleSettingsRoute{"ScaleSettingsRoute"};
inline constexpr RouteName kScalePluListRoute{"ScalePluListRoute"};

}  // namespace oklavo
