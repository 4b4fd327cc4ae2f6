#pragma once
// The scale setup wizard's Turkish texts for QML, by key:
// `ScaleSettingsTexts.text("connect")`.

#include <QtQml/qqmlregistration.h>

#include "kit/widgets/keyed_texts.h"

namespace oklavo {

class ScaleSettingsTexts : public oklavo::KeyedTexts {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit ScaleSettingsTexts(QObject* parent = nullptr);
};

}  // namespace oklavo
