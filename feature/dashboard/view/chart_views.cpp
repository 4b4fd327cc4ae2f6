/*
 * Turns the JSON payload of a dashboard widget into the map its card shows: finished texts,
 * colours as text, rows, and for charts a nested "chart" map whose keys `ChartCanvas` reads.
 * `widgetContentView` picks the payload and the builder by the widget's type. A builder reads and
 * checks its payload, then hands back either an `emptyView` or the full map with scale, labels and
 * rows worked out. A field found to be of the wrong kind throws `JsonReadError` out of the
 * builder, so no half-filled map is returned. Apart from constant tables, nothing is kept between
 * calls.
 */
#include "feature/dashboard/view/chart_views.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/model/json_read.h"
#include "core/utils/chart_utils.h"
#include "core/utils/date_time_helper.h"
#include "feature/dashboard/model/dashboard_models.h"
#include "l10n/app_localizations.h"
#include "l10n/home_texts_tr.h"

namespace oklavo {

namespace {

namespace c = dashboard_colors;
using jsonread::optNumber;
using jsonread::optObject;
using jsonread::optText;
using jsonread::optTruncatedInt;

const AppLocalizations& texts() {
  static const AppLocalizationsTr tr;
  return tr;
}

// Cuts a long text from the payload before it reaches the layout; the result can be one character
// longer than the limit, because of the ellipsis. The overload treats an absent text as empty.
QString shown(const QString& text) { return text.size() > kShownTextLimit ? text.left(kShownTextLimit) + QChar(0x2026) : text; }
QString shown(const std::optional<QString>& text) { return shown(text.value_or(QString())); }

// NaN and infinity count as 0, since they would otherwise spread through the maxima and scales
// worked out below.
double finite(double v) { return std::isfinite(v) ? v : 0.0; }
double numberOr0(const Json& object, const char* key) { return finite(optNumber(object, {key}).value_or(0.0)); }

// Absent and null both give no value, so the caller's `value_or` sets the default; anything else
// that is not a boolean throws, a text "true" or the number 1 included.
std::optional<bool> optBool(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) throw JsonReadError(std::string(key) + ": expected boolean");
  return it->get<bool>();
}

// The list of objects under data.<key> of a payload (none when any level is
// absent).
std::vector<const Json*> dataList(const std::optional<Json>& payload, const char* key) {
  // The pointers lead into the payload itself: nothing is copied, and they hold only while the
  // payload lives unchanged. The builders use them within one call.
  std::vector<const Json*> out;
  if (!payload) return out;
  jsonread::requireObject(*payload, "payload");
  const Json* data = optObject(*payload, {"data"}, "data");
  if (!data) return out;
  const auto it = data->find(key);
  if (it == data->end() || it->is_null()) return out;
  if (!it->is_array()) throw JsonReadError(std::string(key) + ": expected list");
  for (const Json& item : *it) {
    jsonread::requireObject(item, key);
    out.push_back(&item);
  }
  return out;
}

const Json* configurationOf(const std::optional<Json>& payload) {
  if (!payload) return nullptr;
  return optObject(*payload, {"configuration"}, "configuration");
}

// `HexArgb` keeps the alpha, which the tints further down need; the plain name would drop it.
QString colorText(const QColor& color) { return color.name(QColor::HexArgb); }
QColor colorOf(const Json& item, const QColor& fallback) { return parseHexColor(optText(item, {"color"}), fallback); }

// Axis labels every `step` from `from` to `to`, both ends included.
QVariantList axisLabels(double from, double to, double step, const std::function<QString(double)>& text) {
  QVariantList out;
  if (!(step > 0)) return out;
  // Whole steps that fit: 0 to 110 by 25 gives floor(4.4) = 4 and the labels 0, 25, 50, 75 and
  // 100. The 1e-9 rescues an exact division that rounding puts just below a whole number. The
  // canvas counts its grid lines in the same way, cap of 40 included.
  const int count = int(std::floor((to - from) / step + 1e-9));
  for (int i = 0; i <= std::min(count, 40); ++i) {
    // Multiplied out from the index, as adding the step again and again would pile up rounding
    // errors.
    const double v = from + i * step;
    out.push_back(QVariantMap{{QStringLiteral("v"), v}, {QStringLiteral("text"), text(v)}});
  }
  return out;
}

QVariantMap emptyView(const QString& emptyText) {
  return {{QStringLiteral("empty"), true}, {QStringLiteral("emptyText"), emptyText}};
}

// 2.5 becomes 3 and -2.5 becomes -3. NaN and infinity are turned into 0 first, since `llround` has
// no defined result for them.
long long roundHalfAway(double v) { return (long long)std::llround(finite(v)); }

}  // namespace

// ---- shared rules

QPolygonF decimatePoints(const QPolygonF& points, int limit) {
  // Thins a series but keeps its peaks and dips: the points are split into limit / 2 runs, and
  // each gives its lowest and its highest point. 1000 points with limit 200 make 100 runs of 10
  // and at most 200 points. The floor of 4 keeps at least two runs.
  limit = std::max(limit, 4);
  if (points.size() <= limit) return points;
  QPolygonF out;
  const int buckets = limit / 2;
  const double per = double(points.size()) / buckets;
  out.reserve(limit);
  for (int b = 0; b < buckets; ++b) {
    const int from = int(b * per);
    const int to = std::min(int(points.size()), int((b + 1) * per));
    if (from >= to) continue;
    int lo = from, hi = from;
    for (int i = from; i < to; ++i) {
      if (points[i].y() < points[lo].y()) lo = i;
      if (points[i].y() > points[hi].y()) hi = i;
    }
    // Put back in index order, whichever of the two came first, because x must keep rising:
    // `lineValuesAt` does a binary search on it. A flat run has one point for both and gives it
    // once.
    out.push_back(points[std::min(lo, hi)]);
    if (lo != hi) out.push_back(points[std::max(lo, hi)]);
  }
  return out;
}

double niceAxisMax(double x) {
  // Zero, negative and non-finite input gives an axis to 100, so the callers can divide by the
  // result.
  if (!(x > 0) || !std::isfinite(x)) return 100.0;
  double base = 1.0;
  while (base * 10.0 <= x) base *= 10.0;
  // Rounds up to the next half of the leading power of ten: 230 has base 100 and step 50, 230 / 50
  // = 4.6 goes up to 5, so 250. The base does not go below 1, so 0.3 gives 0.5. The 1e-12 keeps an
  // exact multiple such as 100 where it is.
  const double step = base / 2.0;
  return std::ceil(x / step - 1e-12) * step;
}

