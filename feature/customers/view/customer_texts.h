#pragma once
// The customer screens' Turkish texts for QML, by key:
// `CustomerTexts.text("listTitle")`. An unknown key gives the key.

#include <QtQml/qqmlregistration.h>

#include "kit/widgets/keyed_texts.h"

namespace oklavo {

class CustomerTexts : public oklavo::KeyedTexts {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit CustomerTexts(QObject* parent = nullptr);
};

}  // namespace oklavo
