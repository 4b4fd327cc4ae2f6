#pragma once
// Focus tracking of the root: a tap on the background (one no control takes)
// takes the focus away from the focused text field, unless that field is
// protected in the persistent focus registry.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <vector>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class PersistentFocusRegistry : public QObject {
  Q_OBJECT

 public:
  static PersistentFocusRegistry& instance();

  Q_INVOKABLE void registerItem(QQuickItem* item);
  Q_INVOKABLE void unregisterItem(QQuickItem* item);
  // True when an item of the set has the active focus.
  Q_INVOKABLE bool hasProtectedFocus() const;

 private:
  std::vector<QPointer<QQuickItem>> items_;
};

// What a background tap does: the focused item loses its focus unless it is
// protected. Returns whether the focus was taken away.
class FocusTracker : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the application root")

 public:
  using QObject::QObject;
  Q_INVOKABLE static bool backgroundTapped(QQuickItem* focusedItem);
};

}  // namespace oklavo
