#pragma once
// The payment screens' texts for QML, as the singleton `PaymentTexts`:
// `PaymentTexts.text("complete")`. An unknown key gives an empty text.

#include <QtQml/qqmlregistration.h>

#include "kit/widgets/keyed_texts.h"

namespace oklavo {

class PaymentScreenTexts : public oklavo::KeyedTexts {
  Q_OBJECT
  QML_NAMED_ELEMENT(PaymentTexts)
  QML_SINGLETON

 public:
  explicit PaymentScreenTexts(QObject* parent = nullptr);
};

}  // namespace oklavo
