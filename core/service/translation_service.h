#pragma once
#include <QCoroTask>
#include <QHash>
#include <QString>

namespace oklavo {

// The current language of the till; its code travels in the "LanguageCode"
// header of every request. Loading a language also reads the translations
// asset, a JSON object of languages, each an object of texts by key; the
// Turkish texts the screens show live in l10n/, so the asset's "tr" entry is
// empty.
class TranslationService {
 public:
  static constexpr const char* kTranslationsAsset = ":/assets/translations/translations.json";

  explicit TranslationService(QString languageCode = QStringLiteral("tr"),
                              QString assetPath = QString::fromLatin1(kTranslationsAsset));

  const QString& languageCode() const { return languageCode_; }
  // The current language's entries of the asset; empty before the first
  // load, and when the asset cannot be read or has no such language.
  const QHash<QString, QString>& translations() const { return translations_; }
  // Makes `code` the current language; never fails.
  QCoro::Task<void> loadTranslations(const QString& code);

 private:
  QString languageCode_;
  QString assetPath_;
  QHash<QString, QString> translations_;
};

}  // namespace oklavo
