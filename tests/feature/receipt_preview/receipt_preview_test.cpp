// The receipt preview: the paper the view model lays out from a payload, the
// viewport's scale, the black-and-white logo, the presenter's attempts, and
// the page itself in a window, shown and answered as the printer service
// would have it, with pictures at both paper widths.

#include <gtest/gtest.h>

#include <algorithm>

#include <QBuffer>
#include <QFontInfo>
#include <QLocale>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <nlohmann/json.hpp>

#include "app/composition/feature_modules.h"
#include "app/composition/receipt_printing_registration.h"
#include "kit/widgets/qml_registration.h"
#include "kit/theme/brand_fonts.h"
#include "core/config/diagnostic_switches.h"
#include "core/config/locator.h"
#include "core/printer/receipt_payload_wire.h"
#include "core/utils/method_channel.h"
#include "core/printer/sunmi_receipt_printer.h"
#include "feature/receipt_preview/public/receipt_preview.h"
#include "feature/receipt_preview/view/receipt_paper_pictures.h"
#include "feature/receipt_preview/view/receipt_preview_view_model.h"
#include "tests/core/printer/receipt_fixtures.h"
#include "tests/support/shown_texts.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"
#include "tests/support/screenshot.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;
using testing::pngOf;

// A business logo: a dark disc and a light-grey band on a transparent ground.
QByteArray businessLogo() {
  // The width of 240 matters: the paper test below expects the logo to take 240 of the 576 dots.
  QImage image(240, 80, QImage::Format_ARGB32);
  // A QImage made from a size holds undefined pixels until it is filled.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setBrush(QColor(20, 20, 60));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect(8, 8, 64, 64));
  painter.setBrush(QColor(230, 230, 230));
  painter.drawRect(QRect(90, 30, 140, 20));
  painter.setBrush(QColor(40, 40, 40));
  painter.drawRect(QRect(90, 56, 100, 10));
  return pngOf(image);
}

// Gives the fixed receipt as the JSON text that setPayload() takes and that the presenter hands to
// the page. An explicit std::nullopt for the header leaves out the logo.
QString wirePayload(SunmiPaperWidth width, std::optional<QByteArray> header = businessLogo()) {
  const Json payload = SunmiReceiptPrinter::buildPayload(testing::fixedReceipt(), header, width, std::nullopt,
                                                         QStringLiteral("oklavo.app"));
  return QString::fromStdString(receipt_payload_wire::toWire(payload).dump());
}

// A payload of hand-picked entries, for tests that need one or two lines and not a whole receipt.
// The three line widths must match the paper, as they are the measure for the lines.
QString itemsPayload(const Json& items, SunmiPaperWidth width = SunmiPaperWidth::mm58()) {
  return QString::fromStdString(Json{{"items", items},
                                     {"lineWidth", width.lineWidth()},
                                     {"largeLineWidth", width.largeLineWidth()},
                                     {"smallLineWidth", width.smallLineWidth()}}
                                    .dump());
}

// Keeps the order of the paper, so front() is what is printed first.
QStringList kindsOf(const ReceiptPreviewViewModel& model) {
  QStringList kinds;
  for (const QVariant& entry : model.entries()) kinds << entry.toMap().value(QStringLiteral("kind")).toString();
  return kinds;
}