// Thresholds count from their own value on: with 50 and 80, 80 is a success, while 79.9 and 50 are
// amber. The success threshold is tested first.
QColor progressColor(double percent, int warningThreshold, int successThreshold) {
  if (percent >= successThreshold) return c::success;
  if (percent >= warningThreshold) return c::amber;
  return c::error;
}

// Finds the fixed colour of a payment channel by its Turkish label, so spelling variants are
// levelled first: "Havale / EFT" becomes "havale/eft". A label not in the table, or none at all,
// gives the light grey.
QColor channelColor(const std::optional<QString>& label) {
  QString s = label.value_or(QString()).trimmed();
  // Lower-cased by the locale-independent rules, blanks around "/" dropped.
  s = s.toLower();
  static const QRegularExpression aroundSlash(QStringLiteral("\\s*/\\s*"));
  s.replace(aroundSlash, QStringLiteral("/"));
  static const QHash<QString, QColor> colors{
      {QStringLiteral("kredi/banka kartı"), c::primary},
      {QStringLiteral("nakit"), QColor(0xA9, 0x8F, 0xEE)},
      {QStringLiteral("havale/eft"), QColor(0xCF, 0xC2, 0xF4)},
      {QStringLiteral("açık hesap"), QColor(0xE7, 0xE2, 0xF3)},
  };
  return colors.value(s, QColor(0xD1, 0xD5, 0xDB));
}

// The amount is shown whole: 2.5 with the unit "kg" gives "3 kg". Without a unit the word for
// pieces stands in.
QString quantityText(double qty, const std::optional<QString>& unit) {
  return QString::number(roundHalfAway(qty)) + QLatin1Char(' ') +
         (unit ? shown(*unit) : dashboard_texts::pieces());
}

// ---- bar chart

QVariantMap barChartView(const std::optional<Json>& payload) {
  const std::vector<const Json*> series = dataList(payload, "series");
  const Json* configuration = configurationOf(payload);
  bool showGrid = true;
  bool trend = false;
  if (configuration) {
    showGrid = optBool(*configuration, "showGrid").value_or(true);
    // Variant 2 is the trend form: one bar per item with a tooltip of its own and no legend. Any
    // other variant, or none, groups the items by key. The configuration is read before the empty
    // check, so a wrong kind in it is reported even without data.
    trend = optTruncatedInt(*configuration, {"variant"}) == 2;
    (void)optTruncatedInt(*configuration, {"borderRadius"});
    (void)optText(*configuration, {"barWidth"});
  }
  if (series.empty()) return emptyView(dashboard_texts::noData());

  double maxValue = 0;
  for (const Json* item : series) maxValue = std::max(maxValue, numberOr0(*item, "value"));
  // Four steps up to the largest value, while the axis ends 10% above it: a largest value of 200
  // gives labels 0, 50, 100, 150 and 200 on an axis to 220. When no value is above 0, the step and
  // the axis are both 1 instead, which keeps the scale usable.
  const double step = maxValue > 0 ? maxValue / 4 : 1;

  QVariantList groups;
  QVariantList refLines;
  QVariantList legend;
  // The running day is known only by the wording of its sub-value, so a change of that text in the
  // reply would remove the highlight and the reference line.
  const auto isToday = [](const Json& item) {
    const auto sub = optText(item, {"subValue"});
    return sub && sub->startsWith(QStringLiteral("Gün devam ediyor"));
  };
  if (trend) {
    for (const Json* item : series) {
      const bool today = isToday(*item);
      const double v = numberOr0(*item, "value");
      const QColor fallback = today ? c::primary : QColor(0x9B, 0x8B, 0xEA);
      // A colour in the payload goes before the highlight; only an item without one shows today in
      // the primary colour.
      const QColor color = optText(*item, {"color"}) ? colorOf(*item, QColor(0x9B, 0x8B, 0xEA)) : fallback;
      const QString label = shown(optText(*item, {"xAxisLabel"}));
      QString tooltip = label + QLatin1Char('\n') + formatChartValue(v);
      if (const auto sub = optText(*item, {"subValue"}); sub && !sub->isEmpty()) tooltip += QLatin1Char('\n') + shown(*sub);
      groups.push_back(QVariantMap{
          {QStringLiteral("label"), label},
          {QStringLiteral("tooltip"), tooltip},
          {QStringLiteral("bold"), today},
          {QStringLiteral("labelColor"), colorText(today ? c::primary : c::muted)},
          {QStringLiteral("bars"), QVariantList{QVariantMap{{QStringLiteral("value"), v},
                                                            {QStringLiteral("color"), colorText(color)}}}}});
      // The reference line marks today's value so far; at 0 it would lie on the axis and is left
      // out.
      if (today && v > 0) refLines.push_back(v);
    }
  } else {
    // Groups by key in the order of first occurrence.
    std::vector<QString> keys;
    std::vector<QVariantList> bars;
    int i = 0;
    for (const Json* item : series) {
      const QString key = shown(optText(*item, {"groupKey"}));
      auto at = std::find(keys.begin(), keys.end(), key);
      if (at == keys.end()) {
        keys.push_back(key);
        bars.emplace_back();
        at = keys.end() - 1;
      }
      QVariantList& group = bars[size_t(at - keys.begin())];
      // Without a colour of its own a bar takes the palette colour of its place in the group, so
      // first bars match across groups.
      const QColor color = colorOf(*item, chartPaletteColor(int(group.size())));
      group.push_back(QVariantMap{{QStringLiteral("value"), numberOr0(*item, "value")},
                                  {QStringLiteral("color"), colorText(color)}});
      QString name = shown(optText(*item, {"name"}));
      // Only an absent name is replaced, first by the axis label and then by a numbered name
      // counted from 1.
      if (!optText(*item, {"name"})) {
        name = optText(*item, {"xAxisLabel"}) ? shown(optText(*item, {"xAxisLabel"})) : dashboard_texts::seriesName(i + 1);
      }
      legend.push_back(QVariantMap{{QStringLiteral("color"), colorText(colorOf(*item, chartPaletteColor(i)))},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("sub"), shown(optText(*item, {"subValue"}))}});
      ++i;
    }
    for (size_t g = 0; g < keys.size(); ++g) {
      QString tooltip = keys[g];
      for (const QVariant& bar : bars[g]) tooltip += QLatin1Char('\n') + formatChartValue(bar.toMap().value(QStringLiteral("value")).toDouble());
      groups.push_back(QVariantMap{{QStringLiteral("label"), keys[g]},
                                   {QStringLiteral("tooltip"), tooltip},
                                   {QStringLiteral("bold"), false},
                                   {QStringLiteral("labelColor"), colorText(c::muted)},
                                   {QStringLiteral("bars"), bars[g]}});
    }
  }
  const QVariantMap chart{
      {QStringLiteral("kind"), QStringLiteral("bar")},
      {QStringLiteral("min"), 0.0},
      {QStringLiteral("max"), maxValue > 0 ? maxValue * 1.1 : 1.0},
      {QStringLiteral("showGrid"), showGrid},
      {QStringLiteral("gridStep"), step},
      {QStringLiteral("yLabels"), axisLabels(0, maxValue * 1.1, step, formatChartValue)},
      {QStringLiteral("groups"), groups},
      {QStringLiteral("barGap"), trend ? 2 : 4},
      {QStringLiteral("refLines"), refLines},
      // The touched group's bars stand before a faint bar to the largest value.
      {QStringLiteral("backgroundMax"), maxValue},
      {QStringLiteral("tooltipDark"), false},
  };
  return {{QStringLiteral("empty"), false},
          {QStringLiteral("trend"), trend},
          {QStringLiteral("chart"), chart},
          {QStringLiteral("legend"), legend},
          {QStringLiteral("note"), trend ? dashboard_texts::trendNote() : QString()}};
}

