#pragma once
// The home and dashboard screens' Turkish texts for QML, by key:
// `HomeTexts.text("salesModule")`. An unknown key gives the key.

#include <QtQml/qqmlregistration.h>

#include "kit/widgets/keyed_texts.h"

namespace oklavo {

class HomeTexts : public oklavo::KeyedTexts {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit HomeTexts(QObject* parent = nullptr);
};

}  // namespace oklavo
