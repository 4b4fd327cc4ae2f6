// The weight picker: the keys and the field text, the quantity checks, the
// scale it follows (a scale state holder the test drives), the live weight
// bar, where "Sepete Ekle" sends the quantity, and the dialog drawn at a
// phone and a tablet width.

#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTest>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include "app/composition/feature_modules.h"
#include "kit/widgets/qml_registration.h"
#include "kit/widgets/scale_live_weight_bar.h"
#include "core/scale/scale_parser.h"
#include "feature/sales/public/sales_basket_port.h"
#include "feature/sales/view/weight_picker/product_weight_picker_model.h"
#include "feature/sales/view/weight_picker/weight_picker_entry.h"
#include "l10n/dialog_texts_tr.h"
#include "tests/support/async.h"
#include "tests/support/qml_items.h"
#include "tests/support/qt_print.h"
#include "tests/support/screenshot.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------- keys and text

QString typeKeys(const QStringList& keys, bool piece) {
  // Typing starts from "0", so a first digit takes its place rather than following it: "0", "0",
  // "7" ends as "7". A first "." keeps the zero and gives "0.".
  QString raw = QStringLiteral("0");
  // applyKey gets the text so far and returns the next one, so the whole entry state is this one
  // string and a sequence of keys is a simple fold over it.
  for (const QString& key : keys) raw = weight_entry::applyKey(raw, key, piece);
  return raw;
}

TEST(WeightEntry, KeysBuildTheRawQuantity) {
  // raw is the stored text with a "." decimal point. shown is the same quantity as the field
  // prints it, with "," for decimals and "." between thousands, so "1234.5" pairs with "1.234,5".
  struct Case {
    QStringList keys;
    bool piece;
    QString raw;
    QString shown;
  };
  // For "1", ".", "2", "5", "0", "7" the raw text grows to "1.250"; the "7" would be a fourth
  // decimal and is dropped. Half-typed entries such as "12." are kept as they are, so the mark the
  // cashier just pressed stays visible as "12,".
  const std::vector<Case> cases{
      // At most 5 digits of a whole number; "." does nothing.
      {{"1", "2", "3", "4", "5", "6"}, true, "12345", "12.345"},
      {{"1", ".", "5"}, true, "15", "15"},
      {{"5", "BACKSPACE"}, true, "0", "0"},
      {{"0", "0", "7"}, true, "7", "7"},
      // Measured: one point, at most three decimals.
      {{".", "5"}, false, "0.5", "0,5"},
      {{"1", ".", "2", "5", "0", "7"}, false, "1.250", "1,250"},
      {{"1", ".", ".", "5"}, false, "1.5", "1,5"},
      {{"1", "2", "."}, false, "12.", "12,"},
      {{"."}, false, "0.", "0,"},
      {{".", "0"}, false, "0.0", "0,0"},
      {{"1", "2", "3", "4", ".", "5"}, false, "1234.5", "1.234,5"},
      {{"1", "2", "5", "0"}, false, "1250", "1.250"},
      {{"BACKSPACE"}, false, "0", "0"},
  };
  for (const Case& c : cases) {
    const QString raw = typeKeys(c.keys, c.piece);
    EXPECT_EQ(raw, c.raw) << c.keys.join(' ').toStdString();
    // The format check uses the raw text the keys really produced, not the expected one, so a row
    // covers the whole way from key to field.
    EXPECT_EQ(weight_entry::format(raw, c.piece), c.shown) << c.keys.join(' ').toStdString();
  }
  // Fifteen characters at most.
  QStringList many(20, QStringLiteral("9"));
  // Twenty nines without a point go in. The five-digit limit belongs to pieces, so a measured
  // quantity meets the length limit instead and the last five keys are ignored.
  EXPECT_EQ(typeKeys(many, false).size(), 15);
  // An empty raw text stays empty instead of turning into "0", which is what lets an untouched
  // field show its hint.
  EXPECT_EQ(weight_entry::format(QString(), false), "");
}

TEST(WeightEntry, TheFieldNeverShowsTheSameMarkForThousandsAndDecimals) {
  // "1.234.5" would read as a thousand groups or a decimal: the comma is the
  // decimal mark, the dot only groups thousands.
  const QString shown = weight_entry::format(QStringLiteral("1234.5"), false);
  EXPECT_EQ(shown, "1.234,5");
  // The shown text must parse back to the number it came from. Here the dot is read as a group
  // mark because a comma is also present: "1.234,5" gives 1234.5.
  EXPECT_EQ(weight_entry::parse(shown), 1234.5);
  // Two thousand groups and three decimals survive the round trip. The fraction .125 is exact in
  // binary, so plain equality works without a tolerance.
  EXPECT_EQ(weight_entry::parse(weight_entry::format(QStringLiteral("1234567.125"), false)), 1234567.125);
}

TEST(WeightEntry, ParsesTurkishAndPlainNumbersAndRefusesTheRest) {
  // Dots count as group marks only when the groups fit: "1.234.567" has two groups of three digits
  // after the first, while the middle group of "12.34.567" has two, so the text is refused. Signs
  // and exponents are refused too, although a general number parser would take "-1" and "1e3".
  const std::vector<std::pair<QString, std::optional<double>>> cases{
      {"1,5", 1.5},
      {"1.5", 1.5},  // a single dot without a comma is a decimal point
      {"1.234,5", 1234.5},
      {"1.234.567", 1234567.0},
      {"0,125", 0.125},
      {" 250 ", 250.0},
      {"12,", 12.0},
      {",5", 0.5},
      {"1.234.5", std::nullopt},  // dots as groups, then a group of one
      {"12.34.567", std::nullopt},
      {"1,2,3", std::nullopt},
      {"1.5,2.5", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"-1", std::nullopt},
      {"1e3", std::nullopt},
      {",", std::nullopt},
  };
  // Comparing optionals checks presence as well as value, so a refused text must give no value at
  // all; a 0.0 in its place would fail.
  for (const auto& [text, value] : cases) EXPECT_EQ(weight_entry::parse(text), value) << text.toStdString();
}

