#pragma once
// The transaction history's texts for QML, as the singleton `HistoryTexts`,
// by the keys of l10n/history_texts_tr.h. An unknown key gives an empty text.

#include <QtQml/qqmlregistration.h>

#include "kit/widgets/keyed_texts.h"

namespace oklavo {

class HistoryTexts : public oklavo::KeyedTexts {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  explicit HistoryTexts(QObject* parent = nullptr);
};

}  // namespace oklavo
