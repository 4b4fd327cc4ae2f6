#pragma once
// The parked receipts' Turkish texts for QML, by key:
// `ReceiptParkTexts.text("screenTitle")`. An unknown key gives the key.

#include <QtQml/qqmlregistration.h>

#include "kit/widgets/keyed_texts.h"

namespace oklavo {

class ReceiptParkTexts : public oklavo::KeyedTexts {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit ReceiptParkTexts(QObject* parent = nullptr);
};

}  // namespace oklavo
