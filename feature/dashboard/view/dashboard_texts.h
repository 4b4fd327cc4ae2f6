#pragma once
// The dashboard screen's Turkish texts for QML, by key:
// `DashboardTexts.text("dashboardSection")`. An unknown key gives the key.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class DashboardTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit DashboardTexts(QObject* parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE QString text(const QString& key) const;
};

}  // namespace oklavo