// validate works on the raw text and returns the message to show, or nullopt when the quantity may
// be sent. Empty, zero, negative and unreadable input share one message.
TEST(WeightEntry, OnlyANumberAboveZeroPasses) {
  for (const QString& raw : {QString(), QStringLiteral("0"), QStringLiteral("0."), QStringLiteral("0.000"),
                            QStringLiteral("-2"), QStringLiteral("abc"), QStringLiteral(" ")}) {
    EXPECT_EQ(weight_entry::validate(raw), dialog_texts::mustNotBeEmpty()) << raw.toStdString();
  }
  EXPECT_EQ(weight_entry::validate(QStringLiteral("0.5")), std::nullopt);
  EXPECT_EQ(weight_entry::validate(QStringLiteral("12")), std::nullopt);
}

// ---------------------------------------------------------------- layout rules

TEST(WeightPickerLayout, NumpadAndTabletSizes) {
  // k = clamp((W - 88) / 3, 44, 200); min(4k + 38, H * 0.42 or 0.32 with a scale).
  EXPECT_DOUBLE_EQ(weight_picker_layout::phoneNumpadHeight(358, 2000, false), 4 * 90 + 38);
  // A width of 358 gives k = 90 and a full height of 398, but 42 percent of 700 is 294, so the
  // share of the screen height wins.
  EXPECT_DOUBLE_EQ(weight_picker_layout::phoneNumpadHeight(358, 700, false), 700 * 0.42);
  // With the scale section on the card the share falls to 32 percent, which gives 224 instead of
  // 294 on the same screen.
  EXPECT_DOUBLE_EQ(weight_picker_layout::phoneNumpadHeight(358, 700, true), 700 * 0.32);
  // Here (100 - 88) / 3 is 4, far below the lower bound, so k becomes 44 and the numpad is 214
  // high.
  EXPECT_DOUBLE_EQ(weight_picker_layout::phoneNumpadHeight(100, 2000, false), 4 * 44 + 38);
  EXPECT_DOUBLE_EQ(weight_picker_layout::tabletWidth(1024), 400);
  // On a 400 wide screen the card takes 280 rather than the 400 it gets on a wide one, so it does
  // not fill the screen from edge to edge.
  EXPECT_DOUBLE_EQ(weight_picker_layout::tabletWidth(400), 280);
  EXPECT_DOUBLE_EQ(weight_picker_layout::tabletHeight(800), 560);
  // The height is not one fixed share of the screen: 800 gives 560, which is 70 percent, but 1200
  // gives 750 where 70 percent would be 840.
  EXPECT_DOUBLE_EQ(weight_picker_layout::tabletHeight(1200), 750);
  EXPECT_DOUBLE_EQ(weight_picker_layout::tabletHeight(480), 480) << "never taller than the screen";
}

// ---------------------------------------------------------------- live weight bar

std::shared_ptr<const ScaleReading> reading(std::optional<double> weight, std::optional<bool> stable,
                                            QString unit = QStringLiteral("g"), bool withError = false) {
  // Builds a reading directly, without a parser. The raw frame text is the same whatever the
  // arguments are, so expectations have to rest on the weight, unit, stable and error fields.
  auto r = std::make_shared<ScaleReading>();
  r->raw = QStringLiteral("ST,GS,+250g");
  r->weight = weight;
  r->unit = unit;
  r->stable = stable;
  // The error is set beside the other fields and replaces none of them, so a test can combine it
  // with a stable flag and see which of the two the bar reports.
  if (withError) r->error = ScaleReadingError::noMatch;
  return r;
}

TEST(ScaleLiveWeightBar, FaceByStatusAndReading) {
  // A default face, written {}, stands for a hidden bar with empty texts.
  struct Case {
    ScaleState state;
    ScaleBarFace face;
  };
  // The connection status is judged before the reading: the failed and reconnecting rows hold a
  // stable reading of 1, and none of it shows. Once connected, the reading decides. Weights get
  // three decimals, an empty unit leaves no trailing space, and an error takes the place of
  // "Stabil" even when the stable flag is true.
  const std::vector<Case> cases{
      {ScaleState{ScaleDisconnected{}, nullptr}, {}},
      {ScaleState{ScaleFailed{ScaleConnectionFailure::openFailed, QStringLiteral("y")}, reading(1, true)}, {}},
      {ScaleState{ScaleReconnecting{2}, reading(1, true)}, {true, "Terazi bağlantısı yeniden kuruluyor", "", "#B42318"}},
      {ScaleState{ScaleConnected{}, nullptr}, {true, "Terazi verisi bekleniyor", "Durum bilinmiyor", "#B54708"}},
      {ScaleState{ScaleConnected{}, reading(1.5, true, "kg")}, {true, "1,500 kg", "Stabil", "#067647"}},
      {ScaleState{ScaleConnected{}, reading(250, false)}, {true, "250,000 g", "Stabil değil", "#B54708"}},
      {ScaleState{ScaleConnected{}, reading(250, std::nullopt, "")}, {true, "250,000", "Durum bilinmiyor", "#B54708"}},
      {ScaleState{ScaleConnected{}, reading(std::nullopt, true)}, {true, "Ağırlık okunamadı", "Stabil", "#067647"}},
      {ScaleState{ScaleConnected{}, reading(std::nullopt, true, "g", true)},
       {true, "Ağırlık okunamadı", "Desenle eşleşmedi", "#B42318"}},
  };
  for (const Case& c : cases) {
    const ScaleBarFace face = scaleBarFace(c.state);
    EXPECT_EQ(face.shown, c.face.shown) << c.face.mainText.toStdString();
    EXPECT_EQ(face.mainText, c.face.mainText);
    EXPECT_EQ(face.stateText, c.face.stateText);
    EXPECT_EQ(face.color, c.face.color);
  }
}