TEST(ReceiptPreviewPaper, DashRowsAreALineOfNothingButDashesInTheNormalFont) {
  // One entry serves the whole table. Just its text and box change from case to case, the font
  // stays normal.
  ReceiptEntry entry;
  struct Case {
    QString text;
    SunmiPaperWidth width;
    bool boxed;
    bool dashRow;
  };
  // The paper's line width is the limit: 32 characters at 58 mm, 48 at 80 mm. So 40 dashes make a
  // dash row on the narrow paper, while 32 do not on the wide one. A box or a single other
  // character rules it out as well.
  const Case cases[] = {
      {QString(32, QLatin1Char('-')), SunmiPaperWidth::mm58(), false, true},
      {QString(31, QLatin1Char('-')), SunmiPaperWidth::mm58(), false, false},
      {QString(32, QLatin1Char('-')), SunmiPaperWidth::mm58(), true, false},
      {QString(40, QLatin1Char('-')), SunmiPaperWidth::mm58(), false, true},
      {QString(32, QLatin1Char('-')), SunmiPaperWidth::mm80(), false, false},
      {QString(48, QLatin1Char('-')), SunmiPaperWidth::mm80(), false, true},
      {QString(31, QLatin1Char('-')) + QLatin1Char('='), SunmiPaperWidth::mm58(), false, false},
  };
  for (const Case& c : cases) {
    entry.text = c.text;
    entry.boxed = c.boxed;
    EXPECT_EQ(ReceiptPreviewViewModel::isDashRow(entry, c.width), c.dashRow)
        << c.text.size() << " on " << c.width.millimetres();
  }
  // Starts afresh, so that the large font is the one reason for the refusal below.
  entry = {};
  entry.text = QString(32, QLatin1Char('-'));
  entry.large = true;
  EXPECT_FALSE(ReceiptPreviewViewModel::isDashRow(entry, SunmiPaperWidth::mm58()));

  // The drawn entries: 32 dashes become a dash row of 32, 31 stay a text line.
  ReceiptPreviewViewModel model;
  model.setPayload(itemsPayload(Json::array({Json{{"type", "text"}, {"text", std::string(32, '-')}},
                                             Json{{"type", "text"}, {"text", std::string(31, '-')}}})));
  ASSERT_EQ(kindsOf(model), (QStringList{QStringLiteral("dashRow"), QStringLiteral("line")}));
  // The row carries its number of dashes, so the drawing can reproduce its length without the
  // text.
  EXPECT_EQ(model.entries().front().toMap().value(QStringLiteral("count")).toInt(), 32);
}

// A full line must come out equally wide in each font, or the columns would leave the paper. Font
// size times characters per line is therefore constant: for 58 mm paper with 32 characters it is
// 14 × 32 = 448 for all three fonts.
TEST(ReceiptPreviewPaper, TheLargeAndSmallFontsKeepThePaperWidth) {
  for (const SunmiPaperWidth width : {SunmiPaperWidth::mm58(), SunmiPaperWidth::mm80()}) {
    ReceiptEntry normal, large, small;
    large.large = true;
    small.small = true;
    const double n = ReceiptPreviewViewModel::fontPixels(normal, width);
    EXPECT_DOUBLE_EQ(n, 14);
    EXPECT_DOUBLE_EQ(ReceiptPreviewViewModel::fontPixels(large, width) * width.largeLineWidth(), n * width.lineWidth());
    EXPECT_DOUBLE_EQ(ReceiptPreviewViewModel::fontPixels(small, width) * width.smallLineWidth(), n * width.lineWidth());
  }
}

TEST(ReceiptPreviewViewport, NeverEnlargedShrunkForTheHeightAtMostToSixTenthsThenScrolls) {
  struct Case {
    const char* what;
    double aw, ah, w, h;
    double scale;
    bool scrolls;
  };
  // The expected values take 32 pixels off the window in each direction. "A bit too tall" gives
  // (632 − 32) / 800 = 0.75. "Very tall" would need 768 / 3000 = 0.256, but the height shrinks the
  // paper no further than 0.6. The width may go lower: (200 − 32) / 300 = 0.56.
  const Case cases[] = {
      {"fits", 1280, 800, 300, 600, 1.0, false},
      {"wide window, short paper", 3000, 3000, 300, 600, 1.0, false},
      {"a bit too tall", 1280, 632, 300, 800, 0.75, false},
      {"very tall", 1280, 800, 300, 3000, 0.6, true},
      {"narrow window", 200, 5000, 300, 600, 168.0 / 300, false},
      {"narrow and tall", 200, 800, 300, 3000, 168.0 / 300, true},
  };
  for (const Case& c : cases) {
    const double s = ReceiptPreviewViewModel::scaleFor(c.aw, c.ah, c.w, c.h);
    EXPECT_NEAR(s, c.scale, 1e-9) << c.what;
    // Uses the computed scale, as the page does. At 0.75 the 800 pixels become exactly the 600
    // available, so nothing scrolls. At 0.6 the 3000 become 1800 against 768, which does.
    EXPECT_EQ(ReceiptPreviewViewModel::scrollsFor(c.ah, c.h, s), c.scrolls) << c.what;
  }
}

