/*
 * Draws one chart into a `QQuickPaintedItem` from the `chart` map and answers which part of it
 * lies under the pointer. `paint` reads the map's "kind" and hands over to the bar, line or donut
 * painter; the bar and line painters first draw the value axis, then their data over it. Hit
 * testing uses the same plot rectangles and the same section order as the painting, so a change of
 * geometry on one side has to be made on the other. A property change emits `styleChanged`, which
 * schedules a repaint, and painting itself changes no member.
 */
#include "feature/dashboard/view/chart_canvas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/utils/chart_utils.h"

namespace oklavo {

namespace {

const QColor kMuted(0x6B, 0x72, 0x80);
const QColor kGrid(0xCA, 0xC4, 0xD0, 0x80);
constexpr double kPi = 3.14159265358979323846;

// Reads a number from the map; a missing key, a value that is no number, NaN and infinity all give
// the fallback, so the geometry below works on finite input.
double num(const QVariantMap& m, const char* key, double fallback = 0) {
  bool ok = false;
  const double v = m.value(QLatin1String(key)).toDouble(&ok);
  return ok && std::isfinite(v) ? v : fallback;
}

QColor canvasColorOf(const QVariant& v) {
  const QColor c(v.toString());
  return c.isValid() ? c : kMuted;
}

// A bar with its two top corners rounded.
QPainterPath topRoundedBar(const QRectF& r, double radius) {
  QPainterPath path;
  // The radius may not exceed half the width or the full height, or the corners would not fit: a
  // bar 5 wide asked for radius 4 gets 2.5. At 0.5 or less the rounding would hardly show, and a
  // plain rectangle is used.
  radius = std::min({radius, r.width() / 2, r.height()});
  if (radius <= 0.5) {
    path.addRect(r);
    return path;
  }
  path.moveTo(r.bottomLeft());
  path.lineTo(r.left(), r.top() + radius);
  path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
  path.lineTo(r.right() - radius, r.top());
  path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
  path.lineTo(r.bottomRight());
  path.closeSubpath();
  return path;
}

// A curve through the points whose control points follow the neighbours,
// flattened where the line turns so it never swings past a point's value.
QPainterPath smoothPath(const QPolygonF& pts) {
  QPainterPath path(pts.front());
  for (int i = 1; i < pts.size(); ++i) {
    // Each segment from p1 to p2 becomes a cubic. A sixth of the distance between the neighbours
    // on both sides gives the Catmull-Rom tangent in Bezier form; at the ends the missing
    // neighbour is replaced by the end point itself.
    const QPointF p0 = pts[std::max(0, i - 2)];
    const QPointF p1 = pts[i - 1];
    const QPointF p2 = pts[i];
    const QPointF p3 = pts[std::min(int(pts.size()) - 1, i + 1)];
    QPointF c1 = p1 + (p2 - p0) / 6.0;
    QPointF c2 = p2 - (p3 - p1) / 6.0;
    const double lo = std::min(p1.y(), p2.y());
    const double hi = std::max(p1.y(), p2.y());
    // A cubic stays inside the hull of its four points, so keeping both control heights between
    // the two ends keeps the curve there too. With heights 0, 10, 10 the second segment's first
    // control point would come to 10 + 10/6 = 11.67 and is held at 10.
    c1.setY(std::clamp(c1.y(), lo, hi));
    c2.setY(std::clamp(c2.y(), lo, hi));
    path.cubicTo(c1, c2, p2);
  }
  return path;
}

}  // namespace

ChartCanvas::ChartCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setOpaquePainting(false);
  // Every property notifies through `styleChanged`, so this one connection repaints for a new map,
  // a new axis size or a new touched index alike.
  connect(this, &ChartCanvas::styleChanged, this, [this] { update(); });
}

void ChartCanvas::setChart(const QVariantMap& chart) {
  if (chart == chart_) return;
  chart_ = chart;
  Q_EMIT styleChanged();
}

