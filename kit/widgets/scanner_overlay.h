#pragma once
// Parts of the camera-scanner overlays and the phone layout's payment sheet:
// the mask that dims everything but a clear rounded window, the sweeping
// scan line's position, and the sizes of the draggable payment sheet. The
// owners place the parts; each draws itself in the box it is given.

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

struct CornerRadii {
  qreal topLeft = 0;
  qreal topRight = 0;
  qreal bottomRight = 0;
  qreal bottomLeft = 0;
  bool operator==(const CornerRadii&) const = default;
};

// The window as a path with its rounded corners (each radius limited to
// half the window's shorter side).
QPainterPath roundedWindowPath(const QRectF& window, const CornerRadii& radii);
// The dimmed region: the box minus the window.
QPainterPath scannerMaskRegion(const QRectF& box, const QRectF& window, const CornerRadii& radii);

// Dims its whole box except the window (black at 54 % unless told
// otherwise). It accepts no pointer input: touches reach what lies under it.
// It repaints only when the window, its radii, the colour or its own size
// change.
class ScannerWindowMask : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QRectF window READ window WRITE setWindow NOTIFY windowChanged)
  // Sets all four corners.
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY windowChanged)
  Q_PROPERTY(qreal topLeftRadius READ topLeftRadius WRITE setTopLeftRadius NOTIFY windowChanged)
  Q_PROPERTY(qreal topRightRadius READ topRightRadius WRITE setTopRightRadius NOTIFY windowChanged)
  Q_PROPERTY(qreal bottomRightRadius READ bottomRightRadius WRITE setBottomRightRadius NOTIFY windowChanged)
  Q_PROPERTY(qreal bottomLeftRadius READ bottomLeftRadius WRITE setBottomLeftRadius NOTIFY windowChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  // Repaints asked for so far, for tests.
  Q_PROPERTY(int repaints READ repaints NOTIFY repaintsChanged)

 public:
  explicit ScannerWindowMask(QQuickItem* parent = nullptr);

  QRectF window() const { return window_; }
  void setWindow(const QRectF& window);
  qreal radius() const { return radii_.topLeft; }
  void setRadius(qreal radius);
  qreal topLeftRadius() const { return radii_.topLeft; }
  void setTopLeftRadius(qreal value);
  qreal topRightRadius() const { return radii_.topRight; }
  void setTopRightRadius(qreal value);
  qreal bottomRightRadius() const { return radii_.bottomRight; }
  void setBottomRightRadius(qreal value);
  qreal bottomLeftRadius() const { return radii_.bottomLeft; }
  void setBottomLeftRadius(qreal value);
  const CornerRadii& radii() const { return radii_; }
  void setRadii(const CornerRadii& radii);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  int repaints() const { return repaints_; }

  void paint(QPainter* painter) override;

  Q_SIGNAL void windowChanged();
  Q_SIGNAL void colorChanged();
  Q_SIGNAL void repaintsChanged();

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  void repaint();

  QRectF window_;
  CornerRadii radii_;
  QColor color_;
  int repaints_ = 0;
};

// The top of the 3 px scan line in a box of `height`: progress 0 is the top
// edge, 1 touches the bottom edge; a box of 3 px or less keeps it at the top.
qreal scanLineTop(qreal progress, qreal height);

class ScanLineModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY changed)
  Q_PROPERTY(qreal boxHeight READ boxHeight WRITE setBoxHeight NOTIFY changed)
  Q_PROPERTY(qreal lineTop READ lineTop NOTIFY changed)
 public:
  using QObject::QObject;
  qreal progress() const { return progress_; }
  void setProgress(qreal value);
  qreal boxHeight() const { return boxHeight_; }
  void setBoxHeight(qreal value);
  qreal lineTop() const { return scanLineTop(progress_, boxHeight_); }
  Q_SIGNAL void changed();

 private:
  qreal progress_ = 0;
  qreal boxHeight_ = 0;
};

// Sizes of the payment sheet as fractions of the screen height.
struct PaymentSheetSizes {
  qreal initial = 0.9;
  qreal minimum = 0.5;
  qreal maximum = 0.95;
  static PaymentSheetSizes cash() { return {0.9, 0.5, 0.95}; }
  static PaymentSheetSizes openAccount() { return {0.6, 0.4, 0.9}; }
  bool operator==(const PaymentSheetSizes&) const = default;
};

// The draggable sheet's height: it opens at the initial size; dragging the
// grab handle moves its top edge, the size staying between the minimum and
// the maximum.
class PaymentBottomSheetModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qreal initialSize READ initialSize WRITE setInitialSize NOTIFY changed)
  Q_PROPERTY(qreal minSize READ minSize WRITE setMinSize NOTIFY changed)
  Q_PROPERTY(qreal maxSize READ maxSize WRITE setMaxSize NOTIFY changed)
  Q_PROPERTY(qreal screenHeight READ screenHeight WRITE setScreenHeight NOTIFY changed)
  Q_PROPERTY(qreal size READ size NOTIFY changed)
  Q_PROPERTY(qreal sheetHeight READ sheetHeight NOTIFY changed)
 public:
  explicit PaymentBottomSheetModel(QObject* parent = nullptr);

  qreal initialSize() const { return sizes_.initial; }
  void setInitialSize(qreal value);
  qreal minSize() const { return sizes_.minimum; }
  void setMinSize(qreal value);
  qreal maxSize() const { return sizes_.maximum; }
  void setMaxSize(qreal value);
  void setSizes(const PaymentSheetSizes& sizes);
  qreal screenHeight() const { return screenHeight_; }
  void setScreenHeight(qreal value);
  // The current fraction of the screen height.
  qreal size() const { return size_; }
  qreal sheetHeight() const { return size_ * screenHeight_; }

  // A drag of the handle by `dy` logical pixels (down is positive).
  Q_INVOKABLE void dragBy(qreal dy);
  // Shown again: back at the initial size, whatever an earlier drag left.
  Q_INVOKABLE void reopen();

  Q_SIGNAL void changed();

 private:
  qreal clamped(qreal value) const;

  PaymentSheetSizes sizes_;
  qreal screenHeight_ = 0;
  qreal size_ = 0.9;
  // Nobody dragged yet: the size follows the initial size.
  bool dragged_ = false;
};

}  // namespace oklavo
