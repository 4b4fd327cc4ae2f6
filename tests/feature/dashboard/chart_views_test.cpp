/*
 * Feeds JSON payloads to the dashboard's view builders and checks the QVariantMap that comes back:
 * ready-made texts, colours, axis numbers and empty flags. A typical test parses a raw string,
 * builds the view and walks the nested maps and lists through the four lookup helpers. Values that
 * JSON text cannot hold, such as NaN, and long point lists are put into the parsed payload
 * afterwards. Absent or null parts are expected to give defaults or the empty state, while parts
 * of the wrong JSON kind are expected to throw JsonReadError. The tests share constants but no
 * changing state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <QPolygonF>
#include <cmath>
#include <limits>

#include "core/model/json_read.h"
#include "feature/dashboard/model/dashboard_models.h"
#include "feature/dashboard/view/chart_views.h"
#include "tests/support/thread_cpu_time.h"
#include "tests/support/json_text.h"

namespace oklavo {
namespace {

using testing::parse;
// A key that is absent gives an empty list here, just as an empty list does. Check the size before
// reading entries, or a misspelt key passes as "nothing there".
QVariantList listOf(const QVariantMap& m, const char* key) { return m.value(QLatin1String(key)).toList(); }
// QList::at wants an index within the list and does not recover from a bad one, which is why the
// tests assert the size with ASSERT_EQ before indexing where a wrong count is likely.
QVariantMap at(const QVariantList& l, int i) { return l.at(i).toMap(); }
// An absent key reads as a null QString, and Qt compares that equal to an empty one. Expecting
// QString() therefore accepts both "no such key" and "empty text".
QString str(const QVariantMap& m, const char* key) { return m.value(QLatin1String(key)).toString(); }
// An absent key, or a text that is no number, reads as 0.0. An expectation of 0.0 alone does not
// prove that the key was written.
double num(const QVariantMap& m, const char* key) { return m.value(QLatin1String(key)).toDouble(); }
// Colours are compared as text in the form #aarrggbb, lower case with the alpha first, as
// QColor::HexArgb writes them. A payload colour such as "#00FF00" must therefore come back as
// "#ff00ff00".
const QString kPalette0 = QStringLiteral("#ff4c13d8");
const QString kPalette1 = QStringLiteral("#ff5af262");

// ---- bar chart

TEST(BarChartViewTest, EmptyPayloadsShowTheEmptyState) {
  // Emptiness is tried at three depths: no data, null data and a list without entries. None of
  // them may throw, since null counts as absent and not as a wrong kind.
  for (const char* payload : {"{}", R"({"data":null})", R"({"data":{"series":[]}})"}) {
    const QVariantMap v = barChartView(parse(payload));
    EXPECT_TRUE(v.value("empty").toBool()) << payload;
    EXPECT_EQ(str(v, "emptyText"), QStringLiteral("Veri bulunamadı"));
  }
  EXPECT_TRUE(barChartView(std::nullopt).value("empty").toBool());
}

// The rows of group A stand at list positions 0, 1 and 3, with a row without a key between them.
// The builder has to collect by key and not by neighbouring rows, and the absent key forms a group
// of its own with an empty label.
TEST(BarChartViewTest, GroupsColoursAndLegendNames) {
  const QVariantMap v = barChartView(parse(R"({"data":{"series":[
      {"groupKey":"A","name":"x","value":10},
      {"groupKey":"A","value":-5,"xAxisLabel":"lbl"},
      {"value":7,"color":"#12"},
      {"groupKey":"A","value":null,"color":"red"},
      {"groupKey":"B","value":40,"color":"#00FF00"}
    ]}})"));
  ASSERT_FALSE(v.value("empty").toBool());
  const QVariantMap chart = v.value("chart").toMap();
  const QVariantList groups = listOf(chart, "groups");
  ASSERT_EQ(groups.size(), 3) << "A, the absent key, B in first-seen order";
  EXPECT_EQ(str(at(groups, 0), "label"), QStringLiteral("A"));
  EXPECT_EQ(str(at(groups, 1), "label"), QString());
  const QVariantList aBars = listOf(at(groups, 0), "bars");
  ASSERT_EQ(aBars.size(), 3);
  EXPECT_EQ(str(at(aBars, 0), "color"), kPalette0);
  EXPECT_EQ(str(at(aBars, 1), "color"), kPalette1) << "the k-th bar of a group takes palette k";
  // The third bar of A had a null value. It stays in the group as a bar of height 0 instead of
  // being dropped, so the bars after it would keep their palette places.
  EXPECT_EQ(num(at(aBars, 2), "value"), 0.0);
  EXPECT_EQ(str(at(listOf(at(groups, 1), "bars"), 0), "color"), QStringLiteral("#0000ff12"))
      << "\"#12\" reads as the number FF12: transparent, as the colour reader's rule gives";
  // This row is fourth in the payload but third in its group, and it takes the third palette
  // colour. The palette index is counted inside the group, unlike the legend's.
  EXPECT_EQ(str(at(aBars, 2), "color"), QStringLiteral("#ffff6b6b")) << "\"red\" is no number: the palette";
  EXPECT_EQ(str(at(listOf(at(groups, 2), "bars"), 0), "color"), QStringLiteral("#ff00ff00"));
  // The headroom is a tenth of the largest value: 40 x 1.1 = 44. A tenth of the whole span from -5
  // to 40 would have given 44.5.
  EXPECT_DOUBLE_EQ(num(chart, "max"), 44.0);
  EXPECT_DOUBLE_EQ(num(chart, "gridStep"), 10.0);

  const QVariantList legend = listOf(v, "legend");
  // The legend has one entry for each payload row, five here, and not one for each of the three
  // groups.
  ASSERT_EQ(legend.size(), 5);
  EXPECT_EQ(str(at(legend, 0), "name"), QStringLiteral("x"));
  EXPECT_EQ(str(at(legend, 1), "name"), QStringLiteral("lbl"));
  // The name falls back in steps: "name" first, then "xAxisLabel", then "Seri" with the position
  // counted from 1. The row at index 2 has neither key, hence 3.
  EXPECT_EQ(str(at(legend, 2), "name"), QStringLiteral("Seri 3"));
  EXPECT_EQ(str(at(legend, 1), "color"), kPalette1) << "legend dots run through the palette by list position";
}

TEST(BarChartViewTest, AllZeroAndNotFiniteValuesKeepAUsableAxis) {
  Json payload = parse(R"({"data":{"series":[{"value":0},{"value":0}]}})");
  // JSON has no literal for NaN, so it is set on the parsed tree. A NaN that reached the minimum
  // or maximum would spoil the axis, as comparisons with it are false.
  payload["data"]["series"][1]["value"] = std::numeric_limits<double>::quiet_NaN();
  const QVariantMap chart = barChartView(payload).value("chart").toMap();
  EXPECT_DOUBLE_EQ(num(chart, "gridStep"), 1.0);
  // With nothing but zeros the natural range has no height. Keeping max above min spares the
  // painter a division by zero when it scales values to pixels.
  EXPECT_GT(num(chart, "max"), num(chart, "min"));
  EXPECT_EQ(listOf(chart, "yLabels").size(), 1) << "one label at 0";
}

TEST(BarChartViewTest, TrendBarsMarkTheRunningDay) {
  // Variant 2 turns the bar chart into the trend form. The second row has a time after the
  // running-day phrase and is still marked, so the match must not ask for the exact text.
  const QVariantMap v = barChartView(parse(R"({"configuration":{"variant":2},"data":{"series":[
      {"xAxisLabel":"Pzt","value":100},
      {"xAxisLabel":"Sal","value":50,"subValue":"Gün devam ediyor, 14:00"},
      {"xAxisLabel":"Çar","value":0,"subValue":"Gün devam ediyor"}
    ]}})"));
  EXPECT_TRUE(v.value("trend").toBool());
  EXPECT_EQ(str(v, "note"), QStringLiteral("Kesikli çizgi, günün henüz devam ettiğini gösterir"));
  const QVariantMap chart = v.value("chart").toMap();
  const QVariantList groups = listOf(chart, "groups");
  EXPECT_FALSE(at(groups, 0).value("bold").toBool());
  EXPECT_TRUE(at(groups, 1).value("bold").toBool());
  // A finished day gets the paler tone and the running day the full first palette colour, although
  // neither row names a colour.
  EXPECT_EQ(str(at(listOf(at(groups, 0), "bars"), 0), "color"), QStringLiteral("#ff9b8bea"));
  EXPECT_EQ(str(at(listOf(at(groups, 1), "bars"), 0), "color"), kPalette0);
  // The list holds the values of running days above 0. The 100 is left out because its day is
  // finished, and the last row because its value is 0, which leaves 50.
  EXPECT_EQ(listOf(chart, "refLines"), (QVariantList{50.0})) << "a running day at 0 draws no line";
  // An unknown variant number falls back to the plain chart instead of failing, so a newer
  // back-end value does not blank the widget.
  EXPECT_FALSE(barChartView(parse(R"({"configuration":{"variant":77},"data":{"series":[{"value":1}]}})"))
                   .value("trend")
                   .toBool());
}

// Four kinds of mismatch: an object for a list, a text for a number, a text for a flag and a
// number for an object. Texts are not converted to numbers here, and the reader throws instead of
// quietly taking a default.
TEST(BarChartViewTest, WrongKindsAreReadingErrors) {
  for (const char* bad : {R"({"data":{"series":{}}})", R"({"data":{"series":[{"value":"1"}]}})",
                          R"({"configuration":{"showGrid":"yes"}})", R"({"data":{"series":[5]}})"}) {
    EXPECT_THROW(barChartView(parse(bad)), JsonReadError) << bad;
  }
}

// ---- line chart

TEST(LineChartViewTest, DotsLabelsAndAxis) {
  Json payload = parse(R"({"data":{"series":[{"name":"a","data":[]},{"name":"b","data":[]}]}})");
  // Series "a" is left without points and "b" gets 31, so the test can tell apart what follows the
  // payload position and what follows the drawn series.
  for (int i = 0; i < 31; ++i) payload["data"]["series"][1]["data"].push_back({{"x", "d"}, {"y", i}});
  const QVariantMap v = lineChartView(payload);
  const QVariantMap chart = v.value("chart").toMap();
  const QVariantList series = listOf(chart, "series");
  ASSERT_EQ(series.size(), 1) << "a series without points draws no line";
  // 31 points are too many for dots, while the ten points further down still have them. The limit
  // lies somewhere between the two counts.
  EXPECT_FALSE(at(series, 0).value("dots").toBool());
  // The colour follows the position in the payload: "b" is the first line drawn but keeps palette
  // entry 1, which matches its legend entry.
  EXPECT_EQ(str(at(series, 0), "color"), kPalette1);
  const QVariantList xLabels = listOf(chart, "xLabels");
  // Positions 0, 5, 10, 15, 20, 25 and 30 make seven labels. Both ends are included, so there is
  // one more label than there are steps.
  ASSERT_EQ(xLabels.size(), 7) << "every ceil(30/6) = 5 positions";
  EXPECT_EQ(num(at(xLabels, 1), "pos"), 5.0);
  EXPECT_EQ(str(at(xLabels, 1), "text"), QString()) << "labels come from the first series";
  // The values run from 0 to 30 and the axis gets a tenth of that span on both sides: 0 - 3 = -3
  // and 30 + 3 = 33.
  EXPECT_DOUBLE_EQ(num(chart, "min"), -3.0);
  EXPECT_DOUBLE_EQ(num(chart, "max"), 33.0);
  // The legend still names the series that draws no line, so its size differs from that of the
  // drawn list.
  EXPECT_EQ(listOf(v, "legend").size(), 2);
  EXPECT_TRUE(v.value("showLegend").toBool());

  Json ten = parse(R"({"configuration":{"showLegend":false},"data":{"series":[{"data":[]}]}})");
  for (int i = 0; i < 10; ++i) ten["data"]["series"][0]["data"].push_back({{"y", -i}});
  const QVariantMap tv = lineChartView(ten);
  EXPECT_TRUE(at(listOf(tv.value("chart").toMap(), "series"), 0).value("dots").toBool());
  EXPECT_FALSE(tv.value("showLegend").toBool());
  // The largest y is 0, so the grid step cannot be taken from it. The step is 1, as in the bar
  // chart whose values are all zero.
  EXPECT_DOUBLE_EQ(num(tv.value("chart").toMap(), "gridStep"), 1.0) << "only negative values: max 0";
}

// An empty series list, a null point list and an absent one end alike. Having series is not
// enough; one of them needs a point.
TEST(LineChartViewTest, SeriesWithoutPointsAndEmptyListsShowTheEmptyState) {
  EXPECT_TRUE(lineChartView(parse(R"({"data":{"series":[]}})")).value("empty").toBool());
  EXPECT_TRUE(lineChartView(parse(R"({"data":{"series":[{"data":null},{}]}})")).value("empty").toBool());
}

TEST(LineChartViewTest, TenThousandPointsAreThinnedQuickly) {
  Json payload = parse(R"({"data":{"series":[{"data":[]}]}})");
  Json& points = payload["data"]["series"][0]["data"];
  // The values repeat 0 to 99, apart from one spike of 1e6 at position 7777. Taking points at a
  // fixed stride would most likely step over it.
  for (int i = 0; i < 10000; ++i) points.push_back({{"x", std::to_string(i)}, {"y", i == 7777 ? 1e6 : (i % 100)}});
  QVariantMap chart;
  const double ms = test::threadCpuMilliseconds([&] { chart = lineChartView(payload).value("chart").toMap(); });
  const QPolygonF poly = at(listOf(chart, "series"), 0).value("points").value<QPolygonF>();
  EXPECT_LE(poly.size(), kLinePointLimit);
  // The lower bound guards against thinning too hard: a builder that returned a handful of points
  // would satisfy the upper limit alone.
  EXPECT_GT(poly.size(), kLinePointLimit / 2);
  bool peak = false;
  // The exact comparison holds because the thinning keeps original points. Averaging neighbours
  // would flatten the spike to some smaller number and fail here.
  for (const QPointF& p : poly) peak = peak || p.y() == 1e6;
  EXPECT_TRUE(peak) << "a lone peak survives the thinning";
  // The axis end comes from the full data, 10000 points at positions 0 to 9999, and not from the
  // count of points left after thinning.
  EXPECT_DOUBLE_EQ(num(chart, "maxX"), 9999.0);
  // Generous: the rule is linear, a loaded machine still does it in well under a frame budget.
  EXPECT_LT(ms, 1000);
}

TEST(LineChartViewTest, DecimationKeepsOrderAndEnds) {
  QPolygonF pts;
  for (int i = 0; i < 1000; ++i) pts << QPointF(i, std::sin(i / 10.0));
  const QPolygonF out = decimatePoints(pts, 100);
  ASSERT_LE(out.size(), 100);
  // The comparison is strict, so a point emitted twice fails as well as one out of order. That
  // matters for a method that picks several points from one stretch, which must put them back in x
  // order.
  for (int i = 1; i < out.size(); ++i) EXPECT_LT(out[i - 1].x(), out[i].x());
  // 50 points are under the limit of 100 and must come back unchanged, with no resampling.
  EXPECT_EQ(decimatePoints(pts.mid(0, 50), 100), pts.mid(0, 50));
}

// ---- bar and line

TEST(BarLineChartViewTest, NiceMaxima) {
  // The pairs fit rounding up to a multiple of half the value's power of ten: 1234 goes up in
  // steps of 500 to 1500, 101 in steps of 50 to 150, and 95 is already a multiple of 5. Zero and
  // negative input have no such power and give 100.
  const std::vector<std::pair<double, double>> cases{{1234, 1500}, {95, 95}, {101, 150}, {10, 10}, {0.5, 0.5},
                                                     {0, 100},     {-3, 100}};
  for (const auto& [in, out] : cases) EXPECT_DOUBLE_EQ(niceAxisMax(in), out) << in;
  EXPECT_DOUBLE_EQ(niceAxisMax(std::numeric_limits<double>::quiet_NaN()), 100);
}

// The first series supplies the bars and the second the line. The three bar points cover an
// ordinary hour, a "Zero" hour and a "Future" hour that has no y at all.
TEST(BarLineChartViewTest, FutureZeroAndHourLabels) {
  const QVariantMap v = barLineChartView(parse(R"({"data":{"badgeLabel":"Canlı","series":[
      {"name":"Ciro","prefix":"₺","data":[{"x":"14:00","y":1000},{"x":"14:30","pointState":"Zero","y":0},
                                          {"x":"15:00","pointState":"Future"}]},
      {"name":"Ortalama","data":[{"x":"14:00","y":400}]}]}})"));
  EXPECT_EQ(str(v, "badge"), QStringLiteral("Canlı"));
  EXPECT_TRUE(v.value("hasLine").toBool());
  const QVariantMap chart = v.value("chart").toMap();
  EXPECT_DOUBLE_EQ(num(chart, "max"), 1500.0) << "1000 x 1.1 rounded up";
  const QVariantList groups = listOf(chart, "groups");
  // Full hours lose their minutes, while 14:30 keeps them because "14" would be ambiguous.
  EXPECT_EQ(str(at(groups, 0), "label"), QStringLiteral("14"));
  EXPECT_EQ(str(at(groups, 1), "label"), QStringLiteral("14:30"));
  // The grey comes from the point state "Zero" and replaces the palette colour the bar would
  // otherwise have.
  EXPECT_EQ(str(at(listOf(at(groups, 1), "bars"), 0), "color"), QStringLiteral("#ffd0d8e2"));
  EXPECT_DOUBLE_EQ(num(at(listOf(at(groups, 2), "bars"), 0), "value"), 1500.0) << "a future hour fills the axis";
  // The axis has four equal steps, so label 1 stands at 1500 / 4 = 375. Label 0 is the bottom of
  // the axis.
  EXPECT_EQ(str(at(listOf(chart, "yLabels"), 1), "text"), QStringLiteral("375.00")) << "money: the short chart form";

  const QVariantMap unit = barLineChartView(parse(R"({"data":{"series":[{"suffix":"kg","data":[{"y":12.6}]}]}})"));
  EXPECT_FALSE(unit.value("hasLine").toBool());
  // 12.6 x 1.1 = 13.86 rounds up to 15, and a quarter of that is 3.75. Values with a unit are
  // shown as whole numbers, hence 4.
  EXPECT_EQ(str(at(listOf(unit.value("chart").toMap(), "yLabels"), 1), "text"), QStringLiteral("4"));
  // A zero and a point without y leave nothing to scale by, so the fallback maximum of 100
  // applies.
  EXPECT_DOUBLE_EQ(num(barLineChartView(parse(R"({"data":{"series":[{"data":[{"y":0},{}]}]}})")).value("chart").toMap(), "max"),
                   100.0);
  // The bars decide whether the chart is empty. The point in the line series does not save it.
  EXPECT_TRUE(barLineChartView(parse(R"({"data":{"series":[{"data":[]},{"data":[{"y":1}]}]}})")).value("empty").toBool());
}

TEST(BarLineChartViewTest, TooltipsCarryTheMoneyTheCountAndTheLine) {
  const QVariantMap v = barLineChartView(parse(R"({"data":{"series":[
      {"prefix":"₺","data":[{"x":"14:00","y":1234.5,"transactionCount":12},{"x":"15:00","pointState":"Future"},{"x":"16:00"}]},
      {"name":"Ortalama","data":[{"y":100}]}]}})"));
  const QVariantList groups = listOf(v.value("chart").toMap(), "groups");
  // The bar's own text gives the amount in full Turkish form, unlike the short form on the axis.
  // The line's value is matched by position: its single point has no x and still lands on the
  // first hour, and the later hours get no line text.
  EXPECT_EQ(str(at(groups, 0), "tooltip"), QStringLiteral("14:00\n₺1.234,50 · 12 İşlemler\nOrtalama ₺100,00"));
  EXPECT_EQ(str(at(groups, 1), "tooltip"), QStringLiteral("15:00\nSaat henüz gelmedi"));
  // The second line is kept though it is empty, so the break after the hour remains. Trimming the
  // text would fail here.
  EXPECT_EQ(str(at(groups, 2), "tooltip"), QStringLiteral("16:00\n")) << "no value, no count";
  const QVariantMap unit = barLineChartView(parse(R"({"data":{"series":[{"suffix":"kg","data":[{"x":"a","y":12.6}]}]}})"));
  EXPECT_EQ(str(at(listOf(unit.value("chart").toMap(), "groups"), 0), "tooltip"), QStringLiteral("a\n13 kg"));
  const QVariantMap trend = barChartView(parse(
      R"({"configuration":{"variant":2},"data":{"series":[{"xAxisLabel":"Çar","value":1500,"subValue":"Gün devam ediyor"}]}})"));
  EXPECT_EQ(str(at(listOf(trend.value("chart").toMap(), "groups"), 0), "tooltip"), QStringLiteral("Çar\n1.5K\nGün devam ediyor"));
}

// ---- donut

TEST(DonutChartViewTest, SectionsPercentagesAndLegend) {
  // The payload mixes a computed percentage, two given ones and a negative value. The negative
  // value still counts in the total: 75 + 20 + 5 - 10 = 90.
  const QVariantMap v = donutChartView(parse(R"({"data":{"series":[
      {"label":" PaymentType.CreditCard ","value":75},
      {"label":"Çek","value":20,"percentage":12.9,"color":"#80FF0000"},
      {"value":5,"percentage":5,"color":""},
      {"label":"a","value":-10}
    ]}})"));
  const QVariantList sections = listOf(v.value("chart").toMap(), "sections");
  ASSERT_EQ(sections.size(), 4);
  EXPECT_EQ(str(at(sections, 0), "title"), QStringLiteral("83%")) << "75 of 90, rounded";
  // A given percentage is cut to its whole part, so 12.9 shows as 12 and not 13. It is also used
  // as sent, although 20 of 90 would be about 22.
  EXPECT_EQ(str(at(sections, 1), "title"), QStringLiteral("12%"));
  EXPECT_EQ(str(at(sections, 1), "color"), QStringLiteral("#80ff0000"));
  EXPECT_EQ(str(at(sections, 2), "title"), QString()) << "under 8 % until touched";
  EXPECT_EQ(str(at(sections, 2), "touchedTitle"), QStringLiteral("5%"));
  EXPECT_EQ(str(at(sections, 2), "color"), QStringLiteral("#ffff6b6b")) << "an empty colour text takes the palette";
  // The drawn value is raised to 0, but the total text below still shows 90 and not 100. Raising
  // the value before summing would change both the total and the first title.
  EXPECT_EQ(num(at(sections, 3), "value"), 0.0) << "a negative slice is drawn as none";
  const QVariantList legend = listOf(v, "legend");
  // The label arrives with blanks around it and as a key. It has to be trimmed before the lookup
  // that gives the shown name and the icon, while a label that is not a key, such as "Çek", passes
  // through unchanged.
  EXPECT_EQ(str(at(legend, 0), "label"), QStringLiteral("Kredi Kartı"));
  EXPECT_EQ(str(at(legend, 0), "iconAsset"), QStringLiteral("assets/icons/ic_credit_card.svg"));
  EXPECT_EQ(str(at(legend, 1), "label"), QStringLiteral("Çek"));
  EXPECT_EQ(str(at(legend, 2), "label"), QString());
  EXPECT_EQ(str(v, "totalText"), QStringLiteral("₺90,00"));
  EXPECT_TRUE(v.value("legendRight").toBool());
}

TEST(DonutChartViewTest, PieZeroTotalsAndEmpty) {
  const QVariantMap pie = donutChartView(parse(
      R"({"configuration":{"innerRadius":"0%","legendPosition":"right","showPercentage":false},"data":{"series":[{"value":1}]}})"));
  EXPECT_TRUE(pie.value("pie").toBool());
  EXPECT_FALSE(pie.value("legendRight").toBool());
  EXPECT_EQ(str(at(listOf(pie.value("chart").toMap(), "sections"), 0), "title"), QString());
  const QVariantMap zero = donutChartView(parse(R"({"data":{"series":[{"value":0},{"value":0}]}})"));
  // A total of 0 would make the share 0 / 0. It is reported as 0%, which is under the limit for a
  // standing title and so appears only when touched.
  EXPECT_EQ(str(at(listOf(zero.value("chart").toMap(), "sections"), 0), "touchedTitle"), QStringLiteral("0%"));
  EXPECT_EQ(str(at(listOf(zero.value("chart").toMap(), "sections"), 0), "title"), QString());
  for (const char* payload : {"{}", R"({"data":{}})", R"({"data":{"series":[]}})"}) {
    const QVariantMap v = donutChartView(parse(payload));
    EXPECT_TRUE(v.value("empty").toBool());
    EXPECT_EQ(str(v, "emptyText"), QStringLiteral("Veri yok"));
  }
  Json seven = parse(R"({"data":{"series":[]}})");
  for (int i = 0; i < 7; ++i) seven["data"]["series"].push_back({{"value", 1}, {"color", "not a colour"}});
  // Index 6 gets the first colour again, so the palette wraps round instead of running out. The
  // unreadable colour text falls back to it as well.
  EXPECT_EQ(str(at(listOf(donutChartView(seven).value("chart").toMap(), "sections"), 6), "color"), kPalette0);
}

// ---- rankings

TEST(RankingViewTest, BadgesOrderAndPictures) {
  const QVariantMap v = rankingListView(parse(R"({"data":{"items":[
      {"rank":3,"name":"c","value":"₺3"},{"rank":1,"image":"http://x/y.png"},{"rank":2,"image":"https://x/y.png"},{"rank":4},{}
    ]}})"));
  const QVariantList rows = listOf(v, "rows");
  ASSERT_EQ(rows.size(), 5);
  // The colours stand in row order. They follow the rank and not the position: rank 3 is the first
  // row, and rank 2 shares its grey with rank 4 and with the row that has no rank.
  const QStringList badges{"#ff9b8bea", "#ffffb900", "#ff6c7278", "#ff6c7278", "#ff6c7278"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(str(at(rows, i), "badgeColor"), badges[i]) << i;
  EXPECT_EQ(str(at(rows, 0), "rank"), QStringLiteral("3")) << "not re-sorted";
  EXPECT_EQ(str(at(rows, 4), "rank"), QStringLiteral("-"));
  EXPECT_EQ(str(at(rows, 1), "image"), QString()) << "pictures over https only";
  EXPECT_TRUE(at(rows, 1).value("hasImage").toBool()) << "the placeholder square stays";
  EXPECT_EQ(str(at(rows, 2), "image"), QStringLiteral("https://x/y.png"));
  EXPECT_TRUE(rankingListView(parse(R"({"data":{"items":[]}})")).value("empty").toBool());
}

TEST(RankingViewTest, LongLabelsAreCut) {
  Json payload = parse(R"({"data":{"items":[{"rank":1}]}})");
  payload["data"]["items"][0]["name"] = std::string(10 * 1024, 'x');
  const QString name = str(at(listOf(rankingListView(payload), "rows"), 0), "name");
  // The extra character is the ellipsis put after the cut text, so the limit applies to the text
  // itself.
  EXPECT_LE(name.size(), kShownTextLimit + 1);
  EXPECT_TRUE(name.endsWith(QChar(0x2026)));
}

TEST(RankingViewTest, MetricsSharesAndQuantities) {
  // The quantity and amount lists are separate rankings with their own rows. In a row the ranked
  // measure is the main text and the other one the side text.
  const QVariantMap v = rankingListMultiView(parse(R"({"configuration":{"defaultMetric":"QTY"},"data":{"rankings":{
      "qty":[{"name":"a","qty":0.4,"unit":"kg","amount":10},{"name":"b","qty":0.2,"amount":0}],
      "amount":[{"name":"a","amount":250,"qty":1.5},{"name":"b","amount":0,"qty":2.5,"unit":"kg"}],
      "other":[]}}})"));
  EXPECT_EQ(str(v, "metric"), QStringLiteral("amount")) << "only \"qty\" exactly opens on quantities";
  const QVariantList qty = listOf(v, "qtyRows");
  EXPECT_DOUBLE_EQ(num(at(qty, 0), "share"), 0.4) << "measured against at least 1";
  EXPECT_DOUBLE_EQ(num(at(qty, 1), "share"), 0.2);
  // 0.2 rounds to 0, and "adet" stands in where the row has no unit.
  EXPECT_EQ(str(at(qty, 1), "main"), QStringLiteral("0 adet"));
  EXPECT_EQ(str(at(qty, 0), "side"), QStringLiteral("₺10,00"));
  const QVariantList amount = listOf(v, "amountRows");
  EXPECT_DOUBLE_EQ(num(at(amount, 0), "share"), 1.0);
  EXPECT_DOUBLE_EQ(num(at(amount, 1), "share"), 0.01) << "a zero row keeps a sliver";
  EXPECT_EQ(str(at(amount, 1), "main"), QStringLiteral("₺0,00"));
  // Halves round away from zero: 2.5 gives 3 and 1.5 gives 2. The call with -2.5 at the end shows
  // the same for negative numbers, where rounding up would give -2.
  EXPECT_EQ(str(at(amount, 1), "side"), QStringLiteral("3 kg"));
  EXPECT_EQ(str(at(amount, 0), "side"), QStringLiteral("2 adet"));
  EXPECT_EQ(str(rankingListMultiView(parse(R"({"configuration":{"defaultMetric":"qty"}})")), "metric"), QStringLiteral("qty"));
  // Even a ranking under an unknown key has to be a list. The empty "other" list above passes, the
  // number here does not.
  EXPECT_THROW(rankingListMultiView(parse(R"({"data":{"rankings":{"x":5}}})")), JsonReadError);
  EXPECT_EQ(quantityText(-2.5, std::nullopt), QStringLiteral("-3 adet"));
}

// ---- progress and stacked bar

TEST(ProgressViewTest, ThresholdColours) {
  struct Case {
    double percent;
    int warning, success;
    QColor colour;
  };
  namespace c = dashboard_colors;
  // Both limits are inclusive: 50 is already amber and 80 already success. The pair 90 and 60 is
  // upside down and shows that success is tested first, because 70 reaches 60 and is green
  // although it lies under the warning limit.
  const std::vector<Case> cases{{49.9, 50, 80, c::error}, {50, 50, 80, c::amber},   {79.9, 50, 80, c::amber},
                                {80, 50, 80, c::success}, {45, 30, 60, c::amber},   {60, 30, 60, c::success},
                                {70, 90, 60, c::success}, {-10, 50, 80, c::error}};
  for (const Case& k : cases) EXPECT_EQ(progressColor(k.percent, k.warning, k.success), k.colour) << k.percent;
}

TEST(ProgressViewTest, RowsValuesAndPercentages) {
  Json payload = parse(R"({"data":{"items":[
      {"label":"a","percentage":135},
      {"label":"b","percentage":-10,"formattedValue":"x"},
      {"currentValue":1234.6,"percentage":90,"color":"#0000FF"},
      {"currentValue":2.5,"targetValue":10}
    ]}})");
  payload["data"]["items"][3]["percentage"] = std::numeric_limits<double>::quiet_NaN();
  const QVariantMap v = progressListView(payload);
  const QVariantList rows = listOf(v, "rows");
  // The bar's ratio is held between 0 and 1 while the text keeps the number as sent: 135 fills the
  // bar and reads %135, and -10 leaves it empty and reads %-10.
  EXPECT_DOUBLE_EQ(num(at(rows, 0), "ratio"), 1.0);
  EXPECT_EQ(str(at(rows, 0), "percentText"), QStringLiteral("%135"));
  EXPECT_EQ(str(at(rows, 0), "color"), QStringLiteral("#ff5af262"));
  EXPECT_DOUBLE_EQ(num(at(rows, 1), "ratio"), 0.0);
  EXPECT_EQ(str(at(rows, 1), "percentText"), QStringLiteral("%-10"));
  EXPECT_EQ(str(at(rows, 1), "valueText"), QStringLiteral("x"));
  // Without "formattedValue" the text is built from the current and the target value, both as
  // whole numbers without thousands separators. A missing target shows as a dash.
  EXPECT_EQ(str(at(rows, 2), "valueText"), QStringLiteral("1235 / -"));
  EXPECT_EQ(str(at(rows, 2), "color"), QStringLiteral("#ff0000ff"));
  EXPECT_EQ(str(at(rows, 3), "valueText"), QStringLiteral("3 / 10"));
  EXPECT_EQ(str(at(rows, 3), "percentText"), QStringLiteral("%0")) << "not a number counts 0";
  EXPECT_TRUE(v.value("showPercentage").toBool());
  EXPECT_FALSE(progressListView(parse(R"({"configuration":{"showPercentageText":false},"data":{"items":[{}]}})"))
                   .value("showPercentage")
                   .toBool());
  EXPECT_TRUE(progressListView(parse("{}")).value("empty").toBool());
  EXPECT_THROW(progressListView(parse(R"({"data":{"items":[{"percentage":"5"}]}})")), JsonReadError);
}

TEST(StackedBarViewTest, ChannelColours) {
  const std::vector<std::pair<const char*, QColor>> cases{
      {"Kredi/Banka Kartı", dashboard_colors::primary}, {"Nakit", QColor(0xA9, 0x8F, 0xEE)},
      {"Havale / EFT", QColor(0xCF, 0xC2, 0xF4)},      {"HAVALE/EFT", QColor(0xCF, 0xC2, 0xF4)},
      {" Açık Hesap ", QColor(0xE7, 0xE2, 0xF3)},       {"AÇIK HESAP", QColor(0xD1, 0xD5, 0xDB)},
      {"", QColor(0xD1, 0xD5, 0xDB)}};
  for (const auto& [label, colour] : cases) EXPECT_EQ(channelColor(QString::fromUtf8(label)), colour) << label;
  EXPECT_EQ(channelColor(std::nullopt), QColor(0xD1, 0xD5, 0xDB));
}

TEST(StackedBarViewTest, SegmentsRowsAndTotal) {
  const QVariantMap v = stackedBarListView(parse(R"({"data":{"series":[
      {"label":"Nakit","value":300,"percentage":30},
      {"label":"Kredi/Banka Kartı","value":200,"percentage":60},
      {"label":"Açık Hesap","value":0,"percentage":0},
      {"label":"Diğer","value":0,"percentage":10},
      {"label":"Havale/EFT","value":5,"percentage":0}
    ]}})"));
  const QVariantList segments = listOf(v, "segments");
  // The two entries with a percentage of 0 get no segment, but they keep their rows in the list
  // below.
  ASSERT_EQ(segments.size(), 3);
  // The width comes from the percentage and not from the value: 300 takes 0.3 of the bar while the
  // smaller 200 takes 0.6.
  EXPECT_DOUBLE_EQ(num(at(segments, 0), "share"), 0.3);
  EXPECT_DOUBLE_EQ(num(at(segments, 1), "share"), 0.6);
  EXPECT_EQ(str(at(segments, 2), "color"), QColor(dashboard_colors::surfaceHighest).name(QColor::HexArgb))
      << "a share without value is drawn grey";
  const QVariantList rows = listOf(v, "rows");
  ASSERT_EQ(rows.size(), 5);
  EXPECT_FALSE(at(rows, 2).value("active").toBool());
  EXPECT_EQ(str(at(rows, 2), "color"), QStringLiteral("#ffe5e7eb"));
  // A value is enough to make a row active even at 0 percent. The third row has neither and is
  // greyed.
  EXPECT_TRUE(at(rows, 4).value("active").toBool());
  EXPECT_EQ(str(at(rows, 4), "percent"), QStringLiteral("%0"));
  EXPECT_EQ(str(v, "totalText"), QStringLiteral("₺505,00"));
  // The values decide about emptiness. A percentage of 50 does not keep the widget alive when the
  // value is 0 or negative.
  EXPECT_TRUE(stackedBarListView(parse(R"({"data":{"series":[{"value":0,"percentage":50}]}})")).value("empty").toBool());
  EXPECT_TRUE(stackedBarListView(parse(R"({"data":{"series":[{"value":-5,"percentage":50}]}})")).value("empty").toBool());
}

// ---- task list

TEST(TaskListViewTest, FilteringGroupsBadgesAndValues) {
  // The four items cover a zero count, a missing count, an ordinary one and a negative one, with
  // two of them bound to the period. The same text is used again below with the zero filter on.
  const char* items = R"([
      {"key":"a","count":0,"isPeriodDependent":true},
      {"key":"critical-stock","label":"s","severity":2},
      {"key":"low-margin","count":2,"severity":1,"isPeriodDependent":true,"amount":1250},
      {"key":"c","count":-1,"severity":3,"amount":99.5}
    ])";
  const QVariantMap all = taskListView(parse((std::string(R"({"data":{"periodLabel":"Bu Hafta","items":)") + items + "}}").c_str()));
  const QVariantList dependent = listOf(all, "dependent");
  const QVariantList others = listOf(all, "others");
  ASSERT_EQ(dependent.size(), 2);
  ASSERT_EQ(others.size(), 2);
  EXPECT_TRUE(all.value("divider").toBool());
  // The period label marks items that depend on the period; the others read "Tümü", since the
  // chosen period does not limit them.
  EXPECT_EQ(str(at(dependent, 1), "badge"), QStringLiteral("Bu Hafta"));
  EXPECT_EQ(str(at(others, 0), "badge"), QStringLiteral("Tümü"));
  EXPECT_EQ(str(at(dependent, 1), "value"), QStringLiteral("2 adet · ₺1.250,00"));
  // A missing count is shown as 0, and without an amount there is no second part after the dot.
  EXPECT_EQ(str(at(others, 0), "value"), QStringLiteral("0 adet"));
  EXPECT_EQ(str(at(others, 0), "color"), QStringLiteral("#ffff6b6b"));
  EXPECT_EQ(str(at(dependent, 1), "color"), QStringLiteral("#ffffb900"));
  EXPECT_EQ(str(at(others, 1), "color"), QColor(dashboard_colors::muted).name(QColor::HexArgb));
  EXPECT_TRUE(at(others, 0).value("clickable").toBool());
  EXPECT_FALSE(at(dependent, 1).value("clickable").toBool());

  const QVariantMap hidden = taskListView(parse((std::string(R"({"configuration":{"hideZeroCountItems":true},"data":{"items":)") + items + "}}").c_str()));
  // "a" goes because its count is 0, and "critical-stock" because a missing count also reads as 0.
  // The filter compares with 0 exactly, so -1 is kept.
  EXPECT_EQ(listOf(hidden, "dependent").size(), 1);
  EXPECT_EQ(listOf(hidden, "others").size(), 1) << "counts 2 and -1 stay";
  EXPECT_EQ(str(at(listOf(hidden, "dependent"), 0), "badge"), QStringLiteral("Tümü")) << "no period label";

  const QVariantMap none = taskListView(parse(R"({"configuration":{"hideZeroCountItems":true},"data":{"items":[{"count":0}]}})"));
  // The item list itself is not empty. Emptiness has to be judged after the filter, or the widget
  // would show a blank list.
  EXPECT_TRUE(none.value("empty").toBool());
  EXPECT_EQ(str(none, "emptyText"), QStringLiteral("Bekleyen iş bulunmamaktadır"));
  // The dates are checked while reading, even when the payload has no items. ISO texts pass both
  // with and without the closing Z.
  EXPECT_THROW(taskListView(parse(R"({"data":{"startDate":"yesterday"}})")), JsonReadError);
  EXPECT_NO_THROW(taskListView(parse(R"({"data":{"startDate":"2025-03-01T00:00:00","endDate":"2025-03-31T23:59:59Z"}})")));
}

// ---- data table

TEST(DataTableViewTest, PlainTableCells) {
  const QVariantMap v = dataTableView(parse(R"({"data":{
      "columns":[{"key":"d","header":"Tarih","type":"date"},{"key":"s","type":"date"},{"key":"a","type":"amount"},
                 {"key":"status","type":"badge"},{"type":"x"}],
      "rows":[{"cells":{"d":"2025-03-01T14:05:09Z","s":"2025-03-01","a":1234.5,"status":"completed"}},{"cells":null}]}})"));
  EXPECT_FALSE(v.value("comparison").toBool());
  const QVariantList headers = listOf(v, "headers");
  EXPECT_EQ(str(at(headers, 0), "text"), QStringLiteral("Tarih"));
  // A column without a header shows its key, and one with neither shows an empty text.
  EXPECT_EQ(str(at(headers, 1), "text"), QStringLiteral("s"));
  EXPECT_EQ(str(at(headers, 4), "text"), QString());
  const QVariantList row = listOf(v, "rows").at(0).toList();
  // A date with a time is rewritten in Turkish order with the hour unchanged, so the result does
  // not depend on the time zone of the machine. A date without a time is left as it stands.
  EXPECT_EQ(str(at(row, 0), "text"), QStringLiteral("01.03.2025 14:05:09"));
  EXPECT_EQ(str(at(row, 1), "text"), QStringLiteral("2025-03-01"));
  // The plain table shows an amount as the bare number. Money format belongs to the comparison
  // form tested below.
  EXPECT_EQ(str(at(row, 2), "text"), QStringLiteral("1234.5"));
  EXPECT_EQ(str(at(row, 3), "text"), QStringLiteral("completed"));
  EXPECT_EQ(str(at(row, 4), "text"), QStringLiteral("-"));
  // Null cells do not drop the row; its columns are filled with dashes.
  EXPECT_EQ(str(at(listOf(v, "rows").at(1).toList(), 0), "text"), QStringLiteral("-"));
  EXPECT_TRUE(listOf(v, "totals").isEmpty());
  // Columns without rows and rows without columns are both empty, since neither gives a cell to
  // show.
  for (const char* payload : {R"({"data":{"columns":[{"key":"a"}],"rows":[]}})", R"({"data":{"rows":[{"cells":{}}]}})"}) {
    EXPECT_TRUE(dataTableView(parse(payload)).value("empty").toBool()) << payload;
  }
}

TEST(DataTableViewTest, ComparisonBarsTotalsAndBadges) {
  const QVariantMap v = dataTableView(parse(R"({"configuration":{"variant":1},"data":{
      "columns":[{"key":"n","header":"Ad"},{"key":"a","type":"amount","align":"right"},{"key":"q","type":"number"},
                 {"key":"b","type":"badge"}],
      "rows":[{"cells":{"n":"x","a":100,"q":2.4,"b":"Aktif"}},{"cells":{"n":"y","a":"50","q":2.3,"b":"aktif"}},
              {"cells":{"n":"z","q":"abc"}}]}})"));
  ASSERT_TRUE(v.value("comparison").toBool());
  const QVariantList rows = listOf(v, "rows");
  const QVariantMap bar0 = at(rows.at(0).toList(), 1);
  EXPECT_EQ(str(bar0, "kind"), QStringLiteral("bar"));
  // The largest amount in the column fills 0.78 of the cell, and the rest scale with it: 50 / 100
  // x 0.78 = 0.39. The 50 arrives as text and still counts as a number.
  EXPECT_DOUBLE_EQ(num(bar0, "ratio"), 0.78);
  EXPECT_DOUBLE_EQ(num(at(rows.at(1).toList(), 1), "ratio"), 0.39);
  EXPECT_DOUBLE_EQ(num(at(rows.at(2).toList(), 1), "ratio"), 0.0);
  EXPECT_EQ(str(at(rows.at(2).toList(), 1), "text"), QStringLiteral("₺0,00"));
  EXPECT_EQ(str(bar0, "text"), QStringLiteral("₺100,00"));
  EXPECT_TRUE(at(rows.at(0).toList(), 3).value("active").toBool());
  // The match on "Aktif" minds the case, so "aktif" is not shown as active.
  EXPECT_FALSE(at(rows.at(1).toList(), 3).value("active").toBool());
  EXPECT_TRUE(at(listOf(v, "headers"), 1).value("alignRight").toBool());
  const QVariantList totals = listOf(v, "totals");
  ASSERT_EQ(totals.size(), 4);
  EXPECT_EQ(str(at(totals, 0), "text"), QStringLiteral("Toplam"));
  EXPECT_EQ(str(at(totals, 1), "text"), QStringLiteral("₺150,00"));
  // The sum is rounded and not its parts: 2.4 + 2.3 = 4.7 gives 5, while rounding first would give
  // 4. The text "abc" adds nothing.
  EXPECT_EQ(str(at(totals, 2), "text"), QStringLiteral("5"));
  EXPECT_EQ(str(at(totals, 3), "text"), QString());

  const QVariantMap first = dataTableView(parse(R"({"configuration":{"variant":1},"data":{
      "columns":[{"key":"a","type":"amount"},{"key":"n"}],"rows":[{"cells":{"a":-5,"n":"x"}}]}})"));
  // The caption takes the first cell even when that column holds amounts, so its sum of -5 is not
  // shown.
  EXPECT_EQ(str(at(listOf(first, "totals"), 0), "text"), QStringLiteral("Toplam")) << "the first column reads Toplam";
  EXPECT_DOUBLE_EQ(num(at(listOf(first, "rows").at(0).toList(), 0), "ratio"), 0.0) << "no bar for negatives";
  // Variant 1 alone, among the values tried in this test, opens the comparison form; null and
  // unknown numbers give the plain table.
  for (const char* variant : {"0", "2", "99", "null"}) {
    const std::string payload = std::string(R"({"configuration":{"variant":)") + variant +
                                R"(},"data":{"columns":[{"key":"a"}],"rows":[{"cells":{"a":1}}]}})";
    EXPECT_FALSE(dataTableView(parse(payload.c_str())).value("comparison").toBool()) << variant;
  }
}

// ---- dispatch

TEST(WidgetContentViewTest, KindsPickTheirPayloadAndPeriods) {
  // The first widget has both ranking payloads, and the multi one must win though it holds nothing
  // but a configuration. The later ones show that the type picks the view where the payload's name
  // would mislead: donut data becomes a stacked bar and line data a bar-and-line chart.
  const DashboardResult r = DashboardResult::fromJson(parse(R"({"widgets":[
      {"id":"r","type":3,"rankingList":{"data":{"items":[{"rank":1}]}},"rankingListMulti":{"configuration":{"periodLists":[{"text":"Bugün","value":1}]}}},
      {"id":"r2","type":3,"rankingList":{"data":{"items":[{"rank":1}]}}},
      {"id":"s","type":13,"donutChart":{"data":{"series":[{"value":1,"percentage":100}]}}},
      {"id":"bl","type":14,"lineChart":{"data":{"series":[{"data":[{"y":1}]}]}}},
      {"id":"g","type":11},
      {"id":"u","type":99}
    ]})"));
  // The last two entries are a type without its payload and an unknown type. Both give an empty
  // view name and must not throw.
  const std::vector<QString> views{"rankingMulti", "ranking", "stacked", "barLine", "", ""};
  for (size_t i = 0; i < views.size(); ++i) {
    // A fresh optional for each widget keeps the payload found for one from answering for the
    // next.
    std::optional<Json> source;
    const QVariantMap v = widgetContentView(r.widgets->at(i), &source);
    EXPECT_EQ(str(v, "view"), views[i]) << i;
    if (i == 0) {
      ASSERT_TRUE(source);
      // In the first widget "configuration" exists only in the multi payload, so finding it proves
      // that the source handed back is the one the view was built from.
      EXPECT_TRUE(source->contains("configuration"));
    }
  }
}

}  // namespace
}  // namespace oklavo