void ChartCanvas::paint(QPainter* painter) {
  if (width() < 4 || height() < 4) return;
  QPainter& p = *painter;
  p.setRenderHint(QPainter::Antialiasing, true);
  const QString kind = chart_.value(QStringLiteral("kind")).toString();
  if (kind == QLatin1String("bar")) paintBars(p);
  else if (kind == QLatin1String("line")) paintLines(p);
  else if (kind == QLatin1String("donut")) paintDonut(p);
}

// The frame of the bars inside the item. Half the axis font plus 2 stays free above, for the upper
// half of a label centred on the top line. With the default sizes an item of 300 by 200 gives left
// 45, top 7, width 251 and height 163, leaving 30 below for the labels.
QRectF ChartCanvas::barPlot() const {
  return QRectF(leftAxisSize_, axisFontSize_ / 2 + 2, width() - leftAxisSize_ - 4,
                height() - bottomAxisSize_ - axisFontSize_ / 2 - 2);
}

QRectF ChartCanvas::linePlot() const {
  return QRectF(leftAxisSize_, axisFontSize_ / 2 + 2, width() - leftAxisSize_ - 20,
                height() - bottomAxisSize_ - axisFontSize_ / 2 - 2);
}

QVariantList ChartCanvas::lineValuesAt(int position) const {
  QVariantList out;
  if (position < 0) return out;
  for (const QVariant& v : chart_.value(QStringLiteral("series")).toList()) {
    const QVariantMap s = v.toMap();
    const QPolygonF pts = s.value(QStringLiteral("points")).value<QPolygonF>();
    if (pts.isEmpty() || position > pts.back().x() + 0.5) continue;
    // The drawn point nearest the position (points are in x order).
    const auto it = std::lower_bound(pts.begin(), pts.end(), double(position),
                                     [](const QPointF& p, double x) { return p.x() < x; });
    // `lower_bound` gives the first point at or after the position; the one before it wins only
    // when strictly nearer. Between points at 10 and 14, position 11 takes 10, while 12 is a tie
    // and takes 14.
    QPointF best = it == pts.end() ? pts.back() : *it;
    if (it != pts.begin() && it != pts.end() && position - (it - 1)->x() < it->x() - position) best = *(it - 1);
    out.push_back(QVariantMap{{QStringLiteral("text"), s.value(QStringLiteral("prefix")).toString() + formatChartValue(best.y()) +
                                                          s.value(QStringLiteral("suffix")).toString()},
                              {QStringLiteral("color"), s.value(QStringLiteral("color"))}});
  }
  return out;
}

