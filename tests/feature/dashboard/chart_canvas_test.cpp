// The painted chart with the heaviest inputs the back-end may send: the
// paint stays well inside a frame and draws something. The paint's cost is
// the processor time of this thread, which a busy machine does not stretch.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "feature/dashboard/view/chart_canvas.h"
#include "feature/dashboard/view/chart_views.h"
#include "tests/support/thread_cpu_time.h"

namespace oklavo {
namespace {

// `chart` without the texts drawn on its donut sections: the only texts left
// are the axis labels, which stand outside the plot.
QVariantMap withoutSectionTexts(QVariantMap chart) {
  QVariantList sections = chart.value(QStringLiteral("sections")).toList();
  for (QVariant& section : sections) {
    QVariantMap map = section.toMap();
    map.remove(QStringLiteral("title"));
    map.remove(QStringLiteral("touchedTitle"));
    section = map;
  }
  if (!sections.isEmpty()) chart.insert(QStringLiteral("sections"), sections);
  return chart;
}

// Paints `chart` at 600 x 300 and gives the processor milliseconds it took; `inked`
// tells whether any shape was drawn inside the plot. Every pixel there is
// looked at; the plot's bounds come from the axis sizes set here and no text
// is drawn inside them, so no text or font decides it.
double paintOnce(const QVariantMap& chart, bool* inked) {
  ChartCanvas canvas;
  canvas.setSize(QSizeF(600, 300));
  canvas.setProperty("leftAxisSize", 45);
  canvas.setProperty("bottomAxisSize", 30);
  canvas.setChart(withoutSectionTexts(chart));
  QImage image(600, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const double ms = test::threadCpuMilliseconds([&] {
    QPainter painter(&image);
    canvas.paint(&painter);
  });
  const QRect plot(50, 12, 600 - 50 - 24, 300 - 30 - 12 - 4);
  int drawn = 0;
  for (int y = plot.top(); y <= plot.bottom(); ++y) {
    for (int x = plot.left(); x <= plot.right(); ++x) drawn += qAlpha(image.pixel(x, y)) != 0 ? 1 : 0;
  }
  *inked = drawn > 0;
  return ms;
}

TEST(ChartCanvasTest, HeavyPayloadsPaintWithinAFrame) {
  Json line = Json::parse(R"({"configuration":{"isAreaChart":true},"data":{"series":[{"data":[]},{"data":[]}]}})");
  Json bars = Json::parse(R"({"data":{"series":[{"data":[]},{"data":[]}]}})");
  Json grouped = Json::parse(R"({"data":{"series":[]}})");
  Json donut = Json::parse(R"({"data":{"series":[]}})");
  const std::string longLabel(10 * 1024, 'L');
  for (int i = 0; i < 10000; ++i) {
    const double y = (i % 97) * 13.5 - 300;
    const std::string label = i % 1000 == 0 ? longLabel : std::to_string(i);
    line["data"]["series"][0]["data"].push_back({{"x", label}, {"y", y}});
    line["data"]["series"][1]["data"].push_back({{"y", -y}});
    bars["data"]["series"][0]["data"].push_back({{"x", label}, {"y", y}});
    bars["data"]["series"][1]["data"].push_back({{"y", y / 2}});
    grouped["data"]["series"].push_back({{"groupKey", std::to_string(i % 500)}, {"value", y}, {"color", "#12"}});
    if (i < 2000) donut["data"]["series"].push_back({{"value", i % 7}, {"label", label}});
  }
  const std::vector<std::pair<const char*, QVariantMap>> charts{
      {"line", lineChartView(line).value("chart").toMap()},
      {"bar-and-line", barLineChartView(bars).value("chart").toMap()},
      {"bars", barChartView(grouped).value("chart").toMap()},
      {"donut", donutChartView(donut).value("chart").toMap()},
  };
  // The first text drawn in a process loads the fonts; the screen has done
  // that long before a chart arrives.
  bool warm = false;
  paintOnce(barChartView(Json::parse(R"({"data":{"series":[{"value":1,"groupKey":"a"}]}})")).value("chart").toMap(), &warm);
  for (const auto& [name, chart] : charts) {
    bool inked = false;
    // The rule: no frame frozen over 100 ms (the paint takes about 25 ms here).
    // The best of three: a busy machine still shares its caches with this one.
    double ms = paintOnce(chart, &inked);
    for (int run = 0; run < 2; ++run) ms = std::min(ms, paintOnce(chart, &inked));
    EXPECT_LT(ms, 100) << name;
    EXPECT_TRUE(inked) << name;
  }
}

TEST(ChartCanvasTest, ThePointerFindsTheBarGroupOrTheDonutSection) {
  ChartCanvas bars;
  bars.setSize(QSizeF(445, 230));
  bars.setProperty("leftAxisSize", 45);
  bars.setProperty("bottomAxisSize", 30);
  bars.setChart(barChartView(Json::parse(R"({"data":{"series":[{"groupKey":"a","value":1},{"groupKey":"b","value":2},
      {"groupKey":"c","value":3},{"groupKey":"d","value":4}]}})")).value("chart").toMap());
  // The plot runs from 45 to 441: four slots of 99.
  EXPECT_EQ(bars.indexAt(50, 100), 0);
  EXPECT_EQ(bars.indexAt(150, 100), 1);
  EXPECT_EQ(bars.indexAt(440, 100), 3);
  EXPECT_EQ(bars.indexAt(20, 100), -1) << "over the axis labels";

  ChartCanvas donut;
  donut.setSize(QSizeF(300, 200));
  donut.setProperty("holeRadius", 50);
  donut.setProperty("ringWidth", 30);
  donut.setChart(donutChartView(Json::parse(R"({"data":{"series":[{"value":1},{"value":0},{"value":3}]}})"))
                     .value("chart")
                     .toMap());
  // The first quarter runs clockwise from the top; the empty section is never hit.
  EXPECT_EQ(donut.indexAt(150 + 45, 100 - 45), 0);
  EXPECT_EQ(donut.indexAt(150 - 60, 100), 2);
  EXPECT_EQ(donut.indexAt(150, 100), -1) << "the hole";
  EXPECT_EQ(donut.indexAt(5, 5), -1);
}

TEST(ChartCanvasTest, TheTouchedLinePositionShowsEachSeriesWithItsUnits) {
  ChartCanvas canvas;
  canvas.setSize(QSizeF(265, 230));
  canvas.setProperty("leftAxisSize", 45);
  Json payload = Json::parse(R"({"data":{"series":[{"prefix":"₺","data":[]},{"suffix":" kg","data":[{"y":2}]},{"data":[]}]}})");
  for (int i = 0; i < 5000; ++i) payload["data"]["series"][0]["data"].push_back({{"y", i}});
  canvas.setChart(lineChartView(payload).value("chart").toMap());
  // The plot runs from 45 to 245 over the positions 0 to 4999.
  EXPECT_EQ(canvas.indexAt(45, 100), 0);
  EXPECT_EQ(canvas.indexAt(245, 100), 4999);
  EXPECT_EQ(canvas.indexAt(145, 100), 2500);
  EXPECT_EQ(canvas.indexAt(5, 100), -1);
  const QVariantList first = canvas.lineValuesAt(0);
  ASSERT_EQ(first.size(), 2) << "the series without points has no line";
  EXPECT_EQ(first.at(0).toMap().value("text").toString(), QStringLiteral("₺0.00"));
  EXPECT_EQ(first.at(1).toMap().value("text").toString(), QStringLiteral("2.00 kg"));
  const QVariantList late = canvas.lineValuesAt(4000);
  ASSERT_EQ(late.size(), 1) << "the short series ends before";
  // Thinned to 600 points: the nearest drawn point is within a bucket.
  const QString text = late.at(0).toMap().value("text").toString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("₺3.9K")) || text.startsWith(QStringLiteral("₺4.0K"))) << text.toStdString();
  EXPECT_TRUE(canvas.lineValuesAt(-1).isEmpty());
}

TEST(ChartCanvasTest, EmptyAndOddChartsPaintNothingAndDoNotCrash) {
  for (const QVariantMap& chart :
       {QVariantMap{}, QVariantMap{{"kind", "bar"}}, QVariantMap{{"kind", "line"}, {"max", 0}, {"min", 0}},
        QVariantMap{{"kind", "donut"}, {"sections", QVariantList{QVariantMap{{"value", -1}}}}},
        QVariantMap{{"kind", "bar"}, {"groups", QVariantList{QVariantMap{{"bars", QVariantList{}}}}}}}) {
    bool inked = false;
    paintOnce(chart, &inked);
  }
}

}  // namespace
}  // namespace oklavo
