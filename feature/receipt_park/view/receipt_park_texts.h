#pragma once
// The parked receipts' Turkish texts for QML, by key:
// `ReceiptParkTexts.text("screenTitle")`. An unknown key gives the key.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class ReceiptParkTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit ReceiptParkTexts(QObject* parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE QString text(const QString& key) const;
};

}  // namespace oklavo
