#pragma once
// The payment screens' texts for QML, as the singleton `PaymentTexts`:
// `PaymentTexts.text("complete")`.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class PaymentScreenTexts : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(PaymentTexts)
  QML_SINGLETON

 public:
  using QObject::QObject;
  // The text of `key`; empty for an unknown key.
  Q_INVOKABLE static QString text(const QString& key);
};

}  // namespace oklavo
