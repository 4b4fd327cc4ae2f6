#pragma once
// The transaction history's texts for QML, as the singleton `HistoryTexts`.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class HistoryTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  // The text of a key of l10n/history_texts_tr.h; empty for an unknown key.
  Q_INVOKABLE QString text(const QString& key) const;
};

}  // namespace oklavo
