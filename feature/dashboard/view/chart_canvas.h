#pragma once
// The painted chart of a dashboard card: bars (with an optional dashed line
// over them), lines or a donut, from the "chart" map that the card's view
// rules give (chart_views.h). Painting is plain QPainter work on a cached
// image, cheap under the software renderer; the map is already thinned, so a
// repaint never walks more than a few hundred points per series.

#include <QColor>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class ChartCanvas : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantMap chart READ chart WRITE setChart NOTIFY styleChanged)
  Q_PROPERTY(QString fontFamily MEMBER fontFamily_ NOTIFY styleChanged)
  Q_PROPERTY(qreal axisFontSize MEMBER axisFontSize_ NOTIFY styleChanged)
  Q_PROPERTY(qreal leftAxisSize MEMBER leftAxisSize_ NOTIFY styleChanged)
  Q_PROPERTY(qreal bottomAxisSize MEMBER bottomAxisSize_ NOTIFY styleChanged)
  Q_PROPERTY(qreal barWidth MEMBER barWidth_ NOTIFY styleChanged)
  Q_PROPERTY(qreal holeRadius MEMBER holeRadius_ NOTIFY styleChanged)
  Q_PROPERTY(qreal ringWidth MEMBER ringWidth_ NOTIFY styleChanged)
  Q_PROPERTY(QColor backgroundColor MEMBER background_ NOTIFY styleChanged)
  // The bar group or donut section under the pointer, -1 for none.
  Q_PROPERTY(int touchedIndex MEMBER touched_ NOTIFY styleChanged)

 public:
  explicit ChartCanvas(QQuickItem* parent = nullptr);
  QVariantMap chart() const { return chart_; }
  void setChart(const QVariantMap& chart);
  void paint(QPainter* painter) override;
  // The bar group or donut section at a point of the item, -1 for none.
  // For a line chart: the point position at a point of the item, -1 for
  // none.
  Q_INVOKABLE int indexAt(qreal x, qreal y) const;
  // The line chart's tooltip lines at a point position: {text, color} per
  // series with a point there (the nearest one drawn, for a thinned series).
  Q_INVOKABLE QVariantList lineValuesAt(int position) const;
  Q_SIGNAL void styleChanged();

 private:
  void paintBars(QPainter& p) const;
  void paintLines(QPainter& p) const;
  void paintDonut(QPainter& p) const;
  void paintDenseLine(QPainter& p, const QPolygonF& points, const QColor& color, bool area, double baseY) const;
  void paintValueAxis(QPainter& p, const QRectF& plot, double min, double max) const;
  QRectF barPlot() const;
  QRectF linePlot() const;

  QVariantMap chart_;
  QString fontFamily_;
  qreal axisFontSize_ = 10;
  qreal leftAxisSize_ = 45;
  qreal bottomAxisSize_ = 30;
  qreal barWidth_ = 16;
  qreal holeRadius_ = 50;
  qreal ringWidth_ = 30;
  QColor background_ = Qt::white;
  int touched_ = -1;
};

}  // namespace oklavo
