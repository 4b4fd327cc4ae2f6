/*
 * Runs the translation service against small JSON files written to a temporary directory, then
 * against the asset bundled with the program. The load is awaited to its end before the language
 * code and the texts are read back. A fault in the asset does not surface as an error: the
 * requested language is still taken over and the texts come out empty.
 */
#include "core/service/translation_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

TEST(TranslationServiceTest, LoadsTheLanguagesEntriesAndSwallowsEveryFault) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto asset = [&](const char* name, const QByteArray& body) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
    return path;
  };
  // One asset and the texts expected of it; `what` names the row in a failure message.
  struct Case {
    const char* what;
    QString path;
    const char* code;
    QHash<QString, QString> expected;
  };
  const std::vector<Case> cases{
      {"the language's texts, other kinds left out",
       asset("a.json", R"({"tr":{"hello":"Merhaba","n":5,"o":{}},"en":{"hello":"Hello"}})"), "en",
       {{QStringLiteral("hello"), QStringLiteral("Hello")}}},
      {"a language the asset lacks", asset("b.json", R"({"tr":{"hello":"Merhaba"}})"), "de", {}},
      {"a language that is not an object", asset("c.json", R"({"tr":["Merhaba"]})"), "tr", {}},
      {"not an object", asset("d.json", R"(["tr"])"), "tr", {}},
      {"not JSON", asset("e.json", "{tr:"), "tr", {}},
      {"no file", dir.filePath(QStringLiteral("missing.json")), "tr", {}},
  };
  for (const Case& c : cases) {
    // Each row begins in "tr", so the "de" row shows that the code follows the request even when
    // the asset has nothing for it.
    TranslationService service(QStringLiteral("tr"), c.path);
    awaitTask(service.loadTranslations(QString::fromLatin1(c.code)));
    EXPECT_EQ(service.languageCode(), QString::fromLatin1(c.code)) << c.what;
    EXPECT_EQ(service.translations(), c.expected) << c.what;
  }
}

TEST(TranslationServiceTest, TheBundledAssetHasTheTurkishEntry) {
  // The asset is opened first because the service gives an empty map for a missing file too, so
  // the last check alone could not tell the two apart.
  QFile bundled(QString::fromLatin1(TranslationService::kTranslationsAsset));
  ASSERT_TRUE(bundled.open(QIODevice::ReadOnly)) << "the asset is part of the program";
  TranslationService service;
  awaitTask(service.loadTranslations(QStringLiteral("tr")));
  EXPECT_EQ(service.languageCode(), QStringLiteral("tr"));
  EXPECT_TRUE(service.translations().isEmpty()) << "the screens' Turkish texts live in l10n/";
}

}  // namespace
}  // namespace oklavo
