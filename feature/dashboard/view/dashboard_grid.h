#pragma once
// The dashboard's 12-column grid: the span of a widget on the window's screen
// class and the grouping of the widgets into rows.

#include <QString>
#include <vector>

#include "feature/dashboard/model/dashboard_models.h"

namespace oklavo {

// The dashboard knows three classes: desktop, tablet and everything else
// (phones and the 4K class alike) as phone.
enum class DashboardScreenClass { phone, tablet, desktop };
// From the kit's width class ("MOBILE", "TABLET", "DESKTOP", "4K").
DashboardScreenClass dashboardScreenClassOf(const QString& widthClass);

// Desktop: lg, else md; tablet: md, else sm; phone: xs; else (and without a
// layout) 12. Spans below 1 count as 1.
int widgetSpan(const std::optional<WidgetLayout>& layout, DashboardScreenClass screen);

struct DashboardRowItem {
  int index = 0;  // into the widget list
  int span = 12;
  bool operator==(const DashboardRowItem&) const = default;
};

// Rows of at most 12 columns in list order; a widget of span 12 or more
// stands alone.
std::vector<std::vector<DashboardRowItem>> groupIntoRows(const std::vector<int>& spans);

}  // namespace oklavo
