#pragma once
// The PLU list's Turkish texts for QML, by key: `ScalePluTexts.text("save")`.

#include <QtQml/qqmlregistration.h>

#include "kit/widgets/keyed_texts.h"

namespace oklavo {

class ScalePluTexts : public oklavo::KeyedTexts {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit ScalePluTexts(QObject* parent = nullptr);
};

}  // namespace oklavo