// Frames a broken scale sends, as the default parser reads them: the bar
// says in red why the weight is refused, never "Stabil", and never shows the
// refused number as a weight.
TEST(ScaleLiveWeightBar, AWeightTheTillCannotSellShowsWhyItIsRefused) {
  // A real parser with its default configuration is used here, so these rows also fix which frames
  // it refuses and for which reason.
  const RegexScaleParser parser{ScaleParserConfig{}};
  const auto face = [&](const QByteArray& frame) {
    // The frame's time is a fixed value, so the outcome does not depend on when the test runs.
    const auto read = std::make_shared<const ScaleReading>(
        parser.parse(ScaleFrame{frame, "\r\n", QDateTime(QDate(2026, 12, 19), QTime(10, 0), Qt::UTC)}));
    return scaleBarFace(ScaleState{ScaleConnected{}, read});
  };
  // For "+1e308kg" the reason concerns the unit and not the size of the number. The last row is an
  // ordinary frame that must still pass, which shows that the refusals above come from the frames
  // and not from the setup.
  const std::vector<std::pair<QByteArray, ScaleBarFace>> cases{
      {"ST,GS,+99999.99kg", {true, "Ağırlık okunamadı", "Ağırlık terazinin kapasitesini aşıyor", "#B42318"}},
      {"ST,GS,+1e308kg", {true, "Ağırlık okunamadı", "Ağırlık birimi tanınmadı", "#B42318"}},
      {"ST,GS,-  5.000kg", {true, "Ağırlık okunamadı", "Ağırlık sıfırın altında", "#B42318"}},
      {"ST,GS,+  1.250kg", {true, "1,250 kg", "Stabil", "#067647"}},
  };
  for (const auto& [frame, expected] : cases) {
    const ScaleBarFace shown = face(frame);
    EXPECT_EQ(shown.mainText, expected.mainText) << frame.toStdString();
    EXPECT_EQ(shown.stateText, expected.stateText) << frame.toStdString();
    EXPECT_EQ(shown.color, expected.color) << frame.toStdString();
  }
}

// ---------------------------------------------------------------- the dialog's model

// The basket as the dialog sees it: which product has an editable line and
// what was sent.
struct FakeBasket : SalesBasketPort {
  // This map decides between adding and replacing: a product found here has a line to update, and
  // one that is missing makes the model add. Tests fill it before they submit.
  QHash<QString, QString> editableLines;  // product id -> line id
  // Calls are logged as text in the order they arrive, so comparing the whole list also catches an
  // extra or repeated call.
  QStringList calls;

  QSet<QString> lineProductIds() const override { return {}; }
  bool hasLines() const override { return !editableLines.isEmpty(); }
  ScanState scanBarcodeState() const override { return ScanState::idle; }
  QCoro::Task<void> addProduct(Product, double) override { co_return; }
  QCoro::Task<void> addProductByBarcode(QString) override { co_return; }
  // The lookup asks contains() first because value() returns an empty string for an unknown key,
  // which would pass for a line with an empty id.
  std::optional<QString> editableLineId(const QString& productId) const override {
    if (!editableLines.contains(productId)) return std::nullopt;
    return editableLines.value(productId);
  }
  // The whole-number and the decimal update log different names, so a test can tell which of the
  // two the model picked for a unit.
  void updateQuantity(const QString& productId, qint64 quantity, const QString& lineId) override {
    calls << QStringLiteral("updateQuantity %1 %2 %3").arg(productId).arg(quantity).arg(lineId);
  }
  void updateQuantityDecimal(const QString& productId, double quantity, const QString& lineId) override {
    // arg() prints a double in its short form, so 1.25 is logged as "1.25" without trailing zeros,
    // and the expected texts rely on that.
    calls << QStringLiteral("updateQuantityDecimal %1 %2 %3").arg(productId).arg(quantity).arg(lineId);
  }
};

// The default id "p1" is the key the submit test puts into the basket. Passing "" gives a product
// whose id is present but empty, not one without a value.
Product unitProduct(const char* unitName, const char* id = "p1") {
  Product p;
  p.id = QString::fromLatin1(id);
  p.name = QStringLiteral("Beyaz Peynir");
  p.salesPrice = 189.9;
  p.stockQuantity = 42;
  p.requiresStockControl = true;
  p.unitName = QString::fromUtf8(unitName);
  return p;
}

// The scale and the basket belong to the fixture and are shared with the models made from
// services(). A test can therefore publish readings and read the logged calls while a model is
// alive and after it is gone. GoogleTest builds a new fixture for each test, so nothing carries
// over between them.
class WeightPickerModelTest : public ::testing::Test {
 protected:
  // Without the flag the scale pointer stays null, which is how a till with no scale looks to the
  // model. That differs from a scale that is present but disconnected.
  WeightPickerServices services(bool withScale = true) {
    WeightPickerServices s;
    if (withScale) s.scale = scale;
    s.basket = basket;
    // Stands in for the add by product id and writes to the same log as the basket updates, so one
    // list shows which way a quantity went.
    s.addToBasketById = [this](QString id, double quantity) -> QCoro::Task<bool> {
      basket->calls << QStringLiteral("add %1 %2").arg(id).arg(quantity);
      co_return true;
    };
    return s;
  }
  void press(ProductWeightPickerModel& model, const QStringList& keys) {
    for (const QString& key : keys) model.keyTapped(key);
  }

