/*
 * Checks that JSON receipt payloads become the right text entries for a paper width. Small
 * payloads wrapped by payloadOf go to ReceiptTextRenderer::render, and the entries are compared
 * with padding worked out by hand for 58 mm paper, or the render must throw. The last test runs
 * the longer path: the printer's own payload builder fills a fixed receipt, and the rendered lines
 * must equal a checked-in file, so a change in the builder can fail here too.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <nlohmann/json.hpp>

#include "core/printer/receipt_text_renderer.h"
#include "core/printer/sunmi_receipt_printer.h"
#include "tests/core/printer/receipt_fixtures.h"

namespace oklavo {
namespace {

Json payloadOf(std::initializer_list<Json> items) {
  Json p = Json::object();
  p["items"] = Json::array();
  for (const Json& item : items) p["items"].push_back(item);
  return p;
}

Json textItem(const QString& text, int align, bool large = false, bool small = false) {
  return Json{{"type", "text"}, {"text", text.toStdString()}, {"align", align}, {"bold", false},
              {"large", large}, {"small", small}, {"boxed", false}};
}

TEST(ReceiptTextRenderer, AlignsTextItemsInTheirFontsWidth) {
  // A normal line holds 32 columns: the 11 characters of the time text leave 21 blanks, all in
  // front when right-aligned (2) and 21 / 2 = 10 when centred (1). A large line holds 24, so AB
  // gets (24 - 2) / 2 = 11, and large wins when small is set too. Text longer than its line is
  // neither cut nor wrapped.
  const auto mm58 = SunmiPaperWidth::mm58();
  const struct {
    Json item;
    QString text;
  } cases[] = {
      {textItem(QStringLiteral("SAAT: 09:07"), 0), QStringLiteral("SAAT: 09:07")},
      {textItem(QStringLiteral("SAAT: 09:07"), 1), QString(10, QLatin1Char(' ')) + QStringLiteral("SAAT: 09:07")},
      {textItem(QStringLiteral("SAAT: 09:07"), 2), QString(21, QLatin1Char(' ')) + QStringLiteral("SAAT: 09:07")},
      {textItem(QStringLiteral("AB"), 1, true), QString(11, QLatin1Char(' ')) + QStringLiteral("AB")},
      {textItem(QStringLiteral("AB"), 1, false, true), QString(18, QLatin1Char(' ')) + QStringLiteral("AB")},
      {textItem(QStringLiteral("AB"), 2, true, true), QString(22, QLatin1Char(' ')) + QStringLiteral("AB")},
      {textItem(QString(40, QLatin1Char('x')), 1), QString(40, QLatin1Char('x'))},
  };
  for (const auto& c : cases) {
    const RenderedReceipt r = ReceiptTextRenderer::render(payloadOf({c.item}), mm58);
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].text, c.text) << c.item.dump();
  }
}

TEST(ReceiptTextRenderer, RowsWrapTheirCellsAndAlignTheColumns) {
  // The widths add up to the 32 columns of the line. The first cell breaks after exactly 17
  // characters, so the blank at the break opens the second line. The middle column is centred (%20
  // in 5 leaves one blank on either side) and the last is right-aligned.
  const Json row = {{"type", "row"},
                    {"cols", {"ÇİKOLATALI GOFRET 2 ADET PAKET", "%20", "*1.250,00"}},
                    {"widths", {17, 5, 10}}};
  const RenderedReceipt r = ReceiptTextRenderer::render(payloadOf({row}), SunmiPaperWidth::mm58());
  ASSERT_EQ(r.entries.size(), 2u);
  EXPECT_EQ(r.entries[0].text, QStringLiteral("ÇİKOLATALI GOFRET %20  *1.250,00"));
  EXPECT_EQ(r.entries[1].text, QStringLiteral(" 2 ADET PAKET"));
  const Json two = {{"type", "row"}, {"cols", {"ARA TOPLAM", "*9,00"}}, {"widths", {22, 10}}};
  EXPECT_EQ(ReceiptTextRenderer::render(payloadOf({two}), SunmiPaperWidth::mm58()).entries[0].text,
            QStringLiteral("ARA TOPLAM                 *9,00"));
}

TEST(ReceiptTextRenderer, OtherKindsAndTheirLimits) {
  const QByteArray png("\x89PNG", 4);
  const RenderedReceipt r = ReceiptTextRenderer::render(
      payloadOf({{{"type", "qr"}, {"data", "https://x"}, {"moduleSize", 12}, {"level", 7}},
                 {{"type", "qr"}, {"data", "y"}},
                 {{"type", "image"}, {"png", Json::binary({0x89, 'P', 'N', 'G'})}},
                 {{"type", "image"}, {"png", "not bytes"}},
                 {{"type", "rule"}},
                 {{"type", "space"}, {"dots", 10}},
                 {{"type", "feed"}, {"lines", 2}},
                 {{"type", "barcode"}, {"data", "1"}},
                 "not an item"}),
      SunmiPaperWidth::mm58());
  // Nine items give eight entries: the bare string is dropped, while the unknown barcode type
  // keeps its place as an entry with empty text.
  ASSERT_EQ(r.entries.size(), 8u);
  EXPECT_EQ(r.entries[0].kind, ReceiptEntryKind::qr);
  // Values out of range are clamped, 12 to 8 and 7 to 3; a code that names neither gets 4 and 1.
  EXPECT_EQ(r.entries[0].qrModuleSize, 8);
  EXPECT_EQ(r.entries[0].qrLevel, 3);
  EXPECT_EQ(r.entries[0].text, QString(14, QLatin1Char(' ')) + QStringLiteral("[QR]"));
  EXPECT_EQ(r.entries[1].qrModuleSize, 4);
  EXPECT_EQ(r.entries[1].qrLevel, 1);
  EXPECT_EQ(r.entries[2].png, png);
  EXPECT_EQ(r.entries[2].text, QString(13, QLatin1Char(' ')) + QStringLiteral("[LOGO]"));
  EXPECT_EQ(r.entries[3].png, std::nullopt);
  EXPECT_EQ(r.entries[4].text, QString(32, QChar(0x2500)));
  EXPECT_EQ(r.entries[5].kind, ReceiptEntryKind::space);
  EXPECT_EQ(r.entries[5].dots, 10);
  EXPECT_EQ(r.entries[6].text, QString());
  EXPECT_EQ(r.entries[7].text, QString());
  EXPECT_EQ(r.entries[0].qrData, QStringLiteral("https://x"));
}

TEST(ReceiptTextRenderer, RequiredValuesMissingFailTheRender) {
  // A value of the wrong type counts as missing: the number given as text and the string given as
  // lines throw just as an absent field does.
  const Json broken[] = {
      {{"type", "text"}},
      {{"type", "text"}, {"text", 5}},
      {{"type", "space"}},
      {{"type", "row"}, {"cols", {"a"}}},
      {{"type", "qr"}},
      {{"type", "feed"}, {"lines", "2"}},
      {{"type", "row"}, {"cols", {"a", "b", "c", "d"}}, {"widths", {1, 1, 1, 1}}},
  };
  for (const Json& item : broken) {
    EXPECT_THROW(ReceiptTextRenderer::render(payloadOf({item}), SunmiPaperWidth::mm58()), ReceiptRenderError)
        << item.dump();
  }
  EXPECT_TRUE(ReceiptTextRenderer::render(Json::array(), SunmiPaperWidth::mm58()).entries.empty());
}

// Needs a running QCoreApplication for the path. A file that cannot be opened fails the check here
// but still returns, with empty text.
QString expectedText(const QString& name) {
  QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/data/" OKLAVO_TEST_DATA_DIR "/") + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  return QString::fromUtf8(file.readAll());
}

// The whole receipt as the paper shows it, against the checked-in text.
TEST(ReceiptTextRenderer, AFixedReceiptReadsAsTheCheckedInTextAtBothWidths) {
  for (const auto& [width, file] : {std::pair{SunmiPaperWidth::mm58(), QStringLiteral("receipt_58mm.txt")},
                                    std::pair{SunmiPaperWidth::mm80(), QStringLiteral("receipt_80mm.txt")}}) {
    const Json payload = SunmiReceiptPrinter::buildPayload(testing::fixedReceipt(), QByteArray("LOGO"), width,
                                                           QByteArray("MARK"), QStringLiteral("oklavo.app"));
    // Joining leaves no newline after the last line, so one is added. The file is read without
    // newline translation and must use bare line feeds.
    const QString text = ReceiptTextRenderer::render(payload, width).lines().join(QLatin1Char('\n')) + QLatin1Char('\n');
    EXPECT_EQ(text, expectedText(file)) << "rendered " << file.toStdString() << ":\n" << text.toStdString();
  }
}

}  // namespace
}  // namespace oklavo