// ---- line chart

namespace {

struct LineSeries {
  const Json* json;
  std::vector<const Json*> points;
};

// Reads the series of the line chart and of the bar-and-line chart. One without "data" stays in
// the list with no points, so the series keep their places. "isDashed" is read only for its check:
// `optBool` throws when it is no boolean.
std::vector<LineSeries> lineSeries(const std::optional<Json>& payload) {
  std::vector<LineSeries> out;
  for (const Json* s : dataList(payload, "series")) {
    LineSeries line{s, {}};
    const auto it = s->find("data");
    if (it != s->end() && !it->is_null()) {
      if (!it->is_array()) throw JsonReadError("series.data: expected list");
      line.points.reserve(it->size());
      for (const Json& p : *it) {
        jsonread::requireObject(p, "ChartDataPoint");
        const auto y = p.find("y");
        // `pointY` relies on this check when it takes the value as a double.
        if (y != p.end() && !y->is_null() && !y->is_number()) throw JsonReadError("y: expected number");
        (void)optText(p, {"x"});
        line.points.push_back(&p);
      }
    }
    (void)optBool(*s, "isDashed");
    out.push_back(std::move(line));
  }
  return out;
}

// Keeps "no value" apart from 0: drawing treats a missing y as 0, while a tooltip leaves its text
// out.
std::optional<double> pointY(const Json& point) {
  const auto y = point.find("y");
  if (y == point.end() || y->is_null()) return std::nullopt;
  return finite(y->get<double>());
}

}  // namespace

QVariantMap lineChartView(const std::optional<Json>& payload) {
  const std::vector<LineSeries> series = lineSeries(payload);
  const Json* configuration = configurationOf(payload);
  const bool showLegend = configuration ? optBool(*configuration, "showLegend").value_or(true) : true;
  const bool smooth = configuration ? optBool(*configuration, "isSmooth").value_or(true) : true;
  const bool area = configuration ? optBool(*configuration, "isAreaChart").value_or(false) : false;
  if (series.empty()) return emptyView(dashboard_texts::noData());

  // Starting at 0 means negative values do not widen the axis.
  double maxY = 0;
  double maxX = 0;
  bool anyLine = false;
  QVariantList drawn;
  QVariantList legend;
  for (size_t i = 0; i < series.size(); ++i) {
    const QColor color = colorOf(*series[i].json, chartPaletteColor(int(i)));
    legend.push_back(QVariantMap{{QStringLiteral("color"), colorText(color)},
                                 {QStringLiteral("name"), shown(optText(*series[i].json, {"name"}))}});
    const auto& pts = series[i].points;
    // A series without points keeps its legend row and its palette place but is not drawn, so
    // "series" can be shorter than the legend.
    if (pts.empty()) continue;
    anyLine = true;
    QPolygonF poly;
    poly.reserve(qsizetype(pts.size()));
    for (size_t j = 0; j < pts.size(); ++j) {
      const double y = pointY(*pts[j]).value_or(0.0);
      maxY = std::max(maxY, y);
      // x is the position in the list, not the text of the point; it survives the thinning and
      // ties the point to its label and to the tooltip position.
      poly.push_back(QPointF(double(j), y));
    }
    maxX = std::max(maxX, double(pts.size() - 1));
    drawn.push_back(QVariantMap{{QStringLiteral("color"), colorText(color)},
                                {QStringLiteral("points"), QVariant::fromValue(decimatePoints(poly, kLinePointLimit))},
                                {QStringLiteral("dots"), pts.size() <= 10},
                                // The touched point's text: prefix, value, suffix.
                                {QStringLiteral("prefix"), shown(optText(*series[i].json, {"prefix"}))},
                                {QStringLiteral("suffix"), shown(optText(*series[i].json, {"suffix"}))}});
  }
  if (!anyLine) {
    QVariantMap v = emptyView(dashboard_texts::noData());
    // The card keeps its header layout: the series list was not empty.
    v.insert(QStringLiteral("centered"), false);
    return v;
  }
  // x labels from the first series, at every position up to 6, else every
  // ceil(maxX / 6).
  QVariantList xLabels;
  const auto& first = series.front().points;
  // With 24 points `maxX` is 23, ceil(23 / 6) is 4, and the labels stand at 0, 4, 8, 12, 16 and
  // 20. Where the first series is too short the label is empty.
  const int every = maxX > 6 ? int(std::ceil(maxX / 6)) : 1;
  for (int j = 0; j <= int(maxX); j += every) {
    const QString text = size_t(j) < first.size() ? shown(optText(*first[size_t(j)], {"x"})) : QString();
    xLabels.push_back(QVariantMap{{QStringLiteral("pos"), j}, {QStringLiteral("text"), text}});
  }
  const double step = maxY > 0 ? maxY / 4 : 1;
  // The axis starts 10% of the largest value below zero, so a line at 0 does not run along the
  // bottom edge: 200 gives an axis from -20 to 220. Grid and labels still begin at 0.
  const QVariantMap chart{
      {QStringLiteral("kind"), QStringLiteral("line")},
      {QStringLiteral("min"), -0.1 * maxY},
      {QStringLiteral("max"), maxY > 0 ? 1.1 * maxY : 1.0},
      {QStringLiteral("maxX"), maxX},
      {QStringLiteral("smooth"), smooth},
      {QStringLiteral("area"), area},
      {QStringLiteral("showGrid"), true},
      {QStringLiteral("dashedGrid"), true},
      {QStringLiteral("gridStep"), step},
      {QStringLiteral("yLabels"), axisLabels(0, 1.1 * maxY, step, formatChartValue)},
      {QStringLiteral("xLabels"), xLabels},
      {QStringLiteral("series"), drawn},
  };
  return {{QStringLiteral("empty"), false},
          {QStringLiteral("chart"), chart},
          {QStringLiteral("showLegend"), showLegend},
          {QStringLiteral("legend"), legend}};
}