  // A new scale holder counts as disconnected until a test publishes a state, so tests that need
  // the scale section publish ScaleConnected first.
  std::shared_ptr<ScaleCubit> scale = std::make_shared<ScaleCubit>();
  std::shared_ptr<FakeBasket> basket = std::make_shared<FakeBasket>();
};

TEST_F(WeightPickerModelTest, UnitKindsChooseTitlesLabelsAndKeys) {
  ProductWeightPickerModel kilo(unitProduct("kg"), services(false));
  EXPECT_EQ(kilo.quantityTitle(), "Gramaj");
  EXPECT_EQ(kilo.headerUnitLabel(), "Kg") << "a kilogram product is headed by its own unit, never \"Gram\"";
  EXPECT_EQ(kilo.unitLabel(), "Kg");
  EXPECT_EQ(kilo.priceText(), "₺189,90");
  EXPECT_EQ(kilo.stockText(), "42");
  EXPECT_EQ(kilo.fieldText(), "") << "the hint shows at first";
  EXPECT_FALSE(kilo.scaleBound()) << "no scale on this till";
  // Adding is allowed although the field is still empty: without a scale the button does not wait
  // for anything, and the quantity is checked in submit().
  EXPECT_TRUE(kilo.canAdd());

  Product litre = unitProduct("Litre");
  litre.unitShortName = QStringLiteral("lt.");
  // The stock quantity is still 42 here, so the empty stock text below comes from this flag and
  // not from a missing number.
  litre.requiresStockControl = false;
  ProductWeightPickerModel liquid(litre, services());
  EXPECT_EQ(liquid.quantityTitle(), "Ürün Miktarı");
  EXPECT_EQ(liquid.unitLabel(), "lt.");
  EXPECT_EQ(liquid.headerUnitLabel(), "lt.");
  EXPECT_EQ(liquid.stockText(), "") << "no stock shown without stock control";
  // A working scale service was passed in, so it is the unit alone that keeps this model from
  // binding to it.
  EXPECT_FALSE(liquid.scaleBound()) << "only gram and kilogram follow the scale";

  ProductWeightPickerModel grams(unitProduct("gr"), services());
  EXPECT_EQ(grams.headerUnitLabel(), "Gram");
  EXPECT_EQ(grams.unitLabel(), "G");
  // The back-end's own spelling of a kilogram product ("Kilogram", short "KG").
  Product kilogram = unitProduct("Kilogram");
  kilogram.unitShortName = QStringLiteral("KG");
  ProductWeightPickerModel byTheKilo(kilogram, services());
  // The product's own short name "KG" is not used here, while the litre product above keeps its
  // "lt.". Kilogram spellings all end up as "Kg".
  EXPECT_EQ(byTheKilo.headerUnitLabel(), "Kg");
  EXPECT_EQ(byTheKilo.unitLabel(), "Kg");

  ProductWeightPickerModel pieces(unitProduct("adet"), services());
  EXPECT_TRUE(pieces.isPiece());
  EXPECT_EQ(pieces.unitLabel(), "Adet");
  press(pieces, {"1", ".", "5"});
  // A piece product ignores the point, so "1", ".", "5" becomes fifteen pieces and not one and a
  // half.
  EXPECT_EQ(pieces.fieldText(), "15");
}

TEST_F(WeightPickerModelTest, FollowsAStableWeightThenTheCashiersKeys) {
  // The connected state is published before the model exists, so the model has to take up the
  // current state when it is built and not just later changes.
  scale->publish({ScaleConnected{}, nullptr});
  ProductWeightPickerModel model(unitProduct("gr"), services());
  ASSERT_TRUE(model.scaleBound());
  EXPECT_TRUE(model.scaleSectionShown());
  EXPECT_FALSE(model.canAdd()) << "no stable weight yet";
  EXPECT_EQ(model.captureStatusText(), "Stabil ağırlık bekleniyor");

  // An unstable weight reaches the live bar but does not unlock adding. The bar shows what the
  // scale says now, and the capture waits for a weight it may keep.
  scale->publish({ScaleConnected{}, reading(240, false)});
  EXPECT_FALSE(model.canAdd());
  EXPECT_EQ(model.captureStatusText(), "Stabil ağırlık bekleniyor");
  EXPECT_EQ(model.scaleBar()->stateText(), "Stabil değil");

  scale->publish({ScaleConnected{}, reading(250, true)});
  // The first stable reading fills the field and locks. The field shows plain "250", whereas the
  // bar prints the same weight with three decimals.
  EXPECT_EQ(model.rawQuantity(), "250");
  EXPECT_EQ(model.fieldText(), "250");
  EXPECT_TRUE(model.canAdd());
  EXPECT_EQ(model.captureStatusText(), "Stabil ağırlık kilitlendi");
  EXPECT_EQ(model.captureStatusIcon(), "lock");
  EXPECT_EQ(model.scaleBar()->mainText(), "250,000 g");

  // A later reading changes nothing while locked.
  scale->publish({ScaleConnected{}, reading(300, true)});
  EXPECT_EQ(model.fieldText(), "250");

  // A key edits the locked weight and the capture turns manual.
  model.keyTapped(QStringLiteral("5"));
  // The key is appended to the locked text: "250" and "5" make 2505 grams, and the dot in "2.505"
  // is the thousands mark.
  EXPECT_EQ(model.fieldText(), "2.505");
  EXPECT_EQ(model.captureStatusText(), "Elle girildi");
  EXPECT_TRUE(model.canAdd());
  scale->publish({ScaleConnected{}, reading(400, true)});
  EXPECT_EQ(model.fieldText(), "2.505") << "the scale no longer overwrites a typed weight";

  // "Yeniden tart" forgets the taken weight and follows the scale again.
  model.reweigh();
  // The last published reading is the stable 400 that was ignored during manual entry. reweigh()
  // looks at the current state, so it takes and locks this weight without waiting for a new frame.
  EXPECT_EQ(model.fieldText(), "400") << "the current reading is stable at once";
  scale->publish({ScaleConnected{}, reading(410, false)});
  EXPECT_EQ(model.fieldText(), "400") << "locked";
  model.reweigh();
  // The current reading of 410 is unstable, so it is shown in the field without being locked.
  // Adding stays off until the stable 420 replaces it.
  EXPECT_EQ(model.fieldText(), "410");
  EXPECT_FALSE(model.canAdd()) << "an unstable weight cannot be added";
  scale->publish({ScaleConnected{}, reading(420, true)});
  EXPECT_EQ(model.fieldText(), "420");
  EXPECT_TRUE(model.canAdd());
}