int ChartCanvas::indexAt(qreal x, qreal y) const {
  const QString kind = chart_.value(QStringLiteral("kind")).toString();
  if (kind == QLatin1String("line")) {
    const QRectF plot = linePlot();
    // Here x is clamped, so this test judges the height only; the next line lets x overshoot by 10
    // on either side, which keeps the first and last points, lying on the edges, easy to reach.
    if (plot.width() < 4 || !plot.contains(QPointF(std::clamp(x, plot.left(), plot.right()), y))) return -1;
    if (x < plot.left() - 10 || x > plot.right() + 10) return -1;
    const double maxX = std::max(1.0, num(chart_, "maxX", 1));
    // The result is a position on the x axis, not an index into the drawn points, which may be
    // thinned; `lineValuesAt` expects this form. With `maxX` 23 and a plot 230 wide, an offset of
    // 54 gives 5.4 and so 5.
    return int(std::lround(std::clamp((x - plot.left()) / plot.width(), 0.0, 1.0) * maxX));
  }
  if (kind == QLatin1String("bar")) {
    const int n = int(chart_.value(QStringLiteral("groups")).toList().size());
    const QRectF plot = barPlot();
    if (n == 0 || !plot.contains(QPointF(x, std::clamp(y, plot.top(), plot.bottom())))) return -1;
    // On the right edge itself the division gives n, one past the last group: 24 slots of 10 and
    // an offset of 240 make 24, which the clamp turns into 23.
    return std::clamp(int((x - plot.left()) / (plot.width() / n)), 0, n - 1);
  }
  if (kind == QLatin1String("donut")) {
    const QVariantList sections = chart_.value(QStringLiteral("sections")).toList();
    double total = 0;
    for (const QVariant& v : sections) total += std::max(0.0, num(v.toMap(), "value"));
    if (!(total > 0)) return -1;
    const QPointF centre(width() / 2, height() / 2);
    const double dx = x - centre.x();
    const double dy = centre.y() - y;
    const double r = std::hypot(dx, dy);
    // Reaches 5 further out than the ring at rest, the most by which `paintDonut` lets the touched
    // section grow, so a pointer on the grown rim does not lose it.
    const double outer = std::min(holeRadius_ + ringWidth_ + 5, std::min(width(), height()) / 2);
    const double hole = chart_.value(QStringLiteral("pie")).toBool() ? 0 : std::min(holeRadius_, outer * 0.6);
    if (r > outer || r < hole) return -1;
    // Degrees clockwise from the top, where the first section starts.
    double angle = 90.0 - std::atan2(dy, dx) * 180.0 / kPi;
    if (angle < 0) angle += 360.0;
    double start = 0;
    for (int i = 0; i < sections.size(); ++i) {
      // Whole sweeps are used, without the gaps that `paintDonut` leaves, so a gap belongs to the
      // section before it. Sections of zero have an empty range and cannot be hit. Rounding can
      // leave the sum just under 360; an angle beyond it falls through to -1.
      const double sweep = std::max(0.0, num(sections[i].toMap(), "value")) / total * 360.0;
      if (angle >= start && angle < start + sweep) return i;
      start += sweep;
    }
    return -1;
  }
  return -1;
}

