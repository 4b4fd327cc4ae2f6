#pragma once
// The routes of the business dashboard and its drill-down.
// Any feature may open them: this header holds only their names and argument records.

#include <optional>

#include "core/router/route_args.h"

namespace oklavo {

inline constexpr RouteName kDashboardRoute{"DashboardRoute"};
inline constexpr RouteName kWidgetDetailRoute{"WidgetDetailRoute"};

struct WidgetDetailRouteArgs {
  static constexpr RouteName kRoute = kWidgetDetailRoute;
  static constexpr std::array<const char*, 3> kRequiredFields{"widgetId", "itemKey",
                                                              "periodLabel"};

  QString widgetId;
  QString itemKey;
  // None when a date range is given.
  std::optional<int> period;
  std::optional<QDateTime> startDate;
  std::optional<QDateTime> endDate;
  QString periodLabel;
  std::optional<QString> key;

  OKLAVO_ROUTE_ARGS_FIELDS(WidgetDetailRouteArgs,
                           widgetId, itemKey, period, startDate, endDate, periodLabel, key);
};

}  // namespace oklavo