TEST_F(WeightPickerModelTest, ReweighWithoutAReadingSetsTheFieldToZero) {
  scale->publish({ScaleConnected{}, nullptr});
  ProductWeightPickerModel model(unitProduct("kg"), services());
  press(model, {"7"});
  EXPECT_EQ(model.captureStatusText(), "Elle girildi");
  // Typing by hand is a full alternative to the scale: adding is allowed although the connected
  // scale has not sent a single reading.
  EXPECT_TRUE(model.canAdd());
  model.reweigh();
  // After reweigh() the field holds "0" and not the empty text of a new dialog, and the typed 7 is
  // gone. Manual mode ends as well, so the button waits for a stable weight again.
  EXPECT_EQ(model.fieldText(), "0");
  EXPECT_EQ(model.captureStatusText(), "Stabil ağırlık bekleniyor");
  EXPECT_FALSE(model.canAdd());
}

TEST_F(WeightPickerModelTest, ADisconnectedScaleHidesTheSectionAndAllowsAdding) {
  ProductWeightPickerModel model(unitProduct("kg"), services());
  // Binding depends on the unit and on having a scale service, and showing the section depends on
  // the connection. A bound model can therefore have its section hidden, and then adding is not
  // held back.
  ASSERT_TRUE(model.scaleBound());
  EXPECT_FALSE(model.scaleSectionShown());
  EXPECT_TRUE(model.canAdd());
  EXPECT_FALSE(model.scaleBar()->shown());
  press(model, {"1", ".", "2", "5"});
  EXPECT_EQ(model.fieldText(), "1,25");
}

TEST_F(WeightPickerModelTest, SubmitClosesFirstThenAddsOrReplacesTheLine) {
  struct Case {
    const char* unit;
    QStringList keys;
    bool inBasket;
    QString call;
  };
  // Three things vary: the unit, the keys and whether a line exists. An existing line gets the
  // decimal update for kilograms and the whole-number update for pieces. A product without a line
  // is added by id, whatever its unit is.
  const std::vector<Case> cases{
      {"kg", {".", "5"}, false, "add p1 0.5"},
      {"kg", {"1", ".", "2", "5"}, true, "updateQuantityDecimal p1 1.25 L7"},
      {"gr", {".", "5"}, false, "add p1 1"},  // raised to the gram minimum
      {"adet", {"3"}, true, "updateQuantity p1 3 L7"},
      {"adet", {"1", "2"}, false, "add p1 12"},
  };
  for (const Case& c : cases) {
    // The basket is shared by all the rows, so the log and the lines of the previous row are
    // cleared before the next model is built.
    basket->calls.clear();
    basket->editableLines.clear();
    if (c.inBasket) basket->editableLines.insert(QStringLiteral("p1"), QStringLiteral("L7"));
    // There is no scale here, so the button state cannot hold back submit() and the result depends
    // on the keys and the basket alone.
    ProductWeightPickerModel model(unitProduct(c.unit), services(false));
    QStringList callsAtClose;
    // The handler runs during the signal and copies the log at that moment. Looking after submit()
    // returned could not show whether the close came before the basket call.
    QObject::connect(&model, &ProductWeightPickerModel::closeRequested,
                     [&](bool added) { callsAtClose = basket->calls;
                       EXPECT_TRUE(added); });
    QSignalSpy closed(&model, &ProductWeightPickerModel::closeRequested);
    press(model, c.keys);
    model.submit();
    ASSERT_EQ(closed.count(), 1) << c.call.toStdString();
    EXPECT_TRUE(callsAtClose.isEmpty()) << "the basket is asked after the dialog closed";
    // The basket call may come after submit() has returned, so the test waits for it with a time
    // limit instead of reading the log at once.
    ASSERT_TRUE(testing::waitUntil([&] { return !basket->calls.isEmpty(); }, 2s));
    EXPECT_EQ(basket->calls, QStringList{c.call});
    model.submit();
    EXPECT_EQ(closed.count(), 1) << "a closed dialog submits nothing";
  }
}