// Pixels are laid over white before they are judged, so transparency counts as paper. The cases
// place the limit between 127, which turns black, and 210, which turns white.
TEST(ReceiptPreviewLogo, TurnedBlackAndWhiteOnWhite) {
  QImage image(4, 1, QImage::Format_ARGB32);
  image.setPixelColor(0, 0, QColor(0, 0, 0, 0));          // transparent: white
  image.setPixelColor(1, 0, QColor(30, 30, 30, 255));      // dark: black
  image.setPixelColor(2, 0, QColor(210, 210, 210, 255));  // light grey: white
  image.setPixelColor(3, 0, QColor(0, 0, 0, 128));        // half-transparent black: 127 → black
  const std::optional<QImage> binary = ReceiptPreviewViewModel::binarize(pngOf(image));
  ASSERT_TRUE(binary);
  ASSERT_EQ(binary->size(), image.size());
  // The result is fully opaque, even where the source was transparent.
  const QRgb expected[] = {qRgba(255, 255, 255, 255), qRgba(0, 0, 0, 255), qRgba(255, 255, 255, 255),
                           qRgba(0, 0, 0, 255)};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(binary->pixel(x, 0), expected[x]) << x;

  // Bytes that cannot be decoded give no image at all, not a blank one. The layout needs that
  // difference to fall back to the placeholder line.
  EXPECT_FALSE(ReceiptPreviewViewModel::binarize(QByteArray("not an image")));
  EXPECT_FALSE(ReceiptPreviewViewModel::binarize(QByteArray()));
}

TEST(ReceiptPreviewPaper, TheFixedReceiptKeepsEveryPartAndItsPlaceholders) {
  ReceiptPreviewViewModel model;
  model.setPaperMillimetres(80);
  model.setPayload(wirePayload(SunmiPaperWidth::mm80()));
  ASSERT_FALSE(model.unreadable());
  const QStringList kinds = kindsOf(model);
  // The logo comes first, which the lookup of front() further down relies on.
  EXPECT_EQ(kinds.front(), QStringLiteral("logo"));
  for (const char* kind : {"line", "boxed", "dashRow", "rule", "space", "qr"}) {
    EXPECT_TRUE(kinds.contains(QLatin1String(kind))) << kind;
  }
  // Each rendered entry has one drawn entry, so no part of the receipt is dropped on the way to
  // the screen.
  EXPECT_EQ(model.entries().size(), qsizetype(model.rendered().entries.size()));
  // The logo is drawn at its printed share of the paper: 240 of 576 dots.
  const QVariantMap logo = model.entries().front().toMap();
  // The printer's 576 dots are 48 characters of 12 dots. The logo thus takes 240 / 576, about 42
  // percent of the paper, whatever the paper's width in pixels.
  EXPECT_NEAR(logo.value(QStringLiteral("width")).toDouble(), model.paperWidth() * 240 / 576, 1e-6);
  EXPECT_NEAR(model.dotScale(), model.paperWidth() / (48 * 12.0), 1e-9);

  // A logo that is not an image and a link no QR code holds read as their
  // placeholder lines.
  model.setPayload(itemsPayload(
      Json::array({Json{{"type", "image"}, {"png", Json::binary({1, 2, 3})}},
                   Json{{"type", "qr"}, {"data", std::string(3000, 'x')}, {"moduleSize", 2}, {"level", 1}}}),
      SunmiPaperWidth::mm80()));
  // Three bytes are no picture, and 3000 characters exceed the 2953 bytes that the largest QR code
  // can hold. Both entries stay on the paper as text lines, so the gap is visible.
  ASSERT_EQ(kindsOf(model), (QStringList{QStringLiteral("line"), QStringLiteral("line")}));
  // Trimmed, because the placeholder may be padded with spaces to its place on the line.
  EXPECT_EQ(model.entries()[0].toMap().value(QStringLiteral("text")).toString().trimmed(), QStringLiteral("[LOGO]"));
  EXPECT_EQ(model.entries()[1].toMap().value(QStringLiteral("text")).toString().trimmed(), QStringLiteral("[QR]"));
}

