#pragma once
// The drill-down exchange of a dashboard item: the till asks for one page of
// the records behind a widget's item (a KPI figure, a pending task), for a
// period code or an explicit date range, and receives the table's columns
// (first page) and the page's rows.
//   POST /BusinessInsights/WidgetDetail  WidgetDetailRequest -> ApiResult<WidgetDetailResponse>

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "core/utils/json_fwd.h"

namespace oklavo {

// One column of a dashboard table or of the drill-down table.
struct DataTableColumn {
  std::optional<QString> key;
  std::optional<QString> label;  // "header" on the wire
  std::optional<QString> type;   // "date", "amount", "number", "badge" or plain text
  std::optional<QString> align;  // "right" or anything else
  bool operator==(const DataTableColumn&) const = default;
  static DataTableColumn fromJson(const Json& json);
  Json toJson() const;
};

// One row: the record's id and its cells by column key (any JSON value).
struct DataTableRow {
  std::optional<QString> id;
  std::optional<Json> cells;
  bool operator==(const DataTableRow&) const = default;
  static DataTableRow fromJson(const Json& json);
  Json toJson() const;
};

struct WidgetDetailRequest {
  static constexpr int kPageSize = 25;
  QString widgetId;
  std::optional<QString> itemKey;
  std::optional<int> period;
  // A date-time without a zone counts as local time.
  std::optional<QDateTime> startDate;
  std::optional<QDateTime> endDate;
  int page = 1;
  int pageSize = kPageSize;
  bool operator==(const WidgetDetailRequest&) const = default;
  // Every key, in wire order; a missing value as null, dates in UTC with
  // milliseconds and a trailing Z.
  Json toJson() const;
};

// "2025-03-01T21:00:00.000Z"
QString widgetDetailDateText(const QDateTime& at);

struct WidgetDetailConfiguration {
  std::optional<int> variant;
  std::optional<std::vector<DataTableColumn>> columns;
  std::optional<int> pageSize;
  std::optional<QString> initialSortKey;
  bool operator==(const WidgetDetailConfiguration&) const = default;
  static WidgetDetailConfiguration fromJson(const Json& json);
  Json toJson() const;
};

struct WidgetDetailResponseData {
  std::optional<std::vector<DataTableRow>> rows;
  bool operator==(const WidgetDetailResponseData&) const = default;
  static WidgetDetailResponseData fromJson(const Json& json);
  Json toJson() const;
};

struct WidgetDetailResponse {
  std::optional<QString> title;
  std::optional<WidgetDetailResponseData> data;
  std::optional<WidgetDetailConfiguration> configuration;
  std::optional<int> totalCount;
  std::optional<int> page;
  std::optional<int> pageSize;
  bool operator==(const WidgetDetailResponse&) const = default;
  // Throws `JsonReadError` on a value of another kind than listed.
  static WidgetDetailResponse fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace oklavo
