#include "feature/dashboard/model/dashboard_models.h"

#include <algorithm>

#include "core/model/json_read.h"

namespace oklavo {

namespace {

std::optional<Json> optPayload(const Json& object, const char* key) {
  const Json* value = jsonread::optObject(object, {key}, key);
  return value ? std::optional<Json>(*value) : std::nullopt;
}

}  // namespace

std::optional<WidgetType> widgetTypeFromValue(std::optional<int> code) {
  if (!code || *code < 0 || *code > int(WidgetType::barLineChart)) return std::nullopt;
  return static_cast<WidgetType>(*code);
}

std::optional<WidgetQueryPeriod> widgetQueryPeriodFromValue(std::optional<int> code) {
  if (!code) return std::nullopt;
  switch (*code) {
    case 1: case 7: case 30: case 90: case 365: case 1001: case 1002: case 1003: case 1004: case 1005:
      return static_cast<WidgetQueryPeriod>(*code);
    default: return std::nullopt;
  }
}

PeriodOption PeriodOption::fromJson(const Json& json) {
  jsonread::requireObject(json, "PeriodOption");
  return {jsonread::optText(json, {"text"}), jsonread::optTruncatedInt(json, {"value"})};
}

Json PeriodOption::toJson() const {
  Json out = Json::object();
  out["text"] = jsonwrite::orNull(text);
  out["value"] = jsonwrite::orNull(value);
  return out;
}

std::optional<std::vector<PeriodOption>> readPeriodOptions(const Json& object, const char* key) {
  const Json* list = jsonread::firstPresent(object, {key});
  if (!list) return std::nullopt;
  if (!list->is_array()) throw JsonReadError(std::string(key) + ": expected list, got " + list->type_name());
  std::vector<PeriodOption> out;
  out.reserve(list->size());
  for (const Json& item : *list) out.push_back(PeriodOption::fromJson(item));
  return out;
}

WidgetLayout WidgetLayout::fromJson(const Json& json) {
  jsonread::requireObject(json, "WidgetLayout");
  return {jsonread::optTruncatedInt(json, {"xs"}), jsonread::optTruncatedInt(json, {"sm"}),
          jsonread::optTruncatedInt(json, {"md"}), jsonread::optTruncatedInt(json, {"lg"}),
          jsonread::optText(json, {"height"})};
}

Json DashboardRequest::toJson() const {
  Json out = Json::object();
  if (queries) {
    Json list = Json::array();
    for (const DashboardQuery& q : *queries) list.push_back(Json{{"key", q.key.toStdString()}, {"period", q.period}});
    out["queries"] = std::move(list);
  } else {
    out["queries"] = nullptr;
  }
  out["onlyCurrentSalesPoint"] = onlyCurrentSalesPoint;
  out["schemaVersion"] = schemaVersion;
  return out;
}

DashboardWidget DashboardWidget::fromJson(const Json& json) {
  jsonread::requireObject(json, "DashboardWidget");
  DashboardWidget w;
  w.id = jsonread::optText(json, {"id"});
  w.type = jsonread::optTruncatedInt(json, {"type"});
  w.order = jsonread::optTruncatedInt(json, {"order"});
  if (const Json* layout = jsonread::optObject(json, {"layout"}, "layout")) w.layout = WidgetLayout::fromJson(*layout);
  w.title = jsonread::optText(json, {"title"});
  w.subTitle = jsonread::optText(json, {"subTitle"});
  if (const Json* actions = jsonread::firstPresent(json, {"actions"})) {
    if (!actions->is_array()) throw JsonReadError("actions: expected list");
    w.actions = *actions;
  }
  w.kpiCard = optPayload(json, "kpiCard");
  w.lineChart = optPayload(json, "lineChart");
  w.donutChart = optPayload(json, "donutChart");
  w.rankingList = optPayload(json, "rankingList");
  w.dataTable = optPayload(json, "dataTable");
  w.progressList = optPayload(json, "progressList");
  w.barChart = optPayload(json, "barChart");
  w.rankingListMulti = optPayload(json, "rankingListMulti");
  w.taskList = optPayload(json, "taskList");
  return w;
}

DashboardResult DashboardResult::fromJson(const Json& json) {
  jsonread::requireObject(json, "DashboardResult");
  DashboardResult r;
  if (const Json* list = jsonread::firstPresent(json, {"widgets"})) {
    if (!list->is_array()) throw JsonReadError("widgets: expected list");
    std::vector<DashboardWidget> widgets;
    widgets.reserve(list->size());
    for (const Json& item : *list) widgets.push_back(DashboardWidget::fromJson(item));
    r.widgets = std::move(widgets);
  }
  r.globalPeriodOptions = readPeriodOptions(json, "globalPeriodOptions");
  return r;
}

std::vector<DashboardWidget> sortedWidgets(std::vector<DashboardWidget> widgets) {
  std::stable_sort(widgets.begin(), widgets.end(), [](const DashboardWidget& a, const DashboardWidget& b) {
    return a.order.value_or(0) < b.order.value_or(0);
  });
  return widgets;
}

}  // namespace oklavo
