#pragma once
// The dashboard screen's Turkish texts for QML, by key:
// `DashboardTexts.text("dashboardSection")`. An unknown key gives the key.

#include <QtQml/qqmlregistration.h>

#include "kit/widgets/keyed_texts.h"

namespace oklavo {

class DashboardTexts : public oklavo::KeyedTexts {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit DashboardTexts(QObject* parent = nullptr);
};

}  // namespace oklavo
