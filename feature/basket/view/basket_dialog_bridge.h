#pragma once
// The questions the basket screen's view models ask the cashier (confirm,
// warning, note, guest count, product not found, park) and the plain
// messages they show at the bottom of the screen. A view model awaits
// `ask`; the screen's dialog host (BasketDialogHost.qml) shows each request
// and answers it. One bridge per process, as the QML singleton
// `BasketDialogBridge`.
//
// Request maps carry "kind" ("confirm", "warning", "note", "guestCount",
// "barcodeNotFound", "park") and the texts of the dialog; a dialog closed
// without an answer completes with an invalid value.

#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <map>
#include <QtQml/qqmlregistration.h>

#include "core/utils/completer.h"

class QQmlEngine;
class QJSEngine;

namespace oklavo {

class BasketDialogBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingChanged)
  Q_PROPERTY(QString message READ message NOTIFY messageChanged)
  Q_PROPERTY(int messageId READ messageId NOTIFY messageChanged)

 public:
  static BasketDialogBridge& instance();
  static BasketDialogBridge* create(QQmlEngine*, QJSEngine*);

  // Shows the request and completes with the answer.
  QCoro::Task<QVariant> ask(QVariantMap request);
  // A plain message bar at the bottom of the screen (replaces the last one).
  void showMessage(const QString& text);

  Q_INVOKABLE void answer(int id, const QVariant& value);
  // Closed without an answer.
  Q_INVOKABLE void dismiss(int id);
  Q_INVOKABLE void clearMessage();

  int pendingCount() const { return int(pending_.size()); }
  // The oldest open request with its "id", or an empty map.
  Q_INVOKABLE QVariantMap oldestRequest() const;
  QString message() const { return message_; }
  int messageId() const { return messageId_; }
  // Every open request is answered with nothing (a screen going away).
  void dismissAll();

  Q_SIGNAL void requested(int id, const QVariantMap& request);
  Q_SIGNAL void withdrawn(int id);
  Q_SIGNAL void pendingChanged();
  Q_SIGNAL void messageChanged();

 private:
  explicit BasketDialogBridge(QObject* parent = nullptr);
  struct Open {
    QVariantMap request;
    Completer<QVariant> done;
  };
  std::map<int, Open> pending_;
  int nextId_ = 1;
  QString message_;
  int messageId_ = 0;
};

}  // namespace oklavo