TEST(ReceiptPreviewPaper, TheWidestLineSetsThePaperAndBrokenPayloadsShowNothing) {
  ReceiptPreviewViewModel model;
  model.setPayload(itemsPayload(Json::array({Json{{"type", "text"}, {"text", "KISA"}}})));
  const double normal = model.paperWidth();
  EXPECT_GT(normal, 0);
  model.setPayload(itemsPayload(Json::array({Json{{"type", "text"}, {"text", std::string(60, 'M')}}})));
  // 60 characters against a normal line of 32 is a factor of 1.875. Asking for 1.5 leaves room for
  // a part of the paper that does not grow with the text.
  EXPECT_GT(model.paperWidth(), normal * 1.5);

  // Two texts that are not complete JSON, and one that is valid JSON but has a text entry without
  // its text.
  for (const QString& broken : {QStringLiteral("{"), QStringLiteral("[1,2"),
                                itemsPayload(Json::array({Json{{"type", "text"}}}))}) {
    model.setPayload(broken);
    EXPECT_TRUE(model.unreadable()) << broken.toStdString();
    // The model held a readable receipt before the first broken payload, so the empty list also
    // proves that the old one does not stay on the screen.
    EXPECT_TRUE(model.entries().isEmpty());
  }
}

// The model decides without a payload too, so the cashier can always get past the page. The two
// words are the ones the presenter understands as answers.
TEST(ReceiptPreviewPaper, TheButtonsDecide) {
  ReceiptPreviewViewModel model;
  QSignalSpy decided(&model, &ReceiptPreviewViewModel::decided);
  model.printReceipt();
  model.skip();
  ASSERT_EQ(decided.size(), 2);
  EXPECT_EQ(decided[0][0].toString(), QStringLiteral("print"));
  EXPECT_EQ(decided[1][0].toString(), QStringLiteral("skip"));
}

// ------------------------------------------------------------------ presenter

TEST(ReceiptPreviewPresenter, WithoutARouterOrAWindowThereIsNoDecisionAtOnce) {
  // Covers both halves: no router at all, and a router that has no window to show the page in.
  for (const bool router : {false, true}) {
    int opened = 0;
    receipt_preview::PresenterDeps deps;
    deps.hasRouter = [router] { return router; };
    deps.hasNavigator = [] { return false; };
    deps.open = [&](QVariantMap) -> QCoro::Task<QVariant> {
      ++opened;
      // Answers "print" on purpose: had the page been opened, the result would be a decision and
      // not std::nullopt.
      co_return QStringLiteral("print");
    };
    EXPECT_EQ(awaitTask(receipt_preview::present(Json::object(), SunmiPaperWidth::mm58(), deps)), std::nullopt);
    EXPECT_EQ(opened, 0);
  }
}

