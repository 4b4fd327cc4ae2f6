/*
 * Switches the current language and rebuilds the text table from the JSON asset. Every failure
 * ends in an empty table and not in an error.
 */
#include "core/service/translation_service.h"

#include <QFile>
#include <nlohmann/json.hpp>

#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// A bundled asset of a few bytes; anything far larger is not ours.
constexpr qint64 kMaxAssetBytes = 1024 * 1024;

}  // namespace

TranslationService::TranslationService(QString languageCode, QString assetPath)
    : languageCode_(std::move(languageCode)), assetPath_(std::move(assetPath)) {}

QCoro::Task<void> TranslationService::loadTranslations(const QString& code) {
  languageCode_ = code;
  QHash<QString, QString> texts;
  QFile file(assetPath_);
  if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxAssetBytes) {
    // With exceptions turned off, a syntax error gives a discarded value, which is no object and
    // so ends in the log line below.
    const nlohmann::json all = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    const std::string key = code.toStdString();
    if (all.is_object() && all.contains(key) && all[key].is_object()) {
      for (auto it = all[key].begin(); it != all[key].end(); ++it) {
        if (it.value().is_string()) {
          texts.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
        }
      }
    } else if (!all.is_object()) {
      ProjectLogger::info(QStringLiteral("Translations asset is not a JSON object"));
    }
  } else {
    ProjectLogger::info(QStringLiteral("Translations asset cannot be read"));
  }
  // Replaced as a whole, also when nothing was read, so texts of the previous language never
  // remain under the new code.
  translations_ = std::move(texts);
  co_return;
}

}  // namespace oklavo
