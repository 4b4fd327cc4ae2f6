#include "kit/platform/qt_turkish_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/diagnostics/log_categories.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// Qt's catalogue "qt_tr" (which loads the module catalogues it names) from
// Qt's own translations folder, else from a "translations" folder next to
// the program, where a deployed till carries it.
bool loadCatalogue(QTranslator& translator, const QLocale& locale) {
  const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                               QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
  for (const QString& folder : folders) {
    if (translator.load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder)) return true;
  }
  return false;
}

}  // namespace

bool installQtTurkishTexts() {
  auto* app = QCoreApplication::instance();
  if (!app) return false;
  static const bool installed = [app] {
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QLocale::setDefault(turkish);
    auto* translator = new QTranslator(app);
    if (!loadCatalogue(*translator, turkish)) {
      ProjectLogger::info(lcBootstrap(), QStringLiteral("Qt's Turkish texts not found; Qt's own dialogs stay in English"));
      delete translator;
      return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
  }();
  return installed;
}

}  // namespace oklavo