// ---- bar-and-line chart

QVariantMap barLineChartView(const std::optional<Json>& payload) {
  const std::vector<LineSeries> series = lineSeries(payload);
  QString badge;
  if (payload) {
    // Read before the empty check, as the empty map carries the badge too.
    if (const Json* data = optObject(*payload, {"data"}, "data")) badge = shown(optText(*data, {"badgeLabel"}));
  }
  if (series.empty() || series.front().points.empty()) {
    QVariantMap v = emptyView(dashboard_texts::noData());
    v.insert(QStringLiteral("badge"), badge);
    return v;
  }
  // The first series becomes the bars and the second, if there is one, the line over them; further
  // ones are checked but not shown.
  const LineSeries& bars = series.front();
  const LineSeries* line = series.size() >= 2 ? &series[1] : nullptr;
  double largest = 0;
  for (const Json* p : bars.points) largest = std::max(largest, pointY(*p).value_or(0.0));
  if (line) {
    for (const Json* p : line->points) largest = std::max(largest, pointY(*p).value_or(0.0));
  }
  // Bars and line share one axis. A largest value of 230 becomes 253 with the headroom, and
  // `niceAxisMax` makes 300 of it; the grid step is then 75.
  const double axisMax = niceAxisMax(largest * 1.1);
  const auto prefix = optText(*bars.json, {"prefix"});
  const auto suffix = optText(*bars.json, {"suffix"});
  // A lira sign before or after the bar values makes the whole chart money, the line's tooltip
  // values included.
  const bool currency = prefix == QStringLiteral("₺") || suffix == QStringLiteral("₺");

  // A value as the tooltip writes it: money in full, else the whole number
  // with the unit.
  const auto valueText = [&](double v) {
    if (currency) return formatCurrencyValue(v);
    QString text = prefix.value_or(QString()) + QString::number(roundHalfAway(v));
    if (suffix && !suffix->isEmpty()) text += QLatin1Char(' ') + *suffix;
    return text;
  };
  QVariantList groups;
  int index = 0;
  for (const Json* p : bars.points) {
    const auto state = optText(*p, {"pointState"});
    const QString fullLabel = shown(optText(*p, {"x"}));
    QString tooltip = fullLabel;
    if (state == QStringLiteral("Future")) {
      tooltip += QLatin1Char('\n') + dashboard_texts::hourNotReached();
    } else {
      QString second;
      if (const auto y = pointY(*p)) {
        second = valueText(*y);
        if (const auto count = optTruncatedInt(*p, {"transactionCount"})) {
          second += QStringLiteral(" · %1 ").arg(*count) + dashboard_texts::transactions();
        }
      }
      tooltip += QLatin1Char('\n') + second;
      // The line is matched to the bars by position and may be shorter, hence the bounds check.
      if (line && size_t(index) < line->points.size()) {
        if (const auto lineY = pointY(*line->points[size_t(index)])) {
          tooltip += QLatin1Char('\n') + shown(optText(*line->json, {"name"})) + QLatin1Char(' ') + valueText(*lineY);
        }
      }
    }
    ++index;
    double v = pointY(*p).value_or(0.0);
    QColor color = c::primary;
    if (state == QStringLiteral("Future")) {
      // An hour still to come gets a pale column over the full height of the axis instead of a
      // value.
      v = axisMax;
      color = QColor(0xF7, 0xF8, 0xFB);
    } else if (state == QStringLiteral("Zero")) {
      color = QColor(0xD0, 0xD8, 0xE2);
    }
    (void)optTruncatedInt(*p, {"transactionCount"});
    QString label = shown(optText(*p, {"x"}));
    // "14:00" is shortened to "14" under the bar while "14:30" stays whole; the tooltip was built
    // from the full text.
    if (label.endsWith(QStringLiteral(":00"))) label.chop(3);
    groups.push_back(QVariantMap{
        {QStringLiteral("label"), label},
        {QStringLiteral("tooltip"), tooltip},
        {QStringLiteral("bold"), false},
        {QStringLiteral("labelColor"), colorText(state == QStringLiteral("Future") ? QColor(0xD1, 0xD5, 0xDB) : c::muted)},
        {QStringLiteral("bars"), QVariantList{QVariantMap{{QStringLiteral("value"), v},
                                                          {QStringLiteral("color"), colorText(color)}}}}});
  }
  // Long bar series are not thinned: one bar per hour is what this chart
  // carries, and the painter skips bars narrower than a pixel.
  const QColor lineColor = line ? colorOf(*line->json, QColor(0x9C, 0xA3, 0xAF)) : QColor(0x9C, 0xA3, 0xAF);
  // The x of each point is its bar's index, which is how the canvas places the line over the bars.
  // With no second series the polygon stays empty, and the canvas draws no line below two points.
  QPolygonF linePoly;
  if (line) {
    for (size_t j = 0; j < line->points.size(); ++j) {
      linePoly.push_back(QPointF(double(j), pointY(*line->points[j]).value_or(0.0)));
    }
  }
  const double step = axisMax / 4;
  const QVariantMap chart{
      {QStringLiteral("kind"), QStringLiteral("bar")},
      {QStringLiteral("min"), 0.0},
      {QStringLiteral("max"), axisMax},
      {QStringLiteral("showGrid"), true},
      {QStringLiteral("dashedGrid"), true},
      {QStringLiteral("gridStep"), step},
      {QStringLiteral("yLabels"),
       axisLabels(0, axisMax, step,
                  [currency](double v) { return currency ? formatChartValue(v) : QString::number(roundHalfAway(v)); })},
      {QStringLiteral("groups"), groups},
      {QStringLiteral("barGap"), 2},
      {QStringLiteral("refLines"), QVariantList{}},
      {QStringLiteral("overlay"), QVariant::fromValue(decimatePoints(linePoly, kLinePointLimit))},
      {QStringLiteral("overlayColor"), colorText(lineColor)},
      {QStringLiteral("tooltipDark"), true},
  };
  return {{QStringLiteral("empty"), false},
          {QStringLiteral("chart"), chart},
          {QStringLiteral("badge"), badge},
          {QStringLiteral("barName"), shown(optText(*bars.json, {"name"}))},
          {QStringLiteral("lineName"), line ? shown(optText(*line->json, {"name"})) : QString()},
          {QStringLiteral("lineColor"), colorText(lineColor)},
          {QStringLiteral("hasLine"), line != nullptr}};
}