TEST_F(WeightPickerModelTest, AnInvalidQuantityShowsTheErrorAndSendsNothing) {
  ProductWeightPickerModel model(unitProduct("kg"), services(false));
  QSignalSpy closed(&model, &ProductWeightPickerModel::closeRequested);
  model.submit();  // no key pressed
  EXPECT_EQ(model.errorText(), "Boş olamaz");
  // After a digit and a backspace the raw text is "0" and not empty, so this reaches the same
  // message through the check for zero.
  press(model, {"5", "BACKSPACE"});
  model.submit();
  EXPECT_EQ(model.errorText(), "Boş olamaz");
  press(model, {".", "0", "0"});
  model.submit();
  EXPECT_EQ(model.errorText(), "Boş olamaz") << "0,00 is not above zero";
  EXPECT_EQ(closed.count(), 0);
  // A basket call can be deferred until after submit(), so pending events are run first. Without
  // this the empty log would prove little.
  testing::drainEvents();
  EXPECT_TRUE(basket->calls.isEmpty());

  // A stable weight clears the error.
  scale->publish({ScaleConnected{}, nullptr});
  // This model is bound to a connected scale that has no reading yet, so submit() runs while the
  // capture is still waiting and leaves the error that the next reading has to clear.
  ProductWeightPickerModel weighed(unitProduct("kg"), services());
  weighed.submit();
  EXPECT_EQ(weighed.errorText(), "Boş olamaz");
  scale->publish({ScaleConnected{}, reading(1.2, true, "kg")});
  // The field shows the weight as briefly as it can, "1,2", without padding it to three decimals
  // as the live bar does.
  EXPECT_EQ(weighed.fieldText(), "1,2");
  EXPECT_EQ(weighed.errorText(), "");

  // A product without an id stays open.
  ProductWeightPickerModel noId(unitProduct("kg", ""), services(false));
  noId.keyTapped(QStringLiteral("2"));
  noId.submit();
  // The quantity 2 is valid, so the error under the field stays empty: that text is about the
  // quantity and not about the product.
  EXPECT_EQ(noId.errorText(), "");
  QSignalSpy noIdClosed(&noId, &ProductWeightPickerModel::closeRequested);
  noId.submit();
  EXPECT_EQ(noIdClosed.count(), 0);
}

// A weight locked from a stable reading stays what is added when the scale
// then sends a frame the till refuses: the bar says why the live frame is
// refused without showing its number as a weight, the status stays locked
// and "Sepete Ekle" stays on.
TEST_F(WeightPickerModelTest, ARefusedFrameAfterTheLockLeavesTheLockedWeight) {
  scale->publish({ScaleConnected{}, nullptr});
  ProductWeightPickerModel model(unitProduct("kg"), services());
  scale->publish({ScaleConnected{}, reading(1.25, true, "kg")});
  ASSERT_EQ(model.captureStatusText(), "Stabil ağırlık kilitlendi");
  ASSERT_EQ(model.fieldText(), "1,25");
  // reading() returns a pointer to const, so the reading is copied into a new object that can be
  // changed before it is published.
  auto refused = std::make_shared<ScaleReading>(*reading(1, true, "e"));
  refused->raw = QStringLiteral("ST,GS,+1e308kg");
  refused->error = ScaleReadingError::unknownUnit;
  scale->publish({ScaleConnected{}, refused});
  // QML gets the bar as a plain QObject, so the cast also checks that this property really carries
  // the bar's model type.
  auto* bar = qobject_cast<ScaleLiveWeightBarModel*>(model.scaleBarObject());
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->mainText(), "Ağırlık okunamadı");
  EXPECT_EQ(bar->stateText(), "Ağırlık birimi tanınmadı");
  EXPECT_EQ(model.captureStatusText(), "Stabil ağırlık kilitlendi");
  EXPECT_EQ(model.fieldText(), "1,25");
  EXPECT_TRUE(model.canAdd());
}

TEST_F(WeightPickerModelTest, TeardownStopsFollowingTheScale) {
  scale->publish({ScaleConnected{}, nullptr});
  auto model = std::make_unique<ProductWeightPickerModel>(unitProduct("kg"), services());
  // The model is still alive after teardown(), so the empty field below shows that the
  // subscription has ended and not merely that the object is gone.
  model->teardown();
  scale->publish({ScaleConnected{}, reading(1, true, "kg")});
  EXPECT_EQ(model->fieldText(), "");
  model.reset();
  // Publishing again after the model was destroyed would call into freed memory if a subscription
  // to it were left behind.
  scale->publish({ScaleConnected{}, reading(2, true, "kg")});
  EXPECT_FALSE(scale->isClosed()) << "the scale is not the dialog's";
}

TEST_F(WeightPickerModelTest, TheProductArrivesFromQmlAsAJsonObject) {
  // The model is built without a product, as QML would create it, and gets its product afterwards
  // through setProductMap(). Titles, labels and price must follow from that later call.
  ProductWeightPickerModel model;
  model.setProductMap(QVariantMap{{"id", "p9"}, {"name", "Kıyma"}, {"unitName", "KG"}, {"salesPrice", 450.5}});
  EXPECT_EQ(model.productName(), "Kıyma");
  // The unit came in as "KG", so recognising a unit does not depend on upper or lower case.
  EXPECT_EQ(model.unitLabel(), "Kg");
  EXPECT_EQ(model.priceText(), "₺450,50");
}

// ---------------------------------------------------------------- the dialog on a page

// Shows the picker of the loaded window (its object "picker") for a product
// sold by weight, drawn.
void showPicker(QQmlApplicationEngine& engine, QQuickWindow*& window, QObject*& picker) {
  // A QML error leaves the engine without root objects, so a broken snippet stops here and not at
  // a null window later. The ASSERT macros need a void function, which is why the results go out
  // through reference parameters, and callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as
  // well.
  ASSERT_FALSE(engine.rootObjects().isEmpty());
  window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  // The window has to be exposed before it draws frames, and the tests that follow click on
  // laid-out items.
  ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window, 5000));
  picker = window->findChild<QObject*>(QStringLiteral("picker"));
  ASSERT_TRUE(picker);
  const QVariantMap record{{"id", "p5"}, {"name", "Kuzu Pirzola"}, {"unitName", "kg"}};
  // Untyped parameters of a QML function arrive as QVariant, so the map is wrapped once more to
  // match the signature; otherwise the call would not find the method.
  QMetaObject::invokeMethod(picker, "show", Q_ARG(QVariant, QVariant(record)));
  testing::drainEvents();
  ASSERT_TRUE(testing::waitForFrame(window));
}