TEST(ReceiptPreviewPresenter, ThreeShowingsWithoutADecisionThenNone) {
  testing::ManualClock clock;
  struct Case {
    std::vector<QVariant> answers;
    std::optional<ReceiptPreviewDecision> decision;
    int shown;
  };
  // An invalid answer or an unknown word counts as no decision and leads to another showing. The
  // last case therefore needs all three: unknown, nothing, then "print". After three without a
  // decision the presenter gives up.
  const Case cases[] = {
      {{QStringLiteral("print")}, ReceiptPreviewDecision::print, 1},
      {{QVariant(), QStringLiteral("skip")}, ReceiptPreviewDecision::skip, 2},
      {{QVariant(), QVariant(), QVariant()}, std::nullopt, 3},
      {{QStringLiteral("something else"), QVariant(), QStringLiteral("print")}, ReceiptPreviewDecision::print, 3},
  };
  for (const Case& c : cases) {
    int shown = 0;
    QVariantMap seen;
    receipt_preview::PresenterDeps deps;
    deps.hasRouter = [] { return true; };
    deps.hasNavigator = [] { return true; };
    deps.timers = &clock;
    deps.open = [&](QVariantMap properties) -> QCoro::Task<QVariant> {
      seen = properties;
      // The counter also picks the answer, so a case must list at least as many answers as it
      // expects showings.
      co_return c.answers[size_t(shown++)];
    };
    // Without a logo the payload holds no picture bytes, so plainly parsing the text gives the
    // same value that fromWire() returns in the comparison below.
    const Json payload = Json::parse(wirePayload(SunmiPaperWidth::mm80(), std::nullopt).toStdString());
    // The outer optional tells whether the presenter has finished, the inner one what was decided.
    // A single optional could not tell "still running" from "no decision".
    std::optional<std::optional<ReceiptPreviewDecision>> answer;
    auto run = [&]() -> QCoro::Task<void> {
      answer = co_await receipt_preview::present(payload, SunmiPaperWidth::mm80(), deps);
    };
    auto task = run();
    // Each showing without a decision waits 600 ms before the next.
    ASSERT_TRUE(waitUntil([&] {
      // Moves the clock just when a pause is waiting. An advance before the timer is set would be
      // lost, and the presenter would go on waiting.
      if (!answer && clock.pendingTimers() > 0) clock.advance(receipt_preview::kRetryPauseMs);
      return answer.has_value();
    }, 5s));
    EXPECT_EQ(*answer, c.decision);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(seen.value(QStringLiteral("paperMillimetres")).toInt(), 80);
    // The page gets the payload as text, and reading that text back must give exactly what the
    // presenter was handed.
    EXPECT_EQ(receipt_payload_wire::fromWire(Json::parse(seen.value(QStringLiteral("payload")).toString().toStdString())),
              payload);
  }
}

// The registry's printer with the preview switch on: without a router the
// preview gives no decision, and the receipt is not printed (nor later).
TEST(ReceiptPreviewPresenter, TheRegistrysPrinterSkipsPrintingWithoutARouter) {
  std::vector<QString> calls;
  // Stands in for the printer device and notes each method called. It reports 58 mm paper and
  // answers true to the rest, so a receipt that is not printed was held back by the preview and
  // not by the device.
  MethodChannelRegistry::instance().setHandler(QString::fromLatin1(SunmiReceiptPrinter::kChannel),
                                               [&](const MethodCall& call) -> QCoro::Task<QVariant> {
                                                 calls.push_back(call.method);
                                                 if (call.method == QLatin1String("paperWidth")) co_return 58;
                                                 co_return true;
                                               });
  Locator& registry = Locator::instance();
  receipt_printing_registration::registerServices(registry);
  DiagnosticSwitches::setReceiptPreview(true);
  auto printer = registry.get<SunmiReceiptPrinter>();
  EXPECT_FALSE(awaitTask(printer->printIfAvailable(testing::fixedReceipt(), QStringLiteral("77"))));
  // The device said yes, yet without a decision from the preview nothing may be sent to it.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("printReceipt")), 0);
  EXPECT_FALSE(awaitTask(printer->printIfAvailable(testing::fixedReceipt(), QStringLiteral("77"))));
  // Still 1 after two calls: the second attempt for "77" does not ask the device again.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("isAvailable")), 1);

  // The same printer object obeys the changed switch, so the switch is read when printing and not
  // when the printer is made.
  DiagnosticSwitches::setReceiptPreview(false);
  // A new number, since "77" has already had its turn.
  EXPECT_TRUE(awaitTask(printer->printIfAvailable(testing::fixedReceipt(), QStringLiteral("78"))));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("printReceipt")), 1);
  // The locator and the channel registry are shared by the whole process, so later tests would
  // meet these entries. The handler also refers to the local list of calls, which ends with this
  // test.
  awaitTask(registry.clear());
  MethodChannelRegistry::instance().removeHandler(QString::fromLatin1(SunmiReceiptPrinter::kChannel));
}

