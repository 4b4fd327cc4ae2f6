#pragma once
#include <QCoroTask>
#include <QString>

namespace oklavo {

// The current language of the till; its code travels in the "LanguageCode"
// header of every request.
class TranslationService {
 public:
  explicit TranslationService(QString languageCode = QStringLiteral("tr"));

  const QString& languageCode() const { return languageCode_; }
  // Makes `code` the current language; never fails.
  QCoro::Task<void> loadTranslations(const QString& code);

 private:
  QString languageCode_;
};

}  // namespace oklavo