// A click in the middle of the item, and its effects.
void tapItem(QQuickItem* item) {
  // A failed ASSERT leaves just this helper, so the test goes on after a missing item, but the
  // click on a null pointer is avoided.
  ASSERT_TRUE(item);
  testing::clickOn(item);
  testing::drainEvents();
}

TEST(WeightPickerDialog, OpensForAProductTakesKeysAndClosesOnAdd) {
  QQmlApplicationEngine engine;
  // The types must be registered before loadData(), because the snippet's imports are resolved
  // while it loads.
  registerKitQmlTypes(engine);
  registerFeatureQmlTypes(engine);
  engine.loadData(QByteArrayLiteral(
                      "import QtQuick\nimport QtQuick.Window\nimport Oklavo.Kit\nimport Oklavo.Feature.Sales\n"
                      "Window { width: 390; height: 760; visible: true\n"
                      "  property var result: 'none'\n"
                      "  Item { anchors.fill: parent\n"
                      "    ProductWeightPickerDialog { objectName: 'picker'\n"
                      "      onClosed: (added) => result = added === undefined ? 'nothing' : added } } }\n"),
                  QUrl(QStringLiteral("qrc:/test/Picker.qml")));
  QQuickWindow* window = nullptr;
  QObject* picker = nullptr;
  ASSERT_NO_FATAL_FAILURE(showPicker(engine, window, picker));
  // The lookup runs afresh at each use instead of keeping pointers, so items that are rebuilt
  // between clicks are still found.
  auto find = [&](const char* name) { return testing::firstNamedItem(window->contentItem(), name); };
  // Key names carry the row and the column counted from zero: 3_0 is the first key of the fourth
  // row, the comma, and 1_1 is the middle key of the second row, the "5".
  for (const char* name : {"weightPickerAddButton", "weightPickerError", "weightPickerField", "numpadKey_3_0"})
    ASSERT_TRUE(find(name)) << name;
  EXPECT_TRUE(picker->property("opened").toBool());
  // The barrier does not close it.
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  testing::drainEvents();
  EXPECT_TRUE(picker->property("opened").toBool());

  tapItem(find("weightPickerAddButton"));
  EXPECT_EQ(find("weightPickerError")->property("text").toString(), "Boş olamaz");
  tapItem(find("numpadKey_3_0"));  // ","
  tapItem(find("numpadKey_1_1"));  // "5"
  // The comma was pressed first, so the leading zero stays and the field reads "0,5", just as the
  // raw rules give "0.5" for the same keys.
  EXPECT_EQ(find("weightPickerField")->property("text").toString(), "0,5");
  EXPECT_EQ(find("weightPickerError")->property("text").toString(), "Boş olamaz") << "shown until the next submit";
  tapItem(find("weightPickerAddButton"));
  EXPECT_FALSE(picker->property("opened").toBool());
  EXPECT_EQ(window->property("result").toBool(), true);
  // The value alone is not enough: the starting text 'none' would also convert to true, as would
  // 'nothing'. The type check shows that the dialog passed a real boolean.
  EXPECT_EQ(window->property("result").typeId(), QMetaType::Bool);
}

// ---------------------------------------------------------------- drawn

// The QML warnings of a binding loop, while it lives.
class BindingLoopWarnings {
 public:
  // The handler is global to the process, so it is swapped in here and put back by the destructor.
  // Keep to one object at a time: a second one would store this class's own handler as the
  // previous one, and forwarding would then call itself without end.
  BindingLoopWarnings() { previous_ = qInstallMessageHandler(&BindingLoopWarnings::handle); }
  ~BindingLoopWarnings() { qInstallMessageHandler(previous_); }
  // A copy would restore the previous handler a second time when it is destroyed, possibly while
  // the original still needs its own.
  BindingLoopWarnings(const BindingLoopWarnings&) = delete;
  BindingLoopWarnings& operator=(const BindingLoopWarnings&) = delete;
  // The list outlives the object, so the lines can still be read after it is gone. It also keeps
  // old lines, so a test has to clear it first.
  static QStringList& lines() {
    static QStringList seen;
    return seen;
  }

 private:
  // Qt takes a plain function pointer as its message handler, which is why this function and the
  // state it uses are static.
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("Binding loop"))) lines().append(message);
    // Messages are passed on whether they matched or not, so the normal log output is unchanged
    // while the collecting runs.
    if (previous_) previous_(type, context, message);
  }
  static inline QtMessageHandler previous_ = nullptr;
};