// ------------------------------------------------------------------ the page

QObject* findPreviewObject(QObject* root, const QString& name) {
  // Searches depth first and returns the first match, the root included.
  if (root->objectName() == name) return root;
  if (auto* item = qobject_cast<QQuickItem*>(root)) {
    // Visual children are searched as well as QObject children, because the two trees differ in Qt
    // Quick: an item can be shown inside one object and owned by another.
    for (QQuickItem* child : item->childItems())
      if (QObject* found = findPreviewObject(child, name)) return found;
  }
  for (QObject* child : root->children())
    if (QObject* found = findPreviewObject(child, name)) return found;
  return nullptr;
}

// Runs the real page from the presenter to the answer: a window from QML, present() started, a
// wait for the opened page, checks of its parts, optional pictures, then a press that must end the
// presenter's wait.
class ReceiptPreviewPage : public ::testing::Test {
 protected:

  // Shows the page through the presenter in a window of `size` and answers
  // with the button `button` (or the back key when empty).
  std::optional<ReceiptPreviewDecision> presentAndPress(SunmiPaperWidth width, QSize size, const QString& button,
                                                       const QString& shot = {}) {
    // The window comes from QML, as the till's own does: the page is made
    // with its engine.
    QQmlEngine engine;
    registerKitQmlTypes(engine);
    registerFeatureQmlTypes(engine);
    QQmlComponent root(&engine);
    root.setData(QStringLiteral("import QtQuick\nWindow { width: %1; height: %2; visible: true; color: \"white\" }")
                     .arg(size.width())
                     .arg(size.height())
                     .toUtf8(),
                 QUrl(QStringLiteral("qrc:/preview_window.qml")));
    std::unique_ptr<QObject> created(root.create());
    auto* windowPointer = qobject_cast<QQuickWindow*>(created.get());
    EXPECT_TRUE(windowPointer) << root.errorString().toStdString();
    // The ASSERT macros need a function without a return value, so here an EXPECT is followed by
    // an early return.
    if (!windowPointer) return std::nullopt;
    QQuickWindow& window = *windowPointer;
    // Qt Quick gives active focus to items of the active window, which matters to the Escape press
    // at the end.
    window.requestActivate();

    receipt_preview::PresenterDeps deps;
    // The other hooks keep their defaults, so the page is opened the way the application does it,
    // and in this window.
    deps.hasRouter = [] { return true; };
    std::optional<std::optional<ReceiptPreviewDecision>> answer;
    // Back from the wire form to the payload itself, since present() expects the payload and
    // writes the text for the page on its own.
    const Json payload = receipt_payload_wire::fromWire(Json::parse(wirePayload(width).toStdString()));
    auto run = [&]() -> QCoro::Task<void> { answer = co_await receipt_preview::present(payload, width, deps); };
    auto task = run();

    QObject* page = nullptr;
    QQuickItem* paper = nullptr;
    // The page counts as ready when it is open and its paper has a scale above zero. Positions
    // read earlier could be those of an unfinished layout, and the click would miss the button.
    EXPECT_TRUE(waitUntil([&] {
      page = findPreviewObject(window.contentItem(), QStringLiteral("receiptPreviewPage"));
      paper = page ? qobject_cast<QQuickItem*>(findPreviewObject(page, QStringLiteral("receipt_preview_content"))) : nullptr;
      return page && page->property("opened").toBool() && paper && paper->scale() > 0;
    }, 5s));
    if (!page) return std::nullopt;
    auto* model = page->property("viewModel").value<ReceiptPreviewViewModel*>();
    EXPECT_TRUE(model);
    if (model) {
      EXPECT_FALSE(model->unreadable());
      EXPECT_EQ(model->paperMillimetres(), width.millimetres());
    }
    auto* qr = qobject_cast<ReceiptQrPicture*>(findPreviewObject(page, QStringLiteral("receipt_preview_qr")));
    // A QR picture with no modules has encoded nothing and would leave an empty square.
    EXPECT_TRUE(qr && qr->modules() > 0);
    QObject* logo = findPreviewObject(page, QStringLiteral("receiptPreviewLogo"));
    EXPECT_TRUE(logo && logo->property("hasImage").toBool());
    // This receipt is taller than the window: shrunk to 0.6 at most and scrolling.
    QObject* viewport = findPreviewObject(page, QStringLiteral("receiptPreviewViewport"));
    EXPECT_TRUE(viewport && viewport->property("scrolls").toBool());
    if (paper) {
      // The lower bound is 0.6, or less when the width demands it. A 400 pixel window leaves 368,
      // so the width decides for paper wider than 368 / 0.6, about 613 pixels. The tiny allowance
      // is for rounding.
      EXPECT_GE(paper->scale(), std::min(0.6, (size.width() - 32) / paper->width()) - 1e-9);
    }
    if (!shot.isEmpty()) {
      // Waits for a drawn frame, so the picture shows the page as it was just checked.
      testing::waitForFrame(&window);
      const QImage image = window.grabWindow();
      EXPECT_FALSE(image.isNull());
      image.save(testing::screenshotDir() + QLatin1Char('/') + shot + QStringLiteral(".png"));
      // And the foot of the receipt, scrolled to the end.
      QObject* scroll = findPreviewObject(page, QStringLiteral("receiptPreviewScroll"));
      EXPECT_TRUE(scroll);
      if (scroll) {
        // The furthest scroll position is the content's height less the visible height.
        scroll->setProperty("contentY", scroll->property("contentHeight").toDouble() - scroll->property("height").toDouble());
        // The new position must be drawn before the second picture is taken.
        testing::waitForFrame(&window);
        window.grabWindow().save(testing::screenshotDir() + QLatin1Char('/') + shot + QStringLiteral("_end.png"));
      }
    }
    if (button.isEmpty()) {
      QTest::keyClick(&window, Qt::Key_Escape);
    } else {
      auto* target = qobject_cast<QQuickItem*>(findPreviewObject(page, button));
      EXPECT_TRUE(target);
      if (!target) return std::nullopt;
      // The button's centre is mapped into the window because the click is given in window
      // coordinates, while the button's own start at its corner.
      const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
      QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // The answer travels back through the event loop after the press, so it has to be awaited.
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 5s));
    // Running out of time and ending without a decision both return std::nullopt here. The check
    // above has already recorded the first as a failure.
    return answer ? *answer : std::nullopt;
  }
};

