#include "feature/dashboard/model/widget_detail_models.h"

#include <nlohmann/json.hpp>

#include "core/model/json_read.h"

namespace oklavo {

namespace {

template <typename T>
std::optional<std::vector<T>> readList(const Json& object, const char* key) {
  const Json* list = jsonread::firstPresent(object, {key});
  if (!list) return std::nullopt;
  if (!list->is_array()) throw JsonReadError(std::string(key) + ": expected list, got " + list->type_name());
  std::vector<T> out;
  out.reserve(list->size());
  for (const Json& item : *list) out.push_back(T::fromJson(item));
  return out;
}

template <typename T>
Json writeList(const std::optional<std::vector<T>>& list) {
  if (!list) return nullptr;
  Json out = Json::array();
  for (const T& item : *list) out.push_back(item.toJson());
  return out;
}

Json orNullDate(const std::optional<QDateTime>& at) {
  return at ? Json(widgetDetailDateText(*at).toStdString()) : Json();
}

}  // namespace

DataTableColumn DataTableColumn::fromJson(const Json& json) {
  jsonread::requireObject(json, "DataTableColumn");
  return {jsonread::optText(json, {"key"}), jsonread::optText(json, {"header"}), jsonread::optText(json, {"type"}),
          jsonread::optText(json, {"align"})};
}

Json DataTableColumn::toJson() const {
  Json out = Json::object();
  out["key"] = jsonwrite::orNull(key);
  out["header"] = jsonwrite::orNull(label);
  out["type"] = jsonwrite::orNull(type);
  out["align"] = jsonwrite::orNull(align);
  return out;
}

DataTableRow DataTableRow::fromJson(const Json& json) {
  jsonread::requireObject(json, "DataTableRow");
  DataTableRow row;
  row.id = jsonread::optText(json, {"id"});
  if (const Json* cells = jsonread::optObject(json, {"cells"}, "cells")) row.cells = *cells;
  return row;
}

Json DataTableRow::toJson() const {
  Json out = Json::object();
  out["id"] = jsonwrite::orNull(id);
  out["cells"] = cells ? *cells : Json();
  return out;
}

QString widgetDetailDateText(const QDateTime& at) {
  // Qt keeps milliseconds only, so no microsecond digits ever follow.
  return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

Json WidgetDetailRequest::toJson() const {
  Json out = Json::object();
  out["widgetId"] = widgetId.toStdString();
  out["itemKey"] = jsonwrite::orNull(itemKey);
  out["period"] = jsonwrite::orNull(period);
  out["startDate"] = orNullDate(startDate);
  out["endDate"] = orNullDate(endDate);
  out["page"] = page;
  out["pageSize"] = pageSize;
  return out;
}

WidgetDetailConfiguration WidgetDetailConfiguration::fromJson(const Json& json) {
  jsonread::requireObject(json, "WidgetDetailConfiguration");
  return {jsonread::optTruncatedInt(json, {"variant"}), readList<DataTableColumn>(json, "columns"),
          jsonread::optTruncatedInt(json, {"pageSize"}), jsonread::optText(json, {"initialSortKey"})};
}

Json WidgetDetailConfiguration::toJson() const {
  Json out = Json::object();
  out["variant"] = jsonwrite::orNull(variant);
  out["columns"] = writeList(columns);
  out["pageSize"] = jsonwrite::orNull(pageSize);
  out["initialSortKey"] = jsonwrite::orNull(initialSortKey);
  return out;
}

WidgetDetailResponseData WidgetDetailResponseData::fromJson(const Json& json) {
  jsonread::requireObject(json, "WidgetDetailResponseData");
  return {readList<DataTableRow>(json, "rows")};
}

Json WidgetDetailResponseData::toJson() const {
  Json out = Json::object();
  out["rows"] = writeList(rows);
  return out;
}

WidgetDetailResponse WidgetDetailResponse::fromJson(const Json& json) {
  jsonread::requireObject(json, "WidgetDetailResponse");
  WidgetDetailResponse r;
  r.title = jsonread::optText(json, {"title"});
  if (const Json* data = jsonread::optObject(json, {"data"}, "data")) r.data = WidgetDetailResponseData::fromJson(*data);
  if (const Json* c = jsonread::optObject(json, {"configuration"}, "configuration")) {
    r.configuration = WidgetDetailConfiguration::fromJson(*c);
  }
  r.totalCount = jsonread::optTruncatedInt(json, {"totalCount"});
  r.page = jsonread::optTruncatedInt(json, {"page"});
  r.pageSize = jsonread::optTruncatedInt(json, {"pageSize"});
  return r;
}

Json WidgetDetailResponse::toJson() const {
  Json out = Json::object();
  out["title"] = jsonwrite::orNull(title);
  out["data"] = data ? data->toJson() : Json();
  out["configuration"] = configuration ? configuration->toJson() : Json();
  out["totalCount"] = jsonwrite::orNull(totalCount);
  out["page"] = jsonwrite::orNull(page);
  out["pageSize"] = jsonwrite::orNull(pageSize);
  return out;
}

}  // namespace oklavo
