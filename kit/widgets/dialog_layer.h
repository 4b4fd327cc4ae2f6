#pragma once
// Where a page-level dialog opened from a small view (an app-bar button)
// goes: under the on-screen keyboard host above the view, so its fields type
// through the keyboard, which stays on top; without a host, over the
// window's content. As the QML singleton `DialogLayer`.

#include <QCoroTask>
#include <QObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "core/utils/completer.h"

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

  // For C++ without a view of its own: the window the cashier works in (the
  // focused one, else the first shown), and the item its page-level dialogs
  // are made in (its on-screen keyboard host, else its content).
  static QQuickWindow* currentWindow();
  static QQuickItem* windowHost(QQuickWindow* window);
  // Where dialogs over the pages go for C++ without a view of its own: the
  // overlay of the root navigator (AppNavigator::overlay()); in a window
  // without one (a view shown on its own), the host of the current window.
  static QQuickItem* pagesHost();
  // Makes the dialog at `url` with `create` in the host of `window` (in
  // pagesHost() when null), calls its `showMethod` and completes with the
  // result of its `closed` signal; undefined when it cannot be made or is
  // torn down without closing.
  static QCoro::Task<QVariant> openAndWait(QUrl url, QVariantMap properties = {}, QByteArray showMethod = "open",
                                           QQuickWindow* window = nullptr);
};

// Hands a dialog's `closed(result)` to the C++ that waits for it.
class DialogCloseWaiter : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  Completer<QVariant> done;
  Q_SLOT void onClosed(const QVariant& result) { done.complete(result); }
};

}  // namespace oklavo