// ---- donut

namespace {

// Shared by the donut and the stacked bar list. An absent percentage stays absent: the donut then
// works it out, while the stacked list takes 0.
struct DonutItem {
  std::optional<QString> label;
  double value = 0;
  std::optional<int> percentage;
  std::optional<QString> color;
};

std::vector<DonutItem> donutItems(const std::optional<Json>& payload) {
  std::vector<DonutItem> out;
  for (const Json* s : dataList(payload, "series")) {
    out.push_back({optText(*s, {"label"}), numberOr0(*s, "value"), optTruncatedInt(*s, {"percentage"}),
                   optText(*s, {"color"})});
  }
  return out;
}

}  // namespace

QVariantMap donutChartView(const std::optional<Json>& payload) {
  const std::vector<DonutItem> items = donutItems(payload);
  const Json* configuration = configurationOf(payload);
  bool showPercentage = true;
  bool pie = false;
  bool right = true;
  if (configuration) {
    showPercentage = optBool(*configuration, "showPercentage").value_or(true);
    // Only the exact text "0%" makes a full pie; any other radius, or none, leaves the hole.
    pie = optText(*configuration, {"innerRadius"}) == QStringLiteral("0%");
    right = optText(*configuration, {"legendPosition"}).value_or(QStringLiteral("right")) == QStringLiteral("right");
  }
  if (items.empty()) return emptyView(dashboard_texts::noDataShort());
  double total = 0;
  // Negative values lower the total shown in the card but take no room in the ring, where they are
  // held at 0.
  for (const DonutItem& i : items) total += i.value;
  QVariantList sections;
  QVariantList legend;
  for (size_t i = 0; i < items.size(); ++i) {
    const DonutItem& item = items[i];
    const QColor color = parseHexColor(item.color, chartPaletteColor(int(i)));
    int percent = 0;
    // A percentage from the payload goes first, even if the values would give another; otherwise
    // 30 of 120 makes 25. Without one, a total that is not above 0 leaves it at 0.
    if (item.percentage) {
      percent = *item.percentage;
    } else if (total > 0) {
      percent = int(roundHalfAway(item.value / total * 100));
    }
    // Sections and legend rows are added together, one each per item, so a section index from the
    // canvas fits both lists. Under 8% the title is left out, as a narrow section has little room
    // for it, but it appears when the section is touched.
    sections.push_back(QVariantMap{
        {QStringLiteral("value"), std::max(0.0, item.value)},
        {QStringLiteral("color"), colorText(color)},
        {QStringLiteral("title"), showPercentage && percent >= 8 ? QStringLiteral("%1%").arg(percent) : QString()},
        {QStringLiteral("touchedTitle"), showPercentage ? QStringLiteral("%1%").arg(percent) : QString()}});
    const QString kind = normalizePaymentTypeSeriesLabel(item.label);
    // The till's own set stands in for the food-card, split and other icons.
    QString asset = QStringLiteral("assets/icons/ic_tl_group.svg");
    if (kind == QLatin1String("Cash")) asset = QStringLiteral("assets/icons/ic_cash.svg");
    else if (kind == QLatin1String("CreditCard")) asset = QStringLiteral("assets/icons/ic_credit_card.svg");
    else if (kind == QLatin1String("CurrentAccount")) asset = QStringLiteral("assets/icons/ic_wallet.svg");
    else if (kind == QLatin1String("FoodCard")) asset = QStringLiteral("assets/icons/ic_shopping_cart.svg");
    else if (kind == QLatin1String("Partial")) asset = QStringLiteral("assets/icons/ic_transaction_minus.svg");
    QColor tint = color;
    tint.setAlphaF(0.15f * color.alphaF());
    legend.push_back(QVariantMap{{QStringLiteral("color"), colorText(color)},
                                 {QStringLiteral("tint"), colorText(tint)},
                                 {QStringLiteral("label"), shown(localizedPaymentTypeSeriesLabel(texts(), item.label))},
                                 {QStringLiteral("value"), formatCurrencyValue(item.value)},
                                 {QStringLiteral("iconAsset"), asset}});
  }
  const QVariantMap chart{{QStringLiteral("kind"), QStringLiteral("donut")},
                          {QStringLiteral("pie"), pie},
                          {QStringLiteral("sections"), sections}};
  return {{QStringLiteral("empty"), false},
          {QStringLiteral("chart"), chart},
          {QStringLiteral("pie"), pie},
          {QStringLiteral("legendRight"), !pie && right},
          {QStringLiteral("totalLabel"), dashboard_texts::total()},
          {QStringLiteral("totalText"), formatCurrencyValue(total)},
          {QStringLiteral("legend"), legend}};
}

// ---- rankings

QVariantMap rankingListView(const std::optional<Json>& payload) {
  QVariantList rows;
  for (const Json* item : dataList(payload, "items")) {
    const std::optional<int> rank = optTruncatedInt(*item, {"rank"});
    // Ranks 1 and 3 have colours of their own; this grey serves the other ranks and an item
    // without one, which shows "-".
    QColor badge(0x6C, 0x72, 0x78);
    if (rank == 1) badge = QColor(0xFF, 0xB9, 0x00);
    if (rank == 3) badge = QColor(0x9B, 0x8B, 0xEA);
    // Pictures come over https only.
    QString image = optText(*item, {"image"}).value_or(QString());
    // Decided by the field alone, before the address is filtered, so the row can tell a picture
    // that is not shown from an item that named none.
    const bool hasImage = optText(*item, {"image"}).has_value();
    if (!image.startsWith(QLatin1String("https://"))) image.clear();
    rows.push_back(QVariantMap{{QStringLiteral("rank"), rank ? QString::number(*rank) : QStringLiteral("-")},
                               {QStringLiteral("badgeColor"), colorText(badge)},
                               {QStringLiteral("name"), shown(optText(*item, {"name"}))},
                               {QStringLiteral("value"), shown(optText(*item, {"value"}))},
                               {QStringLiteral("hasImage"), hasImage},
                               {QStringLiteral("image"), image}});
  }
  if (rows.isEmpty()) return emptyView(dashboard_texts::noData());
  return {{QStringLiteral("empty"), false}, {QStringLiteral("rows"), rows}};
}

