#pragma once
// Where a page-level dialog opened from a small view (an app-bar button)
// goes: under the on-screen keyboard host above the view, so its fields type
// through the keyboard, which stays on top; without a host, over the
// window's content. As the QML singleton `DialogLayer`.

#include <QObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class DialogLayer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;

  // The item the dialogs of `context` are made in (null without a window).
  Q_INVOKABLE static QQuickItem* hostFor(QQuickItem* context);
  // Makes `component` (an AppModalDialog) with `properties` in that item; it
  // is destroyed once it has closed. Null when it cannot be made.
  Q_INVOKABLE static QObject* create(QQuickItem* context, QQmlComponent* component,
                                     const QVariantMap& properties = {});
  // Removes a dialog made by `create` that will not be shown.
  Q_INVOKABLE static void discard(QObject* dialog) {
    if (dialog) dialog->deleteLater();
  }
};

}  // namespace oklavo
