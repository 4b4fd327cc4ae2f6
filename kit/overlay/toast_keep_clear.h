#pragma once
// Controls a toast must leave free to see and press ("Ödeme Al" and the bar
// it sits in). A `ToastKeepClear` laid over such a control (`anchors.fill:
// parent`) marks it while it shows; the toast view's `ToastLane` lifts the
// toast above every marked control its place at the bottom would cover.

#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class ToastKeepClear : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit ToastKeepClear(QQuickItem* parent = nullptr);
  ~ToastKeepClear() override;

  // The marked controls' places in `window` (scene coordinates), of those
  // that show.
  static QList<QRectF> shownIn(const QQuickWindow* window);

 protected:
  void geometryChange(const QRectF& now, const QRectF& before) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;
};

// Where the toast goes: `bottom` is its lower edge at its own place (in
// `item`'s coordinates, a view that fills the window), `left` and `right`
// its sides, `boxHeight` its height; `lift` is how far it must rise to leave
// every marked control free, with a gap of 8 (0 when it covers none). While
// `active` it follows the page beneath: the marked controls coming, going
// and moving, and each frame of the window.
class ToastLane : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY inputChanged)
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputChanged)
  Q_PROPERTY(qreal left MEMBER left_ NOTIFY inputChanged)
  Q_PROPERTY(qreal right MEMBER right_ NOTIFY inputChanged)
  Q_PROPERTY(qreal bottom MEMBER bottom_ NOTIFY inputChanged)
  Q_PROPERTY(qreal boxHeight MEMBER boxHeight_ NOTIFY inputChanged)
  Q_PROPERTY(qreal lift READ lift NOTIFY liftChanged)

 public:
  static constexpr qreal kGap = 8;

  explicit ToastLane(QObject* parent = nullptr);

  QQuickItem* item() const { return item_; }
  void setItem(QQuickItem* item);
  bool active() const { return active_; }
  void setActive(bool active);
  qreal lift() const { return lift_; }

  // How far a box between `left` and `right` whose lower edge is at
  // `bottom` (all in scene coordinates) must rise to cover none of `kept`.
  static qreal liftAbove(const QList<QRectF>& kept, qreal left, qreal right, qreal bottom, qreal boxHeight);

  Q_INVOKABLE void recompute();

  Q_SIGNAL void inputChanged();
  Q_SIGNAL void liftChanged();

 private:
  void follow();

  QPointer<QQuickItem> item_;
  QPointer<QQuickWindow> window_;
  QMetaObject::Connection frames_;
  bool active_ = false;
  qreal left_ = 0;
  qreal right_ = 0;
  qreal bottom_ = 0;
  qreal boxHeight_ = 0;
  qreal lift_ = 0;
};

}  // namespace oklavo