QVariantMap rankingListMultiView(const std::optional<Json>& payload) {
  QString metric = QStringLiteral("amount");
  if (const Json* configuration = configurationOf(payload)) {
    if (optText(*configuration, {"defaultMetric"}) == QStringLiteral("qty")) metric = QStringLiteral("qty");
    (void)optBool(*configuration, "showPercentage");
    (void)optTruncatedInt(*configuration, {"limit"});
  }
  const Json* rankings = nullptr;
  if (payload) {
    jsonread::requireObject(*payload, "payload");
    if (const Json* data = optObject(*payload, {"data"}, "data")) rankings = optObject(*data, {"rankings"}, "rankings");
  }
  // Builds the rows of one metric. Both lists are made in one go, so switching the metric in the
  // card needs no new reading of the payload.
  const auto rowsOf = [&](const char* key, bool byQty) {
    QVariantList rows;
    if (!rankings) return rows;
    const auto it = rankings->find(key);
    if (it == rankings->end() || it->is_null()) return rows;
    if (!it->is_array()) throw JsonReadError(std::string(key) + ": expected list");
    // Starting at 1 rather than 0 avoids a division by zero when no value is above 0.
    double largest = 1;
    for (const Json& item : *it) {
      jsonread::requireObject(item, "RankedProductItem");
      largest = std::max(largest, numberOr0(item, byQty ? "qty" : "amount"));
    }
    int i = 0;
    for (const Json& item : *it) {
      const double qty = numberOr0(item, "qty");
      const double amount = numberOr0(item, "amount");
      const double v = byQty ? qty : amount;
      const QString qtyText = quantityText(qty, optText(item, {"unit"}));
      const QString amountText = formatCurrencyValue(amount);
      (void)optText(item, {"id"});
      // The share is measured against the largest row: 50 of 200 gives 0.25. Zero and negative
      // values are raised to 0.01, so a sliver remains. Main and side text change places with the
      // metric.
      rows.push_back(QVariantMap{{QStringLiteral("name"), shown(optText(item, {"name"}))},
                                 {QStringLiteral("main"), byQty ? qtyText : amountText},
                                 {QStringLiteral("side"), byQty ? amountText : qtyText},
                                 {QStringLiteral("share"), std::clamp(v / largest, 0.01, 1.0)},
                                 {QStringLiteral("color"), colorText(colorOf(item, chartPaletteColor(i)))}});
      ++i;
    }
    return rows;
  };
  // Every other metric key is read (its kinds checked) but never shown.
  if (rankings) {
    for (auto it = rankings->begin(); it != rankings->end(); ++it) {
      if (!it->is_null() && !it->is_array()) throw JsonReadError("rankings: expected lists");
    }
  }
  const QVariantList amountRows = rowsOf("amount", false);
  const QVariantList qtyRows = rowsOf("qty", true);
  // "empty" is false even when both lists have no rows, since one metric can have rows while the
  // other has none; the text for that case travels along.
  return {{QStringLiteral("empty"), false},
          {QStringLiteral("emptyText"), dashboard_texts::noProductsSold()},
          {QStringLiteral("metric"), metric},
          {QStringLiteral("amountRows"), amountRows},
          {QStringLiteral("qtyRows"), qtyRows},
          {QStringLiteral("byAmount"), dashboard_texts::byAmount()},
          {QStringLiteral("byQuantity"), dashboard_texts::byQuantity()}};
}

// ---- progress and stacked bar

QVariantMap progressListView(const std::optional<Json>& payload) {
  const std::vector<const Json*> items = dataList(payload, "items");
  bool showPercentage = true;
  int warning = 50;
  int success = 80;
  if (const Json* configuration = configurationOf(payload)) {
    showPercentage = optBool(*configuration, "showPercentageText").value_or(true);
    warning = optTruncatedInt(*configuration, {"warningThreshold"}).value_or(50);
    success = optTruncatedInt(*configuration, {"successThreshold"}).value_or(80);
    (void)optTruncatedInt(*configuration, {"variant"});
  }
  if (items.empty()) return emptyView(dashboard_texts::noData());
  QVariantList rows;
  for (const Json* item : items) {
    const double p = numberOr0(*item, "percentage");
    // Only the bar is limited: 130 fills it to 1.0 while the text still says "%130". The colour is
    // chosen from the limited value.
    const double ratio = std::clamp(p / 100.0, 0.0, 1.0);
    const QColor color = colorOf(*item, progressColor(ratio * 100.0, warning, success));
    QString valueText;
    // A ready text from the payload wins. Otherwise current and target are joined as whole
    // numbers, "40 / 80", with "-" for a side that is missing.
    if (const auto formatted = optText(*item, {"formattedValue"})) {
      valueText = shown(*formatted);
    } else {
      const auto whole = [](std::optional<double> v) {
        return v && std::isfinite(*v) ? QString::number(roundHalfAway(*v)) : QStringLiteral("-");
      };
      valueText = whole(optNumber(*item, {"currentValue"})) + QStringLiteral(" / ") + whole(optNumber(*item, {"targetValue"}));
    }
    rows.push_back(QVariantMap{{QStringLiteral("name"), shown(optText(*item, {"label"}))},
                               {QStringLiteral("valueText"), valueText},
                               {QStringLiteral("ratio"), ratio},
                               {QStringLiteral("color"), colorText(color)},
                               {QStringLiteral("percentText"), QStringLiteral("%") + QString::number(roundHalfAway(p))}});
  }
  return {{QStringLiteral("empty"), false}, {QStringLiteral("showPercentage"), showPercentage}, {QStringLiteral("rows"), rows}};
}

