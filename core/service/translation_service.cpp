#include "core/service/translation_service.h"

namespace oklavo {

TranslationService::TranslationService(QString languageCode) : languageCode_(std::move(languageCode)) {}

QCoro::Task<void> TranslationService::loadTranslations(const QString& code) {
  languageCode_ = code;
  co_return;
}

}  // namespace oklavo
