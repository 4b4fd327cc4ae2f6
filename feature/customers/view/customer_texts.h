#pragma once
// The customer screens' Turkish texts for QML, by key:
// `CustomerTexts.text("listTitle")`. An unknown key gives the key.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class CustomerTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit CustomerTexts(QObject* parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE QString text(const QString& key) const;
};

}  // namespace oklavo