void ChartCanvas::paintValueAxis(QPainter& p, const QRectF& plot, double min, double max) const {
  const auto yOf = [&](double v) { return plot.bottom() - (v - min) / (max - min) * plot.height(); };
  const double step = num(chart_, "gridStep", 0);
  if (chart_.value(QStringLiteral("showGrid"), true).toBool() && step > 0) {
    QPen pen(kGrid, 1);
    if (chart_.value(QStringLiteral("dashedGrid")).toBool()) pen.setDashPattern({5, 5});
    p.setPen(pen);
    // Lines run from zero in whole steps: max 110 with step 25 gives floor(4.4) = 4, so 0 to 100.
    // The 1e-9 saves the top line when rounding puts an exact division just below a whole number,
    // and the cap of 40 bounds the work for a tiny step.
    const int lines = std::min(40, int(std::floor((max - std::max(0.0, min)) / step + 1e-9)));
    for (int i = 0; i <= lines; ++i) {
      const double y = yOf(i * step);
      if (y < plot.top() - 0.5) break;
      p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
  }
  QFont font(fontFamily_);
  font.setPixelSize(std::max(6, int(axisFontSize_)));
  p.setFont(font);
  p.setPen(kMuted);
  const QFontMetricsF fm(font);
  for (const QVariant& v : chart_.value(QStringLiteral("yLabels")).toList()) {
    const QVariantMap label = v.toMap();
    const double value = num(label, "v");
    if (value < 0) continue;
    const double y = yOf(value);
    if (y < plot.top() - 1) continue;
    const QRectF box(0, y - fm.height() / 2, leftAxisSize_ - 6, fm.height());
    p.drawText(box, Qt::AlignRight | Qt::AlignVCenter,
               fm.elidedText(label.value(QStringLiteral("text")).toString(), Qt::ElideRight, box.width()));
  }
}

void ChartCanvas::paintBars(QPainter& p) const {
  const QVariantList groups = chart_.value(QStringLiteral("groups")).toList();
  if (groups.isEmpty()) return;
  const double min = num(chart_, "min", 0);
  double max = num(chart_, "max", 1);
  if (!(max > min)) max = min + 1;
  const QRectF plot = barPlot();
  if (plot.width() < 4 || plot.height() < 4) return;
  paintValueAxis(p, plot, min, max);
  // Unlike the line chart's scale this one clamps, so a value off the axis stops at the edge, and
  // a negative bar on an axis from 0 ends with no height and is not drawn.
  const auto yOf = [&](double v) { return plot.bottom() - (std::clamp(v, min, max) - min) / (max - min) * plot.height(); };
  const double backgroundMax = num(chart_, "backgroundMax", -1);

  const double slot = plot.width() / groups.size();
  const double gap = num(chart_, "barGap", 4);
  QFont font(fontFamily_);
  font.setPixelSize(std::max(6, int(axisFontSize_)));
  const QFontMetricsF fm(font);
  // Labels are thinned so that neighbours never overlap.
  // Measured on at most about a hundred labels: a long series would spend
  // the frame on text metrics.
  double widest = 0;
  const int sampleStep = std::max(1, int(groups.size()) / 100);
  for (int g = 0; g < groups.size(); g += sampleStep) {
    widest = std::max(widest, std::min(fm.horizontalAdvance(groups[g].toMap().value(QStringLiteral("label")).toString()), 80.0));
  }
  // Only one label in `labelEvery` is drawn, in a box as wide as that many slots. With slots of 10
  // and a widest label of 24, (24 + 6) / 10 makes 3. A longer label that the sampling missed is
  // elided to its box, so it still cannot reach its neighbour.
  const int labelEvery = std::max(1, int(std::ceil((widest + 6) / slot)));
  for (int g = 0; g < groups.size(); ++g) {
    const QVariantMap group = groups[g].toMap();
    const QVariantList bars = group.value(QStringLiteral("bars")).toList();
    const double centre = plot.left() + slot * (g + 0.5);
    const int n = int(bars.size());
    // The bars of a group share 80% of the slot, at least 1 wide and at most `barWidth_`: a slot
    // of 40 with two bars and a gap of 4 gives (32 - 4) / 2 = 14 each. Together they take 32 and
    // start 16 left of the centre.
    double bw = std::min(barWidth_, std::max(1.0, (slot * 0.8 - gap * (n - 1)) / std::max(1, n)));
    const double total = bw * n + gap * (n - 1);
    double x = centre - total / 2;
    for (const QVariant& b : bars) {
      const QVariantMap bar = b.toMap();
      const QColor color = canvasColorOf(bar.value(QStringLiteral("color")));
      const double top = yOf(num(bar, "value"));
      const double base = yOf(std::max(0.0, min));
      if (g == touched_ && backgroundMax > 0) {
        QColor faint = color;
        faint.setAlphaF(0.1f * color.alphaF());
        const double bgTop = yOf(backgroundMax);
        p.setPen(Qt::NoPen);
        p.setBrush(faint);
        p.drawPath(topRoundedBar(QRectF(x, bgTop, bw, base - bgTop), 4));
      }
      if (base - top >= 0.5) {
        if (bw < 3) {
          // Hair-thin bars: plain rectangles, no corners to round.
          p.fillRect(QRectF(x, top, bw, base - top), color);
        } else {
          p.setPen(Qt::NoPen);
          p.setBrush(color);
          p.drawPath(topRoundedBar(QRectF(x, top, bw, base - top), 4));
        }
      }
      x += bw + gap;
    }
    if (g % labelEvery == 0) {
      p.setFont(font);
      QFont labelFont = font;
      labelFont.setBold(group.value(QStringLiteral("bold")).toBool());
      p.setFont(labelFont);
      p.setPen(canvasColorOf(group.value(QStringLiteral("labelColor"))));
      const double w = slot * labelEvery;
      const QRectF box(centre - w / 2, plot.bottom() + 4, w, bottomAxisSize_ - 4);
      p.drawText(box, Qt::AlignHCenter | Qt::AlignTop,
                 QFontMetricsF(labelFont).elidedText(group.value(QStringLiteral("label")).toString(), Qt::ElideRight,
                                                     box.width()));
    }
  }
  // Dashed reference lines at the running period's value.
  for (const QVariant& v : chart_.value(QStringLiteral("refLines")).toList()) {
    QPen pen(QColor(0x4C, 0x13, 0xD8), 1.5);
    // Dash lengths count in pen widths; dividing by 1.5 gives dashes of 4 and gaps of 3 in item
    // units.
    pen.setDashPattern({4.0 / 1.5, 3.0 / 1.5});
    p.setPen(pen);
    const double y = yOf(v.toDouble());
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  }
  // The line series drawn over the bars, dashed.
  const QPolygonF overlay = chart_.value(QStringLiteral("overlay")).value<QPolygonF>();
  if (overlay.size() >= 2) {
    QPolygonF pts;
    pts.reserve(overlay.size());
    // The overlay's x is a group number, and the added half puts the point over the middle of that
    // group's slot. Thinned points keep their original x, so they still match the bars.
    for (const QPointF& pt : overlay) pts.push_back(QPointF(plot.left() + slot * (pt.x() + 0.5), yOf(pt.y())));
    const QColor overlayColor = canvasColorOf(chart_.value(QStringLiteral("overlayColor")));
    if (pts.size() > plot.width() / 3) {
      paintDenseLine(p, pts, overlayColor, false, 0);
    } else {
      QPen pen(overlayColor, 2);
      pen.setDashPattern({3, 2});
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(pts);
    }
  }
}

void ChartCanvas::paintLines(QPainter& p) const {
  const QVariantList series = chart_.value(QStringLiteral("series")).toList();
  const double min = num(chart_, "min", 0);
  double max = num(chart_, "max", 1);
  if (!(max > min)) max = min + 1;
  // At least 1, as a chart with a single position has `maxX` 0 and would divide by it in `xOf`.
  const double maxX = std::max(1.0, num(chart_, "maxX", 1));
  const QRectF plot = linePlot();
  if (plot.width() < 4 || plot.height() < 4) return;
  paintValueAxis(p, plot, min, max);
  const auto xOf = [&](double x) { return plot.left() + x / maxX * plot.width(); };
  const auto yOf = [&](double v) { return plot.bottom() - (v - min) / (max - min) * plot.height(); };

  QFont font(fontFamily_);
  font.setPixelSize(std::max(6, int(axisFontSize_)));
  p.setFont(font);
  p.setPen(kMuted);
  const QFontMetricsF fm(font);
  const QVariantList xLabels = chart_.value(QStringLiteral("xLabels")).toList();
  const double labelWidth = xLabels.size() > 1 ? plot.width() / (xLabels.size() - 1) : plot.width();
  for (const QVariant& v : xLabels) {
    const QVariantMap label = v.toMap();
    const double x = xOf(num(label, "pos"));
    const QRectF box(x - labelWidth / 2, plot.bottom() + 4, labelWidth, bottomAxisSize_ - 4);
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop,
               fm.elidedText(label.value(QStringLiteral("text")).toString(), Qt::ElideRight, box.width()));
  }

  const bool smooth = chart_.value(QStringLiteral("smooth")).toBool();
  const bool area = chart_.value(QStringLiteral("area")).toBool();
  p.save();
  // Values here are not clamped, so the clip holds the strokes below the top of the plot. On the
  // left it starts at 0 and not at the plot, so the first point's dot, centred on the plot's edge,
  // keeps its left half.
  p.setClipRect(QRectF(0, plot.top(), plot.right(), height()));
  for (const QVariant& v : series) {
    const QVariantMap s = v.toMap();
    const QPolygonF raw = s.value(QStringLiteral("points")).value<QPolygonF>();
    if (raw.isEmpty()) continue;
    QPolygonF pts;
    pts.reserve(raw.size());
    for (const QPointF& pt : raw) pts.push_back(QPointF(xOf(pt.x()), yOf(pt.y())));
    const QColor color = canvasColorOf(s.value(QStringLiteral("color")));
    if (pts.size() > plot.width() / 3) {
      paintDenseLine(p, pts, color, area, yOf(std::max(0.0, min)));
      continue;
    }
    QPainterPath path;
    if (pts.size() == 1) {
      path.moveTo(pts.front());
      path.lineTo(pts.front());
    } else if (smooth && pts.size() <= 200) {
      path = smoothPath(pts);
    } else {
      path.addPolygon(pts);
    }
    if (area && pts.size() >= 2) {
      // The area closes along the zero line and not the plot's bottom, which lies lower when the
      // axis starts below zero. It is painted before the stroke so that the line stays on top at
      // full strength.
      QPainterPath fill = path;
      fill.lineTo(pts.back().x(), yOf(std::max(0.0, min)));
      fill.lineTo(pts.front().x(), yOf(std::max(0.0, min)));
      fill.closeSubpath();
      QColor c = color;
      c.setAlphaF(0.2);
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawPath(fill);
    }
    QPen pen(color, 3);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    if (s.value(QStringLiteral("dots")).toBool()) {
      p.setPen(QPen(color, 2));
      p.setBrush(background_);
      for (const QPointF& pt : pts) p.drawEllipse(pt, 4, 4);
    }
  }
  p.restore();
}

