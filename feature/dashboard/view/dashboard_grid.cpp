/*
 * Turns the window's width class into column spans on a 12-column grid and packs the spans into
 * rows. The class picks which layout width applies, and the packing then works on the plain spans,
 * returning list positions so that the caller can find its widgets again.
 */
#include "feature/dashboard/view/dashboard_grid.h"

#include <algorithm>

namespace oklavo {

DashboardScreenClass dashboardScreenClassOf(const QString& widthClass) {
  const QString upper = widthClass.toUpper();
  if (upper == QLatin1String("DESKTOP")) return DashboardScreenClass::desktop;
  if (upper == QLatin1String("TABLET")) return DashboardScreenClass::tablet;
  return DashboardScreenClass::phone;
}

int widgetSpan(const std::optional<WidgetLayout>& layout, DashboardScreenClass screen) {
  if (!layout) return 12;
  std::optional<int> span;
  switch (screen) {
    case DashboardScreenClass::desktop: span = layout->lg ? layout->lg : layout->md; break;
    case DashboardScreenClass::tablet: span = layout->md ? layout->md : layout->sm; break;
    case DashboardScreenClass::phone: span = layout->xs; break;
  }
  // A span of 0 or below would give the card no width: it takes one column.
  return span ? std::max(1, *span) : 12;
}

std::vector<std::vector<DashboardRowItem>> groupIntoRows(const std::vector<int>& spans) {
  std::vector<std::vector<DashboardRowItem>> rows;
  std::vector<DashboardRowItem> current;
  int sum = 0;
  for (int i = 0; i < int(spans.size()); ++i) {
    const int span = spans[size_t(i)];
    // Rows fill greedily and keep the list order: spans 8, 6, 6 give [8], then [6, 6]. The check
    // for a non-empty row keeps a leading span above 12 from pushing an empty row.
    if (sum + span > 12 && !current.empty()) {
      rows.push_back(std::move(current));
      current.clear();
      sum = 0;
    }
    current.push_back({i, span});
    sum += span;
    if (sum >= 12) {
      rows.push_back(std::move(current));
      current.clear();
      sum = 0;
    }
  }
  if (!current.empty()) rows.push_back(std::move(current));
  return rows;
}

}  // namespace oklavo
