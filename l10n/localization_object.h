#pragma once
// The application's texts for QML: plain texts by key, texts with arguments by
// key and a list of arguments. Keys are those of app_texts_tr.h.

#include <QObject>
#include <QString>
#include <QVariantList>

namespace oklavo {

class LocalizationObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString localeName READ localeName CONSTANT)

 public:
  explicit LocalizationObject(QObject* parent = nullptr);

  QString localeName() const;

  // The plain text of `key`; an unknown key is returned as it is, so that a
  // mistyped key shows on screen instead of an empty label.
  Q_INVOKABLE QString text(const QString& key) const;

  // The text of `key` filled with `args` (in the order of the C++ accessor's
  // parameters, each written through its text form); an unknown key is
  // returned as it is.
  Q_INVOKABLE QString message(const QString& key, const QVariantList& args) const;
};

}  // namespace oklavo
