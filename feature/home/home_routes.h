#pragma once
// The routes of the home screen (its page is this feature's HomeView) and of the scale
// screens its account menu opens (their pages are the scale_setup feature's).
// Any feature may open them: this header holds only their names.

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kHomeRoute{"HomeRoute"};
inline constexpr RouteName kScaleSettingsRoute{"ScaleSettingsRoute"};
inline constexpr RouteName kScalePluListRoute{"ScalePluListRoute"};

}  // namespace oklavo
