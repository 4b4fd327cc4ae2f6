#pragma once
// The dashboard exchange with the back-end: the till names the widgets to
// compute and the period of each, and receives the widgets to show (kind,
// place in the grid, texts and the data of their kind) and the periods the
// whole dashboard may be switched to. Integer codes are wire values.

#include <QString>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/utils/json_fwd.h"

namespace oklavo {

using DashboardJson = Json;

enum class WidgetType {
  kpiCard = 0,
  lineChart = 1,
  donutChart = 2,
  rankingList = 3,
  dataTable = 4,
  progressList = 5,
  barChart = 6,
  bubbleChart = 7,
  radarChart = 8,
  funnelChart = 9,
  heatMap = 10,
  gaugeChart = 11,
  taskList = 12,
  stackedBarList = 13,
  barLineChart = 14,
};
std::optional<WidgetType> widgetTypeFromValue(std::optional<int> code);

// The period codes the dashboard itself knows: rolling periods carry their
// number of days, calendar periods are numbered from 1001.
enum class WidgetQueryPeriod {
  today = 1,
  last7Days = 7,
  last30Days = 30,
  last90Days = 90,
  last365Days = 365,
  yesterday = 1001,
  thisWeek = 1002,
  thisMonth = 1003,
  lastMonth = 1004,
  lastWeek = 1005,
};
std::optional<WidgetQueryPeriod> widgetQueryPeriodFromValue(std::optional<int> code);

struct PeriodOption {
  std::optional<QString> text;
  std::optional<int> value;
  bool operator==(const PeriodOption&) const = default;
  static PeriodOption fromJson(const DashboardJson& json);
  DashboardJson toJson() const;
};
// A list under `key` of `object`: absent for a missing key or null.
std::optional<std::vector<PeriodOption>> readPeriodOptions(const DashboardJson& object, const char* key);

struct WidgetLayout {
  std::optional<int> xs;
  std::optional<int> sm;
  std::optional<int> md;
  std::optional<int> lg;
  std::optional<QString> height;
  bool operator==(const WidgetLayout&) const = default;
  static WidgetLayout fromJson(const DashboardJson& json);
};

struct DashboardQuery {
  QString key;
  int period = 1;
  bool operator==(const DashboardQuery&) const = default;
};

struct DashboardRequest {
  // Absent on the first load, which asks for the whole dashboard.
  std::optional<std::vector<DashboardQuery>> queries;
  bool onlyCurrentSalesPoint = true;
  int schemaVersion = 2;
  DashboardJson toJson() const;
};

struct DashboardWidget {
  std::optional<QString> id;
  std::optional<int> type;
  std::optional<int> order;
  std::optional<WidgetLayout> layout;
  std::optional<QString> title;
  std::optional<QString> subTitle;
  // Carried and compared, not shown.
  std::optional<DashboardJson> actions;
  // The payload slots, each a JSON object as sent: the view of the kind reads
  // its own slot.
  std::optional<DashboardJson> kpiCard;
  std::optional<DashboardJson> lineChart;
  std::optional<DashboardJson> donutChart;
  std::optional<DashboardJson> rankingList;
  std::optional<DashboardJson> dataTable;
  std::optional<DashboardJson> progressList;
  std::optional<DashboardJson> barChart;
  std::optional<DashboardJson> rankingListMulti;
  std::optional<DashboardJson> taskList;

  bool operator==(const DashboardWidget&) const = default;
  // Throws `JsonReadError` on a value of the wrong kind.
  static DashboardWidget fromJson(const DashboardJson& json);
};

struct DashboardResult {
  std::optional<std::vector<DashboardWidget>> widgets;
  std::optional<std::vector<PeriodOption>> globalPeriodOptions;
  bool operator==(const DashboardResult&) const = default;
  static DashboardResult fromJson(const DashboardJson& json);
};

// Sorted by order (absent counts as 0), equal orders keeping their places.
std::vector<DashboardWidget> sortedWidgets(std::vector<DashboardWidget> widgets);

}  // namespace oklavo
