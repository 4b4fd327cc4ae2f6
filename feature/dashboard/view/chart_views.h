#pragma once
// The data rules of the chart and list cards of the dashboard: each function
// reads the payload of its kind and gives what the card draws, as a map that
// the QML card lays out and `ChartCanvas` paints. Nothing here knows pixels;
// the sizes of the screen class stay in QML.
//
// Every function throws `JsonReadError` on a value of the wrong kind. Numbers
// that are not finite count as 0, texts from the back-end are cut to
// `kShownTextLimit` characters, and a series longer than `kLinePointLimit`
// points is thinned to that many (each bucket keeps its lowest and highest
// point, so peaks stay visible) before it reaches the painter.

#include <QColor>
#include <QPolygonF>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "core/utils/json_fwd.h"

namespace oklavo {

struct DashboardWidget;

inline constexpr int kShownTextLimit = 200;
inline constexpr int kLinePointLimit = 600;

// The light theme's colours the cards use.
namespace dashboard_colors {
inline const QColor primary{0x4C, 0x13, 0xD8};
inline const QColor success{0x5A, 0xF2, 0x62};
inline const QColor error{0xFF, 0x00, 0x04};
inline const QColor amber{0xFF, 0xB9, 0x00};
inline const QColor muted{0x6B, 0x72, 0x80};
inline const QColor surface{0xF4, 0xF4, 0xF4};
inline const QColor surfaceHighest{0xE6, 0xE0, 0xE9};
}  // namespace dashboard_colors

// Every map carries "empty" (the card shows its empty state, centred) and
// "emptyText"; the keys of each kind are listed at its function.

// Bar chart: "trend", "chart" (for ChartCanvas), "legend" [{color, name,
// sub}] or, for the trend bars, "note".
QVariantMap barChartView(const std::optional<Json>& payload);
// Line chart: "chart", "showLegend", "legend" [{color, name}].
QVariantMap lineChartView(const std::optional<Json>& payload);
// Bar-and-line chart: "chart", "badge", "barName", "lineName", "lineColor",
// "hasLine".
QVariantMap barLineChartView(const std::optional<Json>& payload);
// Donut: "chart", "pie", "legendBesideAllowed" (when "right"), "totalText",
// "legend" [{color, label, value, icon, iconAsset}].
QVariantMap donutChartView(const std::optional<Json>& payload);
// Plain ranking: "rows" [{rank, badgeColor, name, value, image}].
QVariantMap rankingListView(const std::optional<Json>& payload);
// Ranking by metric: "metric" ("amount" or "qty"), "amountRows" and
// "qtyRows" [{name, main, side, share, color}] (share 0.01 to 1).
QVariantMap rankingListMultiView(const std::optional<Json>& payload);
// Progress rows: "rows" [{name, valueText, ratio, color, percentText}],
// "showPercentage".
QVariantMap progressListView(const std::optional<Json>& payload);
// Stacked bar list (reads the donut payload): "segments" [{share, color}],
// "rows" [{label, value, percent, color, active}], "totalText".
QVariantMap stackedBarListView(const std::optional<Json>& payload);
// Task list: "dependent", "others" [{key, label, badge, value, color,
// clickable}], "divider".
QVariantMap taskListView(const std::optional<Json>& payload);
// Data table: "comparison", "headers" [{text, alignRight}], "rows"
// [[{text, kind ("text", "bar", "badge"), ratio, alignRight, active}]],
// "totals" (empty when none) [{text, alignRight}].
QVariantMap dataTableView(const std::optional<Json>& payload);

// The view of a widget of any kind: the map of its kind with "view" (the
// QML content to use: "bar", "line", "barLine", "donut", "ranking",
// "rankingMulti", "progress", "stacked", "tasks", "table"), or an empty map
// for a kind without a view here (the KPI card and the placeholder are the
// screen's own). `periods` receives the payload's "periodLists".
QVariantMap widgetContentView(const DashboardWidget& widget, std::optional<Json>* periodsPayload);

// The rules the views share, exposed for their tests.
// Thins `points` (x ascending) to at most `limit` points, keeping each
// bucket's lowest and highest in their order.
QPolygonF decimatePoints(const QPolygonF& points, int limit);
// The bar-and-line axis maximum: 100 for 0 or less, else rounded up to a
// half step of the largest power of ten not above it.
double niceAxisMax(double value);
// The progress colour of a percentage against the two thresholds.
QColor progressColor(double percent, int warningThreshold, int successThreshold);
// The colour of a sales channel by its label.
QColor channelColor(const std::optional<QString>& label);
// "2 adet", "3 kg": the quantity rounded, halves away from zero.
QString quantityText(double qty, const std::optional<QString>& unit);

}  // namespace oklavo
