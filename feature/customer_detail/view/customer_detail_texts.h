#pragma once
// The account card's Turkish texts for QML, by key:
// `CustomerDetailTexts.text("collect")`. An unknown key gives the key.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class CustomerDetailTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit CustomerDetailTexts(QObject* parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE QString text(const QString& key) const;
};

}  // namespace oklavo
