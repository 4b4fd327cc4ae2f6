#pragma once
// The home and dashboard screens' Turkish texts for QML, by key:
// `HomeTexts.text("salesModule")`. An unknown key gives the key.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class HomeTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit HomeTexts(QObject* parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE QString text(const QString& key) const;
};

}  // namespace oklavo
