/*
 * Checks the scale settings below the user interface, in three layers. The first tests take the
 * pure parts alone: reading the JSON models, making a file name fit for the disk, and validating
 * fields. The next pin the simulated back-end's file builder to stored bytes and to its refusals.
 * The rest run the real cubit and repository against that back-end: each starts from a loaded
 * form, saves it where a file is wanted, since the back-end refuses a file without saved settings,
 * and then looks at the cubit's notice and at what lies on the disk.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "feature/scale_setup/cubit/scale_plu_list_cubit.h"
#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/scale_settings_endpoints.h"
#include "testing/backend/sim_scale_plu.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/scale_back_end.h"
#include "tests/support/async.h"
#include "tests/support/json_text.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::parse;

// Pins how tolerant the readers are. A null is treated like a missing value and a fraction is cut
// off, but a value of the wrong type throws and is not converted.
TEST(ScalePluModels, ReadStrictlyAndKeepAbsentApartFromEmpty) {
  const ScalePluFormat format = ScalePluFormat::fromJson(parse(R"({"format": "TXT", "fields": [
      {"key": "a", "type": "INT", "minimum": 2.9, "maximum": -3.7, "length": 2},
      {"key": "b", "options": []},
      {"key": "c", "required": null, "defaultValue": "x"}]})"));
  ASSERT_EQ(format.fields.size(), 3u);
  EXPECT_EQ(format.fields[0].minimum, 2) << "the fraction is dropped";
  // Fractions are cut towards zero: 2.9 becomes 2 and -3.7 becomes -3, where rounding down would
  // give -4.
  EXPECT_EQ(format.fields[0].maximum, -3);
  // The type was written "INT" in the reply, so its letter case does not matter.
  EXPECT_TRUE(ScalePluListCubit::isIntegerField(format.fields[0]));
  // An empty list of options and no list at all are kept as two different values, and the round
  // trip below has to preserve both.
  ASSERT_TRUE(format.fields[1].options);
  EXPECT_TRUE(format.fields[1].options->empty());
  EXPECT_FALSE(format.fields[2].options) << "absent stays absent";
  EXPECT_FALSE(format.fields[2].required);
  EXPECT_TRUE(ScalePluFormat::fromJson(parse(R"({"format": "CSV", "fields": null})")).fields.empty());
  // Equality after writing and reading again covers all three fields at once, including the absent
  // options and the default value.
  EXPECT_EQ(ScalePluFormat::fromJson(format.toJson()), format);

  // Each text breaks one thing: a missing format, a format that is a number, a field without a
  // key, a default that is a number, a minimum given as text, an option that is not text, and
  // fields that are not a list.
  const char* const bad[] = {
      R"({"fields": []})",
      R"({"format": 7})",
      R"({"format": "TXT", "fields": [{"type": "int"}]})",
      R"({"format": "TXT", "fields": [{"key": "a", "defaultValue": 2}]})",
      R"({"format": "TXT", "fields": [{"key": "a", "minimum": "2"}]})",
      R"({"format": "TXT", "fields": [{"key": "a", "options": [1]}]})",
      R"({"format": "TXT", "fields": "many"})",
  };
  for (const char* text : bad) EXPECT_THROW(ScalePluFormat::fromJson(parse(text)), JsonReadError) << text;
  EXPECT_THROW(ScalePluProductList::fromJson(parse(R"({"products": [{"plu": 101}]})")), JsonReadError);
  EXPECT_THROW(ScalePluProductList::fromJson(parse(R"({"totalCount": "3"})")), JsonReadError);
  // The count follows the same rule as the limits above, so 3.8 is read as 3, and null products
  // give an empty list.
  const ScalePluProductList list = ScalePluProductList::fromJson(parse(R"({"totalCount": 3.8, "products": null})"));
  EXPECT_EQ(list.totalCount, 3);
  EXPECT_TRUE(list.products.empty());

  struct Status {
    std::optional<QString> text;
    ScalePluProductStatus kind;
  };
  // Blanks around the word and its letter case are ignored, but a blank inside it is not. "Price
  // Missing" is therefore an unknown word, and unknown, empty and absent values all count as
  // ready.
  const Status statuses[] = {{QStringLiteral("  PriceMissing "), ScalePluProductStatus::priceMissing},
                             {QStringLiteral("CONFLICT"), ScalePluProductStatus::conflict},
                             {QStringLiteral("priceOutOfRange"), ScalePluProductStatus::priceOutOfRange},
                             {QStringLiteral("Price Missing"), ScalePluProductStatus::ready},
                             {QString(), ScalePluProductStatus::ready},
                             {std::nullopt, ScalePluProductStatus::ready}};
  for (const Status& s : statuses) EXPECT_EQ(parseScalePluProductStatus(s.text), s.kind) << s.text.value_or(QStringLiteral("none")).toStdString();
}

// The name comes from a settings field that a user can edit, so it may hold a path or characters
// that a file system refuses. The result has to be a bare name inside the chosen folder.
TEST(ScalePluFileName, KeepsTheNameInTheFolderAndRefusesWhatWindowsWouldNot) {
  struct Case {
    QString name;
    QString safe;
  };
  // Only the part after the last slash or backslash counts, and forbidden or control characters in
  // it become underscores: "C:/temp/PLU:1.txt" is cut to "PLU:1.txt" and ends as "PLU_1.txt".
  // Where that cannot give a usable name, terazi.txt takes its place: for blank and dot names, a
  // trailing dot or blank, more than 100 characters, and the Windows device names, which are
  // reserved with an extension too. COM10 and CONSOLE only resemble device names and are kept.
  const Case cases[] = {
      {QStringLiteral("..\\plu.txt"), QStringLiteral("plu.txt")},
      {QStringLiteral("a:b?.txt"), QStringLiteral("a_b_.txt")},
      {QStringLiteral("C:/temp/PLU:1.txt"), QStringLiteral("PLU_1.txt")},
      {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
      {QStringLiteral("   "), QStringLiteral("terazi.txt")},
      {QStringLiteral("dir/"), QStringLiteral("terazi.txt")},
      {QStringLiteral("."), QStringLiteral("terazi.txt")},
      {QStringLiteral(".."), QStringLiteral("terazi.txt")},
      {QStringLiteral("CON"), QStringLiteral("terazi.txt")},
      {QStringLiteral("nul.txt"), QStringLiteral("terazi.txt")},
      {QStringLiteral("Com7.plu"), QStringLiteral("terazi.txt")},
      {QStringLiteral("LPT9"), QStringLiteral("terazi.txt")},
      {QStringLiteral("COM10.txt"), QStringLiteral("COM10.txt")},
      {QStringLiteral("CONSOLE.txt"), QStringLiteral("CONSOLE.txt")},
      {QStringLiteral("plu."), QStringLiteral("terazi.txt")},
      {QStringLiteral("plu.txt. "), QStringLiteral("terazi.txt")},
      {QString(101, u'a'), QStringLiteral("terazi.txt")},
      {QString(100, u'a'), QString(100, u'a')},
      {QStringLiteral("Şarküteri \"ığüöç\" <1>|*.txt"), QStringLiteral("Şarküteri _ığüöç_ _1___.txt")},
      {QStringLiteral("a\tb\nc\x01.txt"), QStringLiteral("a_b_c_.txt")},
  };
  for (const Case& c : cases) EXPECT_EQ(safePluFileName(c.name), c.safe) << c.name.toStdString();
}

TEST(ScalePluValidation, FollowsTheFieldsRules) {
  // Builds the field from JSON, so that absent limits stay absent just as they do in a reply.
  auto field = [](const char* json) { return ScalePluSettingField::fromJson(parse(json)); };
  struct Case {
    const char* field;
    const char* text;
    bool valid;
  };
  // The limits mean different things by type. For an integer, minimum and maximum bound the value,
  // so 9 fails against 8; for text, maximum bounds the number of characters, so "abç" passes with
  // 3 although it takes four bytes in UTF-8. Length is exact and counted without the blanks around
  // the text: " 123456" has six, " 12345 " only five. Options are compared with regard to case, an
  // empty list of them restricts nothing, and an empty text is valid unless the field is required.
  const Case cases[] = {
      {R"({"key": "a", "required": true})", " ", false},
      {R"({"key": "a", "type": "int"})", "", true},
      {R"({"key": "a", "type": "int", "minimum": 1, "maximum": 8})", "0", false},
      {R"({"key": "a", "type": "int", "minimum": 1, "maximum": 8})", "9", false},
      {R"({"key": "a", "type": "int", "minimum": 1, "maximum": 8})", "8", true},
      {R"({"key": "a", "type": "int", "minimum": 1, "maximum": 8, "length": 2})", "8", false},
      {R"({"key": "a", "type": "int", "minimum": 1, "maximum": 8, "length": 2})", "08", true},
      {R"({"key": "a", "type": "int"})", "1.5", false},
      {R"({"key": "a", "type": "int"})", "-3", true},
      {R"({"key": "a", "maximum": 3})", "abcd", false},
      {R"({"key": "a", "maximum": 3})", "abç", true},
      {R"({"key": "a", "options": ["cp1254", "utf-8"]})", "CP1254", false},
      {R"({"key": "a", "options": ["cp1254", "utf-8"]})", " utf-8 ", true},
      {R"({"key": "a", "options": []})", "anything", true},
      {R"({"key": "a", "length": 6})", " 12345 ", false},
      {R"({"key": "a", "length": 6})", "1234567", false},
      {R"({"key": "a", "length": 6})", " 123456", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScalePluListCubit::isValid(field(c.field), QString::fromUtf8(c.text)), c.valid) << c.field << " " << c.text;
  }
}

// The simulated back-end's file for its own products, pinned in a file kept
// next to this test.
TEST(SimScalePluFile, IsBuiltAsTheCheckedInFile) {
  // The format, encoding, flags and widths are all spelled out, so the expected bytes do not
  // depend on the defaults of the settings form.
  Json plu = parse(R"({"format": "TXT", "fileName": "terazi.txt", "priceDecimals": 2, "encoding": "cp1254",
                       "weightFlag": "27", "pieceFlag": "24",
                       "layout": {"pluLength": 6, "nameLength": 24, "priceLength": 8, "suffix": "CRLF"}})");
  // Other tests compare written files with the output of this same builder and would not notice a
  // change in it. This comparison with stored bytes is what holds the layout still, so a
  // deliberate change to the builder needs a new data file.
  const std::optional<sim::SimPluFile> file = sim::buildScalePluFile(sim::defaultScaleProducts(), plu);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->skipped, 4) << "one without price, one over the limit, two sharing a PLU";
  // The path is taken from the test program's directory, not the working directory. The macro has
  // to be a string literal, because it is joined with its neighbours at compile time.
  QFile expected(QCoreApplication::applicationDirPath() + QStringLiteral("/data/" OKLAVO_TEST_DATA_DIR "/sim_plu_txt_cp1254.txt"));
  ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << expected.fileName().toStdString();
  EXPECT_EQ(file->bytes, expected.readAll());
  // An unknown format gives no file at all, rather than an empty one.
  EXPECT_FALSE(sim::buildScalePluFile(sim::defaultScaleProducts(), parse(R"({"format": "XML"})")));
}

// A PLU or a price that is longer than its field is refused, never cut: a
// cut PLU is another product on the scale, a cut price another price.
TEST(SimScalePluFile, RefusesANumberLongerThanItsField) {
  // Pairs a layout with the number of price decimals, because the decimals decide how many digits
  // a price takes in its field.
  struct Case {
    const char* layout;
    const char* decimals;
    const char* refusal;  // a part of the refusal, empty when the file is built
  };
  // The cases sit on both sides of the edge. PLU 101 needs three digits, so a width of 2 is
  // refused and 3 is enough. The highest price is written as 123450 with two decimals and fits
  // into 6, but with three decimals it becomes 1234500 and no longer does. A narrow name field is
  // no reason for a refusal.
  const Case cases[] = {
      {R"({"pluLength": 2})", "2", "PLU numarası (101) PLU uzunluğuna (2)"},
      {R"({"pluLength": 3})", "2", ""},
      {R"({"priceLength": 5})", "2", "fiyatı (123450) fiyat uzunluğuna (5)"},
      {R"({"priceLength": 6})", "2", ""},
      {R"({"priceLength": 6})", "3", "fiyatı (1234500)"},
      {R"({"nameLength": 3})", "2", ""},
  };
  for (const Case& c : cases) {
    // Both placeholders are filled in one call. The temporary string behind c_str() lives until
    // the end of the whole statement, so parse() has finished with it by then.
    const Json plu = parse(QStringLiteral(R"({"format": "TXT", "priceDecimals": %1, "layout": %2})")
                               .arg(QLatin1String(c.decimals), QLatin1String(c.layout))
                               .toStdString()
                               .c_str());
    // The two functions have to agree: whenever one names a value that does not fit, the other
    // must build no file, and the reverse.
    const std::optional<QString> unfit = sim::scalePluUnfitValue(sim::defaultScaleProducts(), plu);
    const std::optional<sim::SimPluFile> file = sim::buildScalePluFile(sim::defaultScaleProducts(), plu);
    if (*c.refusal == 0) {
      EXPECT_FALSE(unfit) << c.layout << " " << unfit.value_or(QString()).toStdString();
      EXPECT_TRUE(file) << c.layout;
    } else {
      ASSERT_TRUE(unfit) << c.layout;
      EXPECT_TRUE(unfit->contains(QString::fromUtf8(c.refusal))) << unfit->toStdString();
      EXPECT_FALSE(file) << c.layout;
    }
  }
  // The CSV file has no fixed widths.
  EXPECT_FALSE(sim::scalePluUnfitValue(sim::defaultScaleProducts(), parse(R"({"format": "CSV", "layout": {"pluLength": 1}})")));
}

// Runs the real repository and cubit against the simulated back-end, with a temporary directory
// standing in for the documents folder. Each test begins with the form loaded and nothing saved.
class ScalePluAgainstTheBackEnd : public testing::ScaleBackEndTest {
 protected:
  void SetUp() override {
    ScaleBackEndTest::SetUp();
    // A fatal assertion in the base class leaves only the base's own SetUp, so without this check
    // the services would be looked up in a session that is only half prepared.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(documents.isValid());
    repository = std::make_shared<ScalePluRepository>(
        Locator::instance().get<ScalePluService>(), Locator::instance().get<ScaleSettingsRepository>(),
        Locator::instance().get<CacheService>(), [path = documents.path()] { return path; });
    cubit = std::make_shared<ScalePluListCubit>(repository);
    // Waiting for the load here lets the tests change and save the form at once.
    awaitTask(cubit->initialize(), 10s);
    ASSERT_FALSE(cubit->state().loading);
    ASSERT_FALSE(cubit->state().hasLoadError) << cubit->state().loadErrorMessage.value_or(QString()).toStdString();
  }
  // The cubit is closed and released before the repository it was built on, and both go before the
  // session. The check for null covers a SetUp that stopped before the cubit was made.
  void TearDown() override {
    if (cubit) cubit->close();
    cubit.reset();
    repository.reset();
    SimSessionTest::TearDown();
  }
  QString pluPath(const char* endpoint) { return QStringLiteral("/App/Product/") + endpoint + u'/' + server.data().salesPoint.id; }
  // Saves the form as loaded (the format's defaults).
  void saveDefaults() {
    // Whatever the form holds at this moment is saved, so values a test has set before the call go
    // along. The notice type is checked because a refused save also ends normally and differs only
    // in its notice. As these are fatal assertions inside a helper, a failure returns to the test
    // and does not stop it.
    awaitTask(cubit->save(), 10s);
    ASSERT_TRUE(cubit->state().notice);
    ASSERT_EQ(cubit->state().notice->type, ScalePluNoticeType::saved) << cubit->state().notice->text().toStdString();
  }
  // A file that cannot be opened gives a marker text, so a missing file does not look like an
  // empty one in a comparison.
  QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  // Created together with the fixture, hence its validity is checked in SetUp before the path is
  // used.
  QTemporaryDir documents;
  std::shared_ptr<ScalePluRepository> repository;
  std::shared_ptr<ScalePluListCubit> cubit;
};

// Follows the whole path once: load, edit, save, choose a folder, fetch the file, write it. The
// same settings are checked in the form, in the request and in the bytes on the disk.
TEST_F(ScalePluAgainstTheBackEnd, LoadsSavesAndWritesTheBytesTheBackEndSent) {
  const ScalePluListState& loaded = cubit->state();
  ASSERT_EQ(loaded.formats.size(), 2u);
  EXPECT_EQ(loaded.selectedFormat, QStringLiteral("TXT")) << "nothing stored: the first format";
  EXPECT_EQ(loaded.values.value(QStringLiteral("layout.nameLength")), QStringLiteral("24")) << "the default";
  EXPECT_FALSE(loaded.values.contains(QStringLiteral("weightFlag"))) << "edited through the flag choosers";
  // The four counts below add up to these eight products. The conflict count is two because both
  // products sharing a PLU are counted.
  EXPECT_EQ(loaded.products.size(), 8u);
  EXPECT_EQ(loaded.readyCount, 4);
  EXPECT_EQ(loaded.conflictCount, 2);
  EXPECT_EQ(loaded.priceMissingCount, 1);
  EXPECT_EQ(loaded.priceOutOfRangeCount, 1);
  EXPECT_TRUE(loaded.folderSupported);
  EXPECT_FALSE(loaded.folderName);

  cubit->setBrand(QStringLiteral("  Terazi A.Ş. "));
  // The name carries a parent path and quotation marks on purpose. On the disk it has to come out
  // as "Şarküteri _PLU_.txt" inside the chosen folder.
  cubit->setValue(QStringLiteral("fileName"), QStringLiteral("../Şarküteri \"PLU\".txt"));
  cubit->setPieceFlag(QStringLiteral("21"));
  saveDefaults();
  // The blanks typed around the brand are gone after the save.
  EXPECT_EQ(cubit->state().brand, QStringLiteral("Terazi A.Ş.")) << "as the back-end stored it";
  const auto puts = server.requestsTo(QStringLiteral("/App/Product/ScaleSettings/") + server.data().salesPoint.id);
  ASSERT_FALSE(puts.empty());
  const Json sent = *puts.back().json;
  // The form keeps its values as text, so the save has to turn 2 back into a number. The suffix
  // next to it stays text.
  EXPECT_EQ(sent["plu"]["priceDecimals"], 2) << "an integer field travels as a number";
  EXPECT_EQ(sent["plu"]["layout"]["suffix"], "CRLF");
  EXPECT_EQ(sent["plu"]["pieceFlag"], "21");

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The subfolder does not exist yet, so it has to be created on the way to the file. The name
  // shown is the last part of the path.
  awaitTask(cubit->pickFolder(folder.path() + QStringLiteral("/plu")), 5s);
  EXPECT_EQ(cubit->state().folderName, QStringLiteral("plu"));
  awaitTask(cubit->generateAndShare(), 10s);
  ASSERT_TRUE(cubit->state().notice);
  EXPECT_EQ(cubit->state().notice->type, ScalePluNoticeType::fileSharedWithSkipped);
  EXPECT_EQ(cubit->state().notice->text(), QStringLiteral("Dosya oluşturuldu. 4 ürün dosyaya alınamadı."));
  const auto files = server.requestsTo(pluPath("GenerateScalePluFile"));
  ASSERT_EQ(files.size(), 1u);
  // What the back-end builds from what was saved, byte for byte.
  const QByteArray expected = sim::buildScalePluFile(sim::defaultScaleProducts(), sent["plu"])->bytes;
  // In cp1254 the letter ş is the single byte 0xFE, a byte that never occurs in UTF-8. Finding it
  // shows that the expected file is in the old encoding, so the comparison below would reveal any
  // conversion on the way.
  EXPECT_TRUE(expected.contains(char(0xFE))) << "cp1254 ş, not UTF-8";
  EXPECT_EQ(read(folder.path() + QStringLiteral("/plu/Şarküteri _PLU_.txt")), expected);
  // With a folder chosen, no second copy may turn up in the documents folder.
  EXPECT_EQ(QDir(documents.path()).entryList(QDir::Files), QStringList{}) << "the chosen folder only";
  EXPECT_FALSE(cubit->state().generating);
}

TEST_F(ScalePluAgainstTheBackEnd, ARefusedSaveIsNeverShownAsSavedAndTheFormStays) {
  cubit->setValue(QStringLiteral("fileName"), QStringLiteral("mine.txt"));
  // A copy taken before the refusals, to compare the whole state with afterwards.
  const ScalePluListState before = cubit->state();
  const QString path = QStringLiteral("/App/Product/ScaleSettings/") + server.data().salesPoint.id;
  server.script(path, sim::ScriptedReply::respond(sim::SimResponse::refusal(
                          QStringLiteral("Error.ValidationFailed"), 400, QStringLiteral("Dosya adı geçersiz."))));
  awaitTask(cubit->save(), 10s);
  ASSERT_TRUE(cubit->state().notice);
  EXPECT_EQ(cubit->state().notice->type, ScalePluNoticeType::saveFailed);
  EXPECT_EQ(cubit->state().notice->text(), QStringLiteral("Dosya adı geçersiz."));
  // Kept to show that a later notice gets a higher number, by which it can be told from the one
  // before.
  const qint64 firstId = cubit->state().notice->id;

  // A 403 has a notice type of its own, and its sentence comes from the application because the
  // server sends no text here.
  server.script(path, sim::ScriptedReply::respond(sim::SimResponse::refusal(QStringLiteral("Error.Forbidden"), 403, {})));
  awaitTask(cubit->save(), 10s);
  EXPECT_EQ(cubit->state().notice->type, ScalePluNoticeType::saveForbidden);
  EXPECT_EQ(cubit->state().notice->text(), QStringLiteral("Bu ayarı kaydetme yetkiniz yok."));
  EXPECT_GT(cubit->state().notice->id, firstId);
  ScalePluListState after = cubit->state();
  // The notice is the one part that is meant to differ, so it is set back before the states are
  // compared. Anything else that a refused save had changed would fail here.
  after.notice = before.notice;
  EXPECT_EQ(after, before) << "the form as the user left it";

  // Nothing was stored: the file is refused for want of a saved format.
  awaitTask(cubit->generateAndShare(), 10s);
  // The back-end builds the file from saved settings only, and both saves were refused. Its answer
  // thus also proves that neither of them was stored.
  EXPECT_EQ(cubit->state().notice->type, ScalePluNoticeType::fileFailed);
  EXPECT_EQ(cubit->state().notice->text(), QStringLiteral("Terazi dosya formatı seçilmemiş."));
  EXPECT_EQ(QDir(documents.path()).entryList(QDir::Files), QStringList{}) << "an error body is no file";

  // Two fields are made invalid together, to show that validation collects all of them and does
  // not stop at the first.
  cubit->setValue(QStringLiteral("layout.pluLength"), QStringLiteral("9"));
  cubit->setValue(QStringLiteral("fileName"), QString());
  awaitTask(cubit->save(), 10s);
  EXPECT_EQ(cubit->state().notice->type, ScalePluNoticeType::validationFailed);
  EXPECT_EQ(cubit->state().invalidKeys, (QSet<QString>{QStringLiteral("layout.pluLength"), QStringLiteral("fileName")}));
  cubit->setValue(QStringLiteral("fileName"), QStringLiteral("x.txt"));
  // Editing a field clears the mark on that field alone. The PLU length stays marked until it is
  // changed itself.
  EXPECT_EQ(cubit->state().invalidKeys, QSet<QString>{QStringLiteral("layout.pluLength")});
}

TEST_F(ScalePluAgainstTheBackEnd, AFileWhoseNumbersDoNotFitTheirFieldsIsRefusedWithTheProduct) {
  // A width of 2 is within the field's own limits, so the save goes through. Only when the file is
  // built does it meet a PLU of three digits, and then the refusal has to name the product.
  cubit->setValue(QStringLiteral("layout.pluLength"), QStringLiteral("2"));
  saveDefaults();
  awaitTask(cubit->generateAndShare(), 10s);
  ASSERT_TRUE(cubit->state().notice);
  EXPECT_EQ(cubit->state().notice->type, ScalePluNoticeType::fileFailed);
  EXPECT_EQ(cubit->state().notice->text(),
            QStringLiteral("Kaşar Peyniri ürününün PLU numarası (101) PLU uzunluğuna (2) sığmıyor."));
  EXPECT_EQ(QDir(documents.path()).entryList(QDir::Files), QStringList{}) << "no file of cut numbers";
}

TEST_F(ScalePluAgainstTheBackEnd, AFolderThatCannotBeWrittenIsForgottenAndTheDocumentsFolderServes) {
  saveDefaults();
  QTemporaryDir scratch;
  // A plain file stands where the path needs a folder, so nothing can be created below it. Unlike
  // missing permissions, this also holds for a user with all rights.
  QFile blocker(scratch.path() + QStringLiteral("/not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  awaitTask(cubit->pickFolder(blocker.fileName() + QStringLiteral("/plu")), 5s);
  // Choosing the folder succeeds, as it is not tried out at that point. The failure shows up only
  // when the file is written.
  ASSERT_TRUE(cubit->state().folderName);
  awaitTask(cubit->generateAndShare(), 10s);
  // The file still counts as delivered, because it went to the documents folder instead. Losing
  // the chosen folder shows only in the folder name.
  EXPECT_EQ(cubit->state().notice->type, ScalePluNoticeType::fileSharedWithSkipped);
  EXPECT_FALSE(cubit->state().folderName) << "the button reads \"Kayıt klasörü seç\" again";
  auto cache = Locator::instance().get<CacheService>();
  // Both stored entries have to go, the location and the name, or a later start could show or use
  // a folder that does not work.
  EXPECT_FALSE(cache->getString(ScalePluRepository::kFolderUriKey));
  EXPECT_FALSE(cache->getString(ScalePluRepository::kFolderNameKey));
  const auto puts = server.requestsTo(QStringLiteral("/App/Product/ScaleSettings/") + server.data().salesPoint.id);
  ASSERT_FALSE(puts.empty());
  EXPECT_EQ(read(documents.path() + QStringLiteral("/terazi.txt")),
            sim::buildScalePluFile(sim::defaultScaleProducts(), (*puts.back().json)["plu"])->bytes);

  // Cancelling the dialog keeps what was there.
  awaitTask(cubit->pickFolder(QString()), 5s);
  EXPECT_FALSE(cache->getString(ScalePluRepository::kFolderUriKey));
}

// A tiny file system makes the write itself run out of space, which happens later than the failure
// to create a folder in the test above.
TEST_F(ScalePluAgainstTheBackEnd, AFullDiskLeavesNoHalfFile) {
  saveDefaults();
  QTemporaryDir mountPoint;
  ASSERT_TRUE(mountPoint.isValid());
  // Mounting normally needs special rights. Where they are missing the test is skipped and not
  // failed.
  if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                  QStringLiteral("size=16k"), QStringLiteral("tmpfs"), mountPoint.path()}) != 0) {
    GTEST_SKIP() << "a tmpfs cannot be mounted here";
  }
  // Unmounts however the test ends, including an early return from an assertion. It is declared
  // after the temporary directory and so is destroyed before it, which matters because a directory
  // cannot be removed while something is mounted on it.
  struct Unmount {
    QString path;
    ~Unmount() { QProcess::execute(QStringLiteral("umount"), {path}); }
  } unmount{mountPoint.path()};
  // An earlier file in the folder stays whole.
  QFile earlier(mountPoint.path() + QStringLiteral("/terazi.txt"));
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("old file\r\n");
  earlier.close();
  awaitTask(cubit->pickFolder(mountPoint.path()), 5s);
  // At 256 KiB the reply is sixteen times the size of the file system, so it cannot fit whatever
  // else is stored there.
  const QByteArray big(256 * 1024, 'P');
  server.script(pluPath("GenerateScalePluFile"),
                sim::ScriptedReply::respond(sim::SimResponse::raw(200, big, "application/octet-stream")));
  awaitTask(cubit->generateAndShare(), 10s);
  // This is the notice without skipped products, since the raw reply carries no count header.
  EXPECT_EQ(cubit->state().notice->type, ScalePluNoticeType::fileShared);
  // The old contents must survive, so the new bytes may not be written straight over the existing
  // file.
  EXPECT_EQ(read(mountPoint.path() + QStringLiteral("/terazi.txt")), QByteArray("old file\r\n"));
  // Hidden files are listed too, as a temporary file may well have a name starting with a dot.
  EXPECT_EQ(QDir(mountPoint.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("terazi.txt")})
      << "no temporary file left";
  // The complete reply ends up in the documents folder, as it does for a folder that cannot be
  // written.
  EXPECT_EQ(read(documents.path() + QStringLiteral("/terazi.txt")), big);
}

// The list's GET takes a reply of up to 32 MiB, and no more.
TEST_F(ScalePluAgainstTheBackEnd, AProductListAboveItsBoundIsALoadErrorAndTheFileKeepsTheUsualLimit) {
  // The padding is 40 MiB of blanks inside an otherwise valid JSON reply, where blanks are
  // allowed. Nothing but the size can make the load fail.
  const QByteArray padding(40 * 1024 * 1024, ' ');
  server.script(pluPath("ListScaleProducts"),
                sim::ScriptedReply::respond(sim::SimResponse::raw(
                    200, "{\"meta\":{\"StatusCode\":200},\"result\":" + padding + "null}", "application/json")));
  awaitTask(cubit->initialize(), 30s);
  EXPECT_TRUE(cubit->state().hasLoadError);
  EXPECT_FALSE(cubit->state().loading);

  // The next load gets the list; a file of 5 MiB is above the usual limit
  // the file's GET keeps.
  awaitTask(cubit->initialize(), 10s);
  ASSERT_FALSE(cubit->state().hasLoadError);
  saveDefaults();
  // 5 MiB lies between the two limits: too much for the usual 4 MiB, but far below the 32 MiB the
  // list may have. A refusal shows that the higher bound was not given to the file's request as
  // well.
  server.script(pluPath("GenerateScalePluFile"), sim::ScriptedReply::respond(sim::SimResponse::raw(
                                                     200, QByteArray(5 * 1024 * 1024, 'P'), "application/octet-stream")));
  awaitTask(cubit->generateAndShare(), 30s);
  ASSERT_TRUE(cubit->state().notice);
  EXPECT_EQ(cubit->state().notice->text(), QStringLiteral("Dosya oluşturulamadı: dosya çok büyük."));
}

TEST_F(ScalePluAgainstTheBackEnd, AnEmptyOrOversizedFileReplyIsRefusedWithAClearMessage) {
  saveDefaults();
  // No folder is chosen in this test, so files go to the documents folder. This earlier file is
  // checked after the refusals below to show that a bad reply never replaces a good file.
  QFile earlier(documents.path() + QStringLiteral("/terazi.txt"));
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("good file");
  earlier.close();
  server.script(pluPath("GenerateScalePluFile"),
                sim::ScriptedReply::respond(sim::SimResponse::raw(200, QByteArray(), "application/octet-stream")));
  awaitTask(cubit->generateAndShare(), 10s);
  EXPECT_EQ(cubit->state().notice->type, ScalePluNoticeType::fileFailed);
  EXPECT_EQ(cubit->state().notice->text(), QStringLiteral("Dosya oluşturulamadı: dosya boş geldi."));

  // Far above the limit, where the 5 MiB of the test before was just above it. The message has to
  // be the same, and the cubit must not remain in its generating state.
  server.script(pluPath("GenerateScalePluFile"), sim::ScriptedReply::respond(sim::SimResponse::raw(
                                                     200, QByteArray(50 * 1024 * 1024, 'P'), "application/octet-stream")));
  awaitTask(cubit->generateAndShare(), 30s);
  EXPECT_EQ(cubit->state().notice->type, ScalePluNoticeType::fileFailed);
  EXPECT_EQ(cubit->state().notice->text(), QStringLiteral("Dosya oluşturulamadı: dosya çok büyük."));
  EXPECT_FALSE(cubit->state().generating);
  EXPECT_EQ(read(documents.path() + QStringLiteral("/terazi.txt")), QByteArray("good file"));

  // Header names are compared without regard to case, so these two are the same header with two
  // different counts. Neither can be preferred, and the file is refused instead of being reported
  // with a wrong number.
  sim::SimResponse repeated = sim::SimResponse::raw(200, QByteArray("x"), "text/plain");
  repeated.withHeader("X-Scale-Plu-Skipped-Count", "1").withHeader("x-scale-plu-skipped-count", "2");
  server.script(pluPath("GenerateScalePluFile"), sim::ScriptedReply::respond(repeated));
  awaitTask(cubit->generateAndShare(), 10s);
  EXPECT_EQ(cubit->state().notice->type, ScalePluNoticeType::fileFailed);
  EXPECT_EQ(read(documents.path() + QStringLiteral("/terazi.txt")), QByteArray("good file"));

  // A single header in capitals is read like any other and gives the count 3.
  sim::SimResponse mixedCase = sim::SimResponse::raw(200, QByteArray("y"), "text/plain");
  mixedCase.withHeader("X-SCALE-PLU-SKIPPED-COUNT", "3");
  server.script(pluPath("GenerateScalePluFile"), sim::ScriptedReply::respond(mixedCase));
  awaitTask(cubit->generateAndShare(), 10s);
  EXPECT_EQ(cubit->state().notice->count, 3);
  // The good reply at last replaces the earlier file, which shows that the refusals above were due
  // to the replies and not to a folder that could not be written.
  EXPECT_EQ(read(documents.path() + QStringLiteral("/terazi.txt")), QByteArray("y"));
}

}  // namespace
}  // namespace oklavo
