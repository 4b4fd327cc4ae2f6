#pragma once
// The shared parts' texts, as the QML singleton `SharedPartsTexts`.

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

#include "l10n/shared_parts_texts_tr.h"

namespace oklavo {

class SharedPartsTextsObject : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(SharedPartsTexts)
  QML_SINGLETON
  Q_PROPERTY(QString parkReceipt READ parkReceipt CONSTANT)
  Q_PROPERTY(QString productSearchHint READ productSearchHint CONSTANT)
  Q_PROPERTY(QString basketSearchHint READ basketSearchHint CONSTANT)
 public:
  using QObject::QObject;
  static QString parkReceipt() { return shared_parts_texts::parkReceipt(); }
  static QString productSearchHint() { return shared_parts_texts::productSearchHint(); }
  static QString basketSearchHint() { return shared_parts_texts::basketSearchHint(); }
};

}  // namespace oklavo