QVariantMap stackedBarListView(const std::optional<Json>& payload) {
  const std::vector<DonutItem> items = donutItems(payload);
  double total = 0;
  for (const DonutItem& i : items) total += i.value;
  // A sum of zero or less leaves nothing to share out, even if there are items.
  if (!(total > 0)) return emptyView(dashboard_texts::noDataShort());
  // Shares are taken from the sum of the percentages, not from 100, so the segments fill the bar
  // even if the payload's numbers do not add up: 60 and 30 give 0.667 and 0.333.
  int percentSum = 0;
  for (const DonutItem& i : items) percentSum += std::max(0, i.percentage.value_or(0));
  QVariantList segments;
  QVariantList rows;
  for (const DonutItem& item : items) {
    const QColor color = channelColor(item.label);
    const int percent = item.percentage.value_or(0);
    // An item without a positive percentage gets no segment but keeps its row. A segment whose
    // value is not above 0 takes the colour of the track.
    if (percent > 0 && percentSum > 0) {
      segments.push_back(QVariantMap{{QStringLiteral("share"), double(percent) / percentSum},
                                     {QStringLiteral("color"), colorText(item.value > 0 ? color : c::surfaceHighest)}});
    }
    const bool active = item.value > 0;
    rows.push_back(QVariantMap{{QStringLiteral("label"), shown(localizedPaymentTypeSeriesLabel(texts(), item.label))},
                               {QStringLiteral("value"), formatCurrencyValue(item.value)},
                               {QStringLiteral("percent"), QStringLiteral("%") + QString::number(percent)},
                               {QStringLiteral("color"), colorText(active ? color : QColor(0xE5, 0xE7, 0xEB))},
                               {QStringLiteral("active"), active}});
  }
  return {{QStringLiteral("empty"), false},
          {QStringLiteral("segments"), segments},
          {QStringLiteral("trackColor"), colorText(c::surfaceHighest)},
          {QStringLiteral("rows"), rows},
          {QStringLiteral("totalLabel"), dashboard_texts::total()},
          {QStringLiteral("totalText"), formatCurrencyValue(total)}};
}

// ---- task list

QVariantMap taskListView(const std::optional<Json>& payload) {
  const std::vector<const Json*> items = dataList(payload, "items");
  bool hideZero = false;
  if (const Json* configuration = configurationOf(payload)) hideZero = optBool(*configuration, "hideZeroCountItems").value_or(false);
  QString periodLabel;
  bool hasPeriodLabel = false;
  if (payload) {
    if (const Json* data = optObject(*payload, {"data"}, "data")) {
      const auto label = optText(*data, {"periodLabel"});
      hasPeriodLabel = label.has_value();
      periodLabel = shown(label);
      // The dates are checked and then dropped; they do not reach the map. Two formats are tried,
      // so an ISO time with or without milliseconds passes.
      for (const char* key : {"startDate", "endDate"}) {
        if (const auto text = optText(*data, {key})) {
          if (!QDateTime::fromString(*text, Qt::ISODate).isValid() && !QDateTime::fromString(*text, Qt::ISODateWithMs).isValid()) {
            throw JsonReadError(std::string(key) + ": expected a date-time");
          }
        }
      }
    }
  }
  // Keys of the tasks marked clickable. A task with another key is listed all the same.
  static const QStringList known{QStringLiteral("draft-invoice"), QStringLiteral("critical-stock"),
                                 QStringLiteral("failed-transaction"), QStringLiteral("parked-receipt"),
                                 QStringLiteral("unprocessed-incoming-einvoice"),
                                 QStringLiteral("today-refund-cancellation")};
  QVariantList dependent;
  QVariantList others;
  for (const Json* item : items) {
    const int count = optTruncatedInt(*item, {"count"}).value_or(0);
    // A missing count is 0 too, so this drops such items as well; if all are dropped, the card is
    // empty.
    if (hideZero && count == 0) continue;
    const bool periodDependent = optBool(*item, "isPeriodDependent").value_or(false);
    const std::optional<int> severity = optTruncatedInt(*item, {"severity"});
    QColor color = c::muted;
    if (severity == 2) color = QColor(0xFF, 0x6B, 0x6B);
    if (severity == 1) color = QColor(0xFF, 0xB9, 0x00);
    QString value = QString::number(count) + QLatin1Char(' ') + dashboard_texts::pieces();
    if (const auto amount = optNumber(*item, {"amount"})) value += QStringLiteral(" · ") + formatCurrencyValue(finite(*amount));
    (void)optText(*item, {"href"});
    const auto key = optText(*item, {"key"});
    QColor tint = color;
    tint.setAlphaF(0.1f);
    // The period label is used only if the task depends on the period and the payload names one;
    // otherwise the badge says the task covers all time.
    const QVariantMap row{{QStringLiteral("key"), key.value_or(QString())},
                          {QStringLiteral("label"), shown(optText(*item, {"label"}))},
                          {QStringLiteral("badge"), periodDependent && hasPeriodLabel ? periodLabel : dashboard_texts::allTime()},
                          {QStringLiteral("value"), value},
                          {QStringLiteral("color"), colorText(color)},
                          {QStringLiteral("tint"), colorText(tint)},
                          {QStringLiteral("clickable"), key && known.contains(*key)}};
    (periodDependent ? dependent : others).push_back(row);
  }
  if (dependent.isEmpty() && others.isEmpty()) return emptyView(dashboard_texts::noPendingTasks());
  return {{QStringLiteral("empty"), false},
          {QStringLiteral("dependent"), dependent},
          {QStringLiteral("others"), others},
          {QStringLiteral("divider"), !dependent.isEmpty() && !others.isEmpty()}};
}

// ---- data table

namespace {

struct Column {
  // Without a key a column still has its place in the table, but its cells read as missing.
  std::optional<QString> key;
  QString label;
  QString type;
  bool alignRight = false;
};

// Null covers all the ways to have no value: no key, no "cells" object, no such cell, or a null in
// it.
const Json* cellOf(const Json& row, const std::optional<QString>& key) {
  if (!key) return nullptr;
  const auto cells = row.find("cells");
  if (cells == row.end() || !cells->is_object()) return nullptr;
  const auto it = cells->find(key->toStdString());
  if (it == cells->end() || it->is_null()) return nullptr;
  return &*it;
}

// Number of a cell for the sums and the largest value. A text is parsed with a decimal point, so
// "12.5" gives 12.5, and what cannot be read counts as 0.
double numericCell(const Json& row, const std::optional<QString>& key) {
  const Json* v = cellOf(row, key);
  if (!v) return 0;
  if (v->is_number()) return finite(v->get<double>());
  bool ok = false;
  const double d = jsonread::textForm(*v).toDouble(&ok);
  return ok ? finite(d) : 0;
}

}  // namespace