TEST_F(WeightPickerModelTest, TheDialogDrawsWholeAtPhoneAndTabletWidths) {
  scale->publish({ScaleConnected{}, reading(1.25, true, "kg")});
  BindingLoopWarnings::lines().clear();
  const BindingLoopWarnings bindingLoops;
  // The two sizes are crossed with a weighed and a piece product, so four pictures are drawn,
  // covering the card with and without a scale.
  for (const auto& [size, suffix] : {std::pair{QSize(390, 760), QStringLiteral("phone")},
                                     std::pair{QSize(1024, 700), QStringLiteral("tablet")}}) {
    for (const bool weighed : {true, false}) {
      Product p = unitProduct(weighed ? "kg" : "adet");
      // The long name puts pressure on the layout. It is not among the texts checked for cutting
      // below, so the name itself may be shortened as long as the labels around it stay whole.
      p.name = QStringLiteral("Taze Kaşar Peyniri Dilimli Ağırlıklı Özel Üretim");
      // The engine gets a bare pointer to this model and does not own it, so the model has to live
      // until renderQml() has returned.
      ProductWeightPickerModel model(p, services(weighed));
      if (!weighed) model.keyTapped(QStringLiteral("7"));
      testing::ScreenshotOptions options;
      options.size = size;
      options.prepareEngine = [&](QQmlEngine& engine) {
        registerKitQmlTypes(engine);
        registerFeatureQmlTypes(engine);
        // The snippet reads pickerModel while it loads, so the property has to be set on the
        // context beforehand.
        engine.rootContext()->setContextProperty(QStringLiteral("pickerModel"), &model);
      };
      QStringList truncated;
      options.ready = [&](QQuickItem* root) {
        auto* add = root->findChild<QQuickItem*>(QStringLiteral("weightPickerAddLabel"));
        // A label without a width has not been laid out yet, and its truncated flag would mean
        // nothing, so the picture is not ready.
        if (!add || add->width() <= 0) return false;
        // This check can run more than once before the picture is taken. Clearing the list keeps
        // names from an earlier, unfinished layout out of the result.
        truncated.clear();
        for (const char* name : {"weightPickerAddLabel", "weightPickerQuantityTitle", "scale_capture_status",
                                 "weightPickerUnit", "weightPickerPrice"}) {
          auto* item = root->findChild<QQuickItem*>(QString::fromLatin1(name));
          // The piece card has no scale, so an item that is missing or hidden is skipped and does
          // not count as a failure.
          if (item && item->isVisible() && item->property("truncated").toBool()) truncated << name;
        }
        return true;
      };
      const QByteArray qml = QByteArrayLiteral(
          "import QtQuick\nimport Oklavo.Kit\nimport Oklavo.Feature.Sales\nItem {\n"
          "  Rectangle { anchors.fill: parent; color: \"#8A000000\" }\n"
          "  WeightPickerCard {\n"
          "    anchors.centerIn: parent\n"
          "    model: pickerModel\n"
          "    tablet: AppResponsive.isTablet\n"
          "    availableWidth: parent.width - 32; availableHeight: parent.height - 32\n"
          "    screenWidth: parent.width; screenHeight: parent.height\n"
          "  }\n}\n");
      // The name joins the kind and the width, for example weight_picker_scale_phone, so the four
      // pictures do not overwrite each other.
      const QString name = QStringLiteral("weight_picker_%1_%2").arg(weighed ? "scale" : "piece", suffix);
      const auto shot = testing::renderQml(qml, name, options);
      ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
      EXPECT_TRUE(truncated.isEmpty()) << name.toStdString() << ": " << truncated.join(',').toStdString();
    }
  }
  // Checked once after all four drawings, since a binding loop can appear at one size or for one
  // product kind alone.
  EXPECT_TRUE(BindingLoopWarnings::lines().isEmpty()) << BindingLoopWarnings::lines().join('\n').toStdString();
}


// ---------------------------------------------------------------- real clicks over a product grid

// The dialog lies over tiles that take taps with a TapHandler, as the sales
// grid's product cards do: a click on a key types and never reaches a tile.
TEST(WeightPickerDialog, ClicksOnTheKeysTypeAndNeverReachTheTileBeneath) {
  for (const QSize size : {QSize(1280, 800), QSize(390, 760)}) {
    QQmlApplicationEngine engine;
    registerKitQmlTypes(engine);
    registerFeatureQmlTypes(engine);
    // Both kinds of input are placed on the tiles, each with its own counter, because a TapHandler
    // and a MouseArea receive presses in different ways and blocking one does not prove the other
    // is blocked. The 200 tiles more than fill either window, so there are tiles beneath the card
    // and the barrier.
    engine.loadData(QStringLiteral(
                        "import QtQuick\nimport QtQuick.Window\nimport Oklavo.Kit\nimport Oklavo.Feature.Sales\n"
                        "Window { width: %1; height: %2; visible: true\n"
                        "  property int tileTaps: 0\n"
                        "  property int areaTaps: 0\n"
                        "  Item { anchors.fill: parent\n"
                        "    GridView { anchors.fill: parent; cellWidth: 120; cellHeight: 120; model: 200\n"
                        "      delegate: Rectangle { width: 110; height: 110; color: 'lightgray'\n"
                        "        required property int index\n"
                        "        TapHandler { onTapped: tileTaps++ }\n"
                        "        MouseArea { anchors.fill: parent; anchors.margins: 30; onClicked: areaTaps++ } } }\n"
                        "    ProductWeightPickerDialog { objectName: 'picker' } } }\n")
                        .arg(size.width())
                        .arg(size.height())
                        .toUtf8(),
                    QUrl(QStringLiteral("qrc:/test/PickerOverGrid.qml")));
    QQuickWindow* window = nullptr;
    QObject* picker = nullptr;
    ASSERT_NO_FATAL_FAILURE(showPicker(engine, window, picker));
    auto find = [&](const char* name) { return testing::firstNamedItem(window->contentItem(), name); };
    tapItem(find("numpadKey_0_1"));  // "2"
    tapItem(find("numpadKey_3_0"));  // ","
    tapItem(find("numpadKey_1_1"));  // "5"
    EXPECT_EQ(find("weightPickerField")->property("text").toString(), "2,5") << size.width();
    // The barrier and the card's own empty space take the click too.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The title is part of the card but no key, so this covers a click that nothing on the card
    // acts on.
    tapItem(find("weightPickerQuantityTitle"));
    EXPECT_EQ(window->property("tileTaps").toInt(), 0) << size.width();
    EXPECT_EQ(window->property("areaTaps").toInt(), 0) << size.width();
    // The clicks beside the keys must also leave the dialog open, so a tap that just misses a key
    // does not lose the typed quantity.
    EXPECT_TRUE(picker->property("opened").toBool());
  }
}

}  // namespace
}  // namespace oklavo