void ChartCanvas::paintDenseLine(QPainter& p, const QPolygonF& pts, const QColor& color, bool area, double baseY) const {
  // More points than the width can show: each pixel column gets the band
  // between the lowest and highest value the line crosses there (a wide
  // stroke through hundreds of sharp turns would cost the frame).
  const int left = int(std::floor(pts.front().x()));
  // The column count can exceed the columns the points fall in: from 45.0 to 280.4 it is 281 - 45
  // + 1 = 237, while the last point lands in column 235. The pass after the loop fills such a
  // column from its left neighbour.
  const int cols = std::max(1, int(std::ceil(pts.back().x())) - left + 1);
  std::vector<double> top(size_t(cols), std::numeric_limits<double>::infinity());
  std::vector<double> bottom(size_t(cols), -std::numeric_limits<double>::infinity());
  const auto add = [&](double x, double y) {
    const int c = std::clamp(int(x) - left, 0, cols - 1);
    top[size_t(c)] = std::min(top[size_t(c)], y);
    bottom[size_t(c)] = std::max(bottom[size_t(c)], y);
  };
  add(pts.front().x(), pts.front().y());
  for (int i = 1; i < pts.size(); ++i) {
    const QPointF a = pts[i - 1];
    const QPointF b = pts[i];
    const int from = int(a.x());
    const int to = int(b.x());
    // Points more than a column apart leave columns between them; each gets the height of the
    // straight line at its x, so the line stays connected.
    for (int x = from + 1; x < to; ++x) add(x, a.y() + (b.y() - a.y()) * (x - a.x()) / std::max(1e-9, b.x() - a.x()));
    add(b.x(), b.y());
  }
  for (int c = 1; c < cols; ++c) {
    if (!std::isfinite(top[size_t(c)])) {
      top[size_t(c)] = top[size_t(c - 1)];
      bottom[size_t(c)] = bottom[size_t(c - 1)];
    }
  }
  // One rectangle per column: a polygon through hundreds of sharp turns
  // costs the rasteriser a frame, rectangles cost it nothing.
  QColor tint = color;
  tint.setAlphaF(0.2f);
  for (int c = 0; c < cols; ++c) {
    const double x = left + c;
    const double y0 = top[size_t(c)];
    const double y1 = bottom[size_t(c)];
    if (area && baseY > y0) p.fillRect(QRectF(x, y0, 1, baseY - y0), tint);
    // The extra 1.5 above and below makes a flat stretch 3 thick, the same as the pen of an
    // ordinary line.
    p.fillRect(QRectF(x, y0 - 1.5, 1, std::max(0.0, y1 - y0) + 3), color);
  }
}