// The three ways off the page at three window sizes. The back key counts as "continue": the
// receipt is skipped, and the presenter does not take it for a missing answer and show the page
// again.
TEST_F(ReceiptPreviewPage, PrintContinueAndTheBackKeyAnswerThePresenter) {
  EXPECT_EQ(presentAndPress(SunmiPaperWidth::mm58(), {400, 800}, QStringLiteral("receipt_preview_print"),
                            QStringLiteral("receipt_preview_58mm_400x800")),
            ReceiptPreviewDecision::print);
  EXPECT_EQ(presentAndPress(SunmiPaperWidth::mm80(), {1280, 800}, QStringLiteral("receipt_preview_continue"),
                            QStringLiteral("receipt_preview_80mm_1280x800")),
            ReceiptPreviewDecision::skip);
  EXPECT_EQ(presentAndPress(SunmiPaperWidth::mm80(), {1024, 768}, QString(), QStringLiteral("receipt_preview_80mm_1024x768")),
            ReceiptPreviewDecision::skip);
}

// The paper alone, as the screenshot tool renders it, at both widths: the
// logo and the QR code drawn, the lines of the receipt on the paper.
TEST(ReceiptPreviewPictures, ThePaperAtFiftyEightAndEightyMillimetres) {
  for (const auto& [width, size] : {std::pair{SunmiPaperWidth::mm58(), QSize(400, 800)},
                                    std::pair{SunmiPaperWidth::mm80(), QSize(1280, 800)}}) {
    testing::ScreenshotOptions options;
    options.size = size;
    const QString payload = wirePayload(width);
    // Runs on the engine before the QML below is loaded, which needs the types for its import and
    // the two context properties for its bindings.
    options.prepareEngine = [&](QQmlEngine& engine) {
      registerKitQmlTypes(engine);
      registerFeatureQmlTypes(engine);
      engine.rootContext()->setContextProperty(QStringLiteral("previewPayload"), payload);
      engine.rootContext()->setContextProperty(QStringLiteral("previewPaper"), width.millimetres());
    };
    // These outlive the ready check, which may run many times. They hold what its latest run found
    // and are examined after the picture is taken.
    std::vector<testing::ShownText> texts;
    QStringList missing;
    bool logo = false;
    bool qr = false;
    // Holds the picture back until the page is open and no picture on the paper is missing. Texts
    // and flags are gathered anew in each run, so they belong to the finished page.
    options.ready = [&](QQuickItem* root) {
      QObject* page = findPreviewObject(root, QStringLiteral("receiptPreviewPage"));
      if (!page || !page->property("opened").toBool()) return false;
      auto* paper = qobject_cast<QQuickItem*>(findPreviewObject(root, QStringLiteral("receipt_preview_content")));
      if (!paper) return false;
      texts = testing::shownTexts(paper);
      missing = testing::missingPictures(paper);
      // Each name is paired with the address of its flag, so the loop writes straight into the two
      // variables above.
      for (auto [name, drawn] : {std::pair{"receiptPreviewLogo", &logo}, std::pair{"receipt_preview_qr", &qr}}) {
        // Searched below the paper, so a logo elsewhere on the page would not count.
        auto* item = qobject_cast<QQuickItem*>(findPreviewObject(paper, QString::fromLatin1(name)));
        *drawn = item && item->isVisible() && item->width() > 0 && item->height() > 0;
      }
      return missing.isEmpty();
    };
    options.timeout = std::chrono::seconds(5);
    const QString name = QStringLiteral("receipt_preview_paper_%1mm").arg(width.millimetres());
    const testing::Screenshot shot = testing::renderQml(
        "import QtQuick\nimport Oklavo.Feature.ReceiptPreview\n"
        "Item { ReceiptPreviewScreen { payload: previewPayload; paperMillimetres: previewPaper;"
        " Component.onCompleted: open() } }",
        name, options);
    // Without an image the checks below would have nothing to look at, so the test stops with the
    // renderer's error.
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    EXPECT_FALSE(shot.path.isEmpty());
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
    // The lines are drawn in the shipped monospace face, added when the
    // screen is made (a till that never previews a receipt does not load it).
    EXPECT_TRUE(BrandFonts::loadedFamilies().contains(QStringLiteral("DejaVu Sans Mono")));
    // QFontInfo names the font really used. If the family were not loaded, Qt would quietly
    // substitute another, and the columns could lose their alignment.
    EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(ReceiptPreviewViewModel::kFontFamily))).family(),
              QStringLiteral("DejaVu Sans Mono"));
    // The business logo at the top and the QR code of the e-invoice.
    EXPECT_TRUE(logo) << width.millimetres();
    EXPECT_TRUE(qr) << width.millimetres();
    // The lines of the receipt, as printed (in capitals, where it prints so).
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    for (const char* wanted : {"Poşet", "Sıvı Sabun", "Nakit", "OKL2026000000123"}) {
      const QString text = QString::fromUtf8(wanted);
      // Looks for a part of a line, since a printed line may also hold amounts and padding, and
      // accepts the text as written or in capitals.
      const auto found = std::find_if(texts.begin(), texts.end(), [&](const testing::ShownText& t) {
        return t.text.contains(text) || t.text.contains(turkish.toUpper(text));
      });
      EXPECT_NE(found, texts.end()) << wanted << " at " << width.millimetres() << " mm";
    }
  }
}

}  // namespace
}  // namespace oklavo
