#pragma once
// Dialogs over the on-screen keyboard. The keyboard is drawn over the page
// and the dialog keeps its place, unless it rises above a keyboard at the
// bottom (QML KeyboardLift) to keep its buttons in view; the keyboard's
// height is published to the dialog's content:
//
//   KeyboardOverlayScope   takes the keyboard's bottom height from the
//                          keyboard host above it and publishes it;
//   KeyboardInset          the attached value `KeyboardInset.bottomInset`
//                          of the nearest scope above an item (0 without);
//   KeepFocusedFieldVisible  when that value grows, scrolls the focused
//                          field into view after the next frame;
//   KeyboardScrollBody     (QML) a scroll area that adds the value as
//                          bottom margin and closes the keyboard on a drag.

#include <QEasingCurve>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqml.h>

namespace oklavo {

class OnscreenKeyboardHost;

class KeyboardOverlayScope : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // The height the keyboard takes at the bottom: its height while it is open
  // and bottom-aligned, else 0. Told only when it changes.
  Q_PROPERTY(qreal bottomInset READ bottomInset NOTIFY bottomInsetChanged)
 public:
  explicit KeyboardOverlayScope(QQuickItem* parent = nullptr);
  ~KeyboardOverlayScope() override;

  qreal bottomInset() const { return bottomInset_; }
  OnscreenKeyboardHost* host() const { return host_; }
  // The nearest scope among `item`'s ancestors (the item itself included).
  static KeyboardOverlayScope* findFrom(const QQuickItem* item);

  Q_SIGNAL void bottomInsetChanged();

 protected:
  void componentComplete() override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void attachHost();
  void refresh();

  QPointer<OnscreenKeyboardHost> host_;
  QList<QMetaObject::Connection> hostConnections_;
  qreal bottomInset_ = 0;
};

// `KeyboardInset.bottomInset` on any item: the bottom inset of the nearest
// KeyboardOverlayScope above it, 0 when there is none.
class KeyboardInsetAttached : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(qreal bottomInset READ bottomInset NOTIFY bottomInsetChanged)
 public:
  explicit KeyboardInsetAttached(QObject* attachee);

  qreal bottomInset() const;
  // Closes the on-screen keyboard of the scope (nothing without one).
  Q_INVOKABLE void closeKeyboard() const;

  Q_SIGNAL void bottomInsetChanged();

 private:
  void resolve();

  QPointer<QQuickItem> item_;
  QPointer<KeyboardOverlayScope> scope_;
  QMetaObject::Connection scopeConnection_;
  QList<QMetaObject::Connection> parentConnections_;
};

class KeyboardInset : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("KeyboardInset is an attached property")
  QML_ATTACHED(oklavo::KeyboardInsetAttached)
 public:
  static KeyboardInsetAttached* qmlAttachedProperties(QObject* object) { return new KeyboardInsetAttached(object); }
  // The value for `item`: its nearest scope's bottom inset, or 0.
  static qreal of(const QQuickItem* item);
};

// Placed first in a form inside a scroll area. When the keyboard's inset
// grows (the keyboard opened), the focused field, unless it already shows
// whole above the keyboard, is scrolled into view after the next frame with
// alignment 0.15, animated over 200 ms; a shrinking or unchanged inset
// scrolls nothing.
class KeepFocusedFieldVisible : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // Where the last scroll went (the scroll area's contentY), -1 before any.
  Q_PROPERTY(qreal lastScrollTarget READ lastScrollTarget NOTIFY scrolled)
 public:
  static constexpr double kAlignment = 0.15;
  static constexpr int kDurationMs = 200;

  explicit KeepFocusedFieldVisible(QQuickItem* parent = nullptr);
  ~KeepFocusedFieldVisible() override;

  qreal lastScrollTarget() const { return lastTarget_; }
  // The contentY that puts a field at `fieldTop`..`fieldTop + fieldHeight`
  // (content coordinates) at the alignment within a viewport of
  // `viewportHeight`, kept within `minY`..`maxY`.
  static qreal scrollTargetFor(qreal fieldTop, qreal fieldHeight, qreal viewportHeight, qreal minY, qreal maxY);
  // A field at `fieldTop` (from the viewport's top) shows whole in the
  // `visibleHeight` the keyboard leaves of the viewport.
  static bool fieldShowsWhole(qreal fieldTop, qreal fieldHeight, qreal visibleHeight);

  Q_SIGNAL void scrolled();

 protected:
  void componentComplete() override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  void follow();
  void onInset();
  void afterFrame();

  QPointer<KeyboardOverlayScope> scope_;
  QMetaObject::Connection scopeConnection_;
  QMetaObject::Connection frameConnection_;
  qreal lastSeen_ = 0;
  qreal lastTarget_ = -1;
};

}  // namespace oklavo