QVariantMap dataTableView(const std::optional<Json>& payload) {
  const std::vector<const Json*> rowsJson = dataList(payload, "rows");
  std::vector<Column> columns;
  for (const Json* col : dataList(payload, "columns")) {
    Column c2;
    c2.key = optText(*col, {"key"});
    c2.label = shown(optText(*col, {"header"}).value_or(c2.key.value_or(QString())));
    c2.type = optText(*col, {"type"}).value_or(QString());
    c2.alignRight = optText(*col, {"align"}) == QStringLiteral("right");
    columns.push_back(std::move(c2));
  }
  for (const Json* row : rowsJson) {
    (void)optText(*row, {"id"});
    (void)optObject(*row, {"cells"}, "cells");
  }
  bool comparison = false;
  // Variant 1 is the comparison table, with a bar column, badges, right alignment and a totals
  // row; in the plain table only dates get special treatment.
  if (const Json* configuration = configurationOf(payload)) comparison = optTruncatedInt(*configuration, {"variant"}) == 1;
  if (columns.empty() || rowsJson.empty()) return emptyView(dashboard_texts::noData());

  QVariantList headers;
  for (const Column& col : columns) {
    headers.push_back(QVariantMap{{QStringLiteral("text"), col.label},
                                  {QStringLiteral("alignRight"), comparison && col.alignRight}});
  }
  // The first amount column carries the bars. `barFound` is needed beside the key, because that
  // column may have no key.
  std::optional<QString> barKey;
  bool barFound = false;
  for (const Column& col : columns) {
    if (col.type == QLatin1String("amount")) {
      barKey = col.key;
      barFound = true;
      break;
    }
  }
  double largest = 0;
  if (comparison && barFound) {
    for (const Json* row : rowsJson) largest = std::max(largest, numericCell(*row, barKey));
  }
  QVariantList rows;
  for (const Json* row : rowsJson) {
    QVariantList cells;
    // Limits the bar to one cell per row, should two amount columns share the key.
    bool barDone = false;
    for (const Column& col : columns) {
      const Json* v = cellOf(*row, col.key);
      QString text = v ? shown(jsonread::textForm(*v)) : QStringLiteral("-");
      QString kind = QStringLiteral("text");
      double ratio = 0;
      if (!comparison) {
        if (v && col.type == QLatin1String("date")) {
          // A date that cannot be read stays as it came.
          if (const auto formatted = DateTimeHelper::formatIsoDateTimeLocal(jsonread::textForm(*v))) text = *formatted;
        }
      } else if (col.type == QLatin1String("amount") && !barDone && col.key == barKey) {
        barDone = true;
        kind = QStringLiteral("bar");
        bool ok = false;
        // A missing cell shows "-", which is no number, so it becomes 0 and is then written as an
        // amount. The largest value gets the ratio 0.78, half of it 0.39, and negatives 0.
        double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value)) value = 0;
        ratio = largest > 0 ? std::max(0.0, value / largest * 0.78) : 0;
        text = formatCurrencyValue(value);
      } else if (col.type == QLatin1String("badge")) {
        kind = QStringLiteral("badge");
      }
      cells.push_back(QVariantMap{{QStringLiteral("text"), text},
                                  {QStringLiteral("kind"), kind},
                                  {QStringLiteral("ratio"), ratio},
                                  {QStringLiteral("alignRight"), comparison && col.alignRight},
                                  {QStringLiteral("active"), text == dashboard_texts::activeStatus()}});
    }
    rows.push_back(cells);
  }
  QVariantList totals;
  if (comparison) {
    // The totals row appears only if some column can be summed. The first column holds the
    // caption, so a sum of its own is not shown. Missing and unreadable cells add 0.
    bool anyTotal = false;
    for (size_t i = 0; i < columns.size(); ++i) {
      const Column& col = columns[i];
      const bool summed = col.type == QLatin1String("number") || col.type == QLatin1String("amount");
      anyTotal = anyTotal || summed;
      QString text;
      if (i == 0) {
        text = dashboard_texts::total();
      } else if (summed) {
        double sum = 0;
        for (const Json* row : rowsJson) sum += numericCell(*row, col.key);
        text = col.type == QLatin1String("amount") ? formatCurrencyValue(sum) : QString::number(roundHalfAway(sum));
      }
      totals.push_back(QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("alignRight"), col.alignRight}});
    }
    if (!anyTotal) totals.clear();
  }
  return {{QStringLiteral("empty"), false},
          {QStringLiteral("comparison"), comparison},
          {QStringLiteral("headers"), headers},
          {QStringLiteral("rows"), rows},
          {QStringLiteral("totals"), totals}};
}

// ---- dispatch

QVariantMap widgetContentView(const DashboardWidget& widget, std::optional<Json>* periodsPayload) {
  const std::optional<WidgetType> type = widgetTypeFromValue(widget.type);
  // An unknown type gives a map with no keys at all, not even "view", so the caller can tell it
  // from an empty card.
  if (!type) return {};
  QVariantMap view;
  // Points at the payload the view was built from, which the type alone does not tell: the
  // bar-and-line chart reads the `lineChart` field, the stacked list `donutChart`, and the ranking
  // takes the multi form if it is present.
  const std::optional<Json>* source = nullptr;
  QString name;
  switch (*type) {
    case WidgetType::barChart:
      source = &widget.barChart;
      view = barChartView(widget.barChart);
      name = QStringLiteral("bar");
      break;
    case WidgetType::lineChart:
      source = &widget.lineChart;
      view = lineChartView(widget.lineChart);
      name = QStringLiteral("line");
      break;
    case WidgetType::barLineChart:
      source = &widget.lineChart;
      view = barLineChartView(widget.lineChart);
      name = QStringLiteral("barLine");
      break;
    case WidgetType::donutChart:
      source = &widget.donutChart;
      view = donutChartView(widget.donutChart);
      name = QStringLiteral("donut");
      break;
    case WidgetType::stackedBarList:
      source = &widget.donutChart;
      view = stackedBarListView(widget.donutChart);
      name = QStringLiteral("stacked");
      break;
    case WidgetType::rankingList:
      if (widget.rankingListMulti) {
        source = &widget.rankingListMulti;
        view = rankingListMultiView(widget.rankingListMulti);
        name = QStringLiteral("rankingMulti");
      } else {
        source = &widget.rankingList;
        view = rankingListView(widget.rankingList);
        name = QStringLiteral("ranking");
      }
      break;
    case WidgetType::progressList:
      source = &widget.progressList;
      view = progressListView(widget.progressList);
      name = QStringLiteral("progress");
      break;
    case WidgetType::taskList:
      source = &widget.taskList;
      view = taskListView(widget.taskList);
      name = QStringLiteral("tasks");
      break;
    case WidgetType::dataTable:
      source = &widget.dataTable;
      view = dataTableView(widget.dataTable);
      name = QStringLiteral("table");
      break;
    default: return {};
  }
  view.insert(QStringLiteral("view"), name);
  // With this key filled in, the card can read the text from each of the views without asking
  // first.
  if (!view.contains(QStringLiteral("emptyText"))) view.insert(QStringLiteral("emptyText"), QString());
  // Copied only after the builder returned; if it throws, or the type is unknown, the caller's
  // value stays as it was. A null pointer means no copy is wanted.
  if (periodsPayload && source) *periodsPayload = *source;
  return view;
}

}  // namespace oklavo