void ChartCanvas::paintDonut(QPainter& p) const {
  const QVariantList sections = chart_.value(QStringLiteral("sections")).toList();
  if (sections.isEmpty()) return;
  const bool pie = chart_.value(QStringLiteral("pie")).toBool();
  double total = 0;
  for (const QVariant& v : sections) total += std::max(0.0, num(v.toMap(), "value"));
  const QPointF centre(width() / 2, height() / 2);
  const double fit = std::min(width(), height()) / 2 - 2;
  double hole = pie ? 0 : holeRadius_;
  double outer = holeRadius_ + ringWidth_;
  // A donut too big for the item shrinks as a whole: hole 50 and ring 30 reach 80, and in an item
  // of 124 the fit is 60, so the scale is 0.75 and the hole 37.5.
  if (outer > fit) {
    const double scale = fit / outer;
    hole *= scale;
    outer = fit;
  }
  QFont font(fontFamily_);
  font.setPixelSize(12);
  font.setBold(true);
  p.setFont(font);
  if (!(total > 0)) {
    // Nothing to share out: a faint ring keeps the chart's place.
    QPainterPath ring;
    ring.addEllipse(centre, outer, outer);
    if (hole > 0) ring.addEllipse(centre, hole, hole);
    ring.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF4, 0xF4, 0xF4));
    p.drawPath(ring);
    return;
  }
  // An arc of 2 along the outer edge, as degrees: 2 * 180 / (pi * 80) is about 1.43 at radius 80.
  // A single section gets no gap and closes the circle.
  const double gapDeg = sections.size() > 1 ? 2.0 * 180.0 / (kPi * outer) : 0.0;
  double start = 90.0;
  int index = 0;
  const QRectF outerBox(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
  const QRectF holeBox(centre.x() - hole, centre.y() - hole, 2 * hole, 2 * hole);
  for (const QVariant& v : sections) {
    const QVariantMap s = v.toMap();
    const double sweep = std::max(0.0, num(s, "value")) / total * 360.0;
    if (sweep <= 0) {
      // A section without a share is not drawn but still counts, since `touched_` holds an index
      // into the full list.
      ++index;
      continue;
    }
    const double drawn = std::max(0.1, sweep - gapDeg);
    const bool touched = index == touched_;
    // The touched section stands out by 5.
    const double grow = touched ? std::min(5.0, std::min(width(), height()) / 2 - outer) : 0.0;
    const QRectF arcBox = outerBox.adjusted(-grow, -grow, grow, grow);
    QPainterPath path;
    // Qt counts degrees against the clock from the right, so the start of 90 is the top and a
    // negative length runs clockwise. For a ring the path then returns along the hole with the
    // opposite sign, and closing it joins the two ends.
    path.arcMoveTo(arcBox, start);
    path.arcTo(arcBox, start, -drawn);
    if (hole > 0) {
      path.arcTo(holeBox, start - drawn, drawn);
    } else {
      path.lineTo(centre);
    }
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(canvasColorOf(s.value(QStringLiteral("color"))));
    p.drawPath(path);
    const QString title = s.value(touched ? QStringLiteral("touchedTitle") : QStringLiteral("title")).toString();
    if (!title.isEmpty()) {
      QFont titleFont = p.font();
      // Set for each title, as the painter's font carries over and a touched title's 14 would
      // otherwise stay for the next.
      titleFont.setPixelSize(touched ? 14 : 12);
      p.setFont(titleFont);
      const double mid = (start - sweep / 2) * kPi / 180.0;
      const double r = hole + (outer - hole) * 0.55;
      const QPointF at(centre.x() + r * std::cos(mid), centre.y() - r * std::sin(mid));
      const QRectF box(at.x() - 24, at.y() - 9, 48, 18);
      p.setPen(QColor(0, 0, 0, 110));
      p.drawText(box.translated(0.8, 0.8), Qt::AlignCenter, title);
      p.setPen(Qt::white);
      p.drawText(box, Qt::AlignCenter, title);
    }
    start -= sweep;
    ++index;
  }
}

}  // namespace oklavo

#include "moc_chart_canvas.cpp"
