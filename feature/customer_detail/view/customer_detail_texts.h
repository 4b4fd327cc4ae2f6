#pragma once
// The account card's Turkish texts for QML, by key:
// `CustomerDetailTexts.text("collect")`. An unknown key gives the key.

#include <QtQml/qqmlregistration.h>

#include "kit/widgets/keyed_texts.h"

namespace oklavo {

class CustomerDetailTexts : public oklavo::KeyedTexts {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit CustomerDetailTexts(QObject* parent = nullptr);
};

}  // namespace oklavo
