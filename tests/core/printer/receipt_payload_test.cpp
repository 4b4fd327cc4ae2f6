/*
 * Follows a receipt on its way to paper: the layout rules for money, wrapping and QR size, then
 * the payload the printer builds from them, its wire form, and the text renderer that reads it
 * back. Most tests start from a bare receipt, set the few fields under test, and look for whole
 * printed lines in the flattened payload. Expected strings therefore depend on the paper width,
 * which is 58 mm unless a test passes another. No state is carried from one test to the next.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/printer/receipt_layout.h"
#include "core/printer/receipt_payload_wire.h"
#include "core/printer/receipt_text_renderer.h"
#include "core/printer/sunmi_receipt_printer.h"
#include "tests/core/printer/receipt_fixtures.h"

namespace oklavo {
namespace {

using testing::itemTexts;
using testing::receiptLine;

// Matches a whole item, so a cut or padded line does not count as found.
bool has(const QStringList& texts, const QString& text) { return texts.contains(text); }
// The match is tied to the start of the item. That is what lets a check for "TCKN: " ignore the
// company line "MÜŞTERİ VKN/TCKN: ".
bool hasPrefix(const QStringList& texts, const QString& prefix) {
  return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(prefix); });
}

// No lines, business, customer or cash, so whatever else a test finds comes from the fields it set
// itself. The card label keeps the change row away.
SunmiReceipt bare(double total = 10) {
  SunmiReceipt r;
  r.dateTime = QDateTime(QDate(2026, 3, 5), QTime(9, 7));
  r.total = total;
  r.paymentLabel = QStringLiteral("Kredi Kartı");
  return r;
}

// Both logos are left out, so no image items mix with the texts.
QStringList texts(const SunmiReceipt& r, SunmiPaperWidth width = SunmiPaperWidth::mm58()) {
  return itemTexts(SunmiReceiptPrinter::buildPayload(r, std::nullopt, width, std::nullopt, QStringLiteral("oklavo.app")));
}

TEST(ReceiptLayoutRules, MoneyWrappingMaskAndLabels) {
  using namespace receipt_layout;
  EXPECT_EQ(money(1234.5), QStringLiteral("1.234,50"));
  EXPECT_EQ(money(0), QStringLiteral("0,00"));
  EXPECT_EQ(money(-7), QStringLiteral("-7,00"));
  EXPECT_EQ(money(1234567.891), QStringLiteral("1.234.567,89"));
  EXPECT_EQ(money(std::nan("")), QStringLiteral("0,00"));
  // Rounds to two decimals and turns negative amounts into 0. Discounts that come out as 0 are not
  // printed, which is why 0.004 and -3 leave no row.
  EXPECT_EQ(kept(0.004), 0.0);
  EXPECT_EQ(kept(0.006), 0.01);
  EXPECT_EQ(kept(-3), 0.0);
  // Turkish casing keeps the two letters apart: i becomes İ and ı becomes I.
  EXPECT_EQ(upper(QStringLiteral("istanbul ılık")), QStringLiteral("İSTANBUL ILIK"));
  // wrap squeezes runs of spaces and leaves a word longer than the limit whole.
  EXPECT_EQ(wrap(QStringLiteral("  bir  iki üç  "), 7), (QStringList{QStringLiteral("bir iki"), QStringLiteral("üç")}));
  EXPECT_EQ(wrap(QString(), 7), QStringList());
  EXPECT_EQ(wrap(QStringLiteral("uzunkelimeburada x"), 5), (QStringList{QStringLiteral("uzunkelimeburada"), QStringLiteral("x")}));
  // wrapWords keeps inner spaces and cuts a long word into pieces of the limit: with 5,
  // "uzunkelime" becomes "uzunk" and "elime". Text of spaces alone gives one empty line, not an
  // empty list.
  EXPECT_EQ(wrapWords(QStringLiteral("a  b"), 5), QStringList{QStringLiteral("a  b")});
  EXPECT_EQ(wrapWords(QStringLiteral("uzunkelime x"), 5),
            (QStringList{QStringLiteral("uzunk"), QStringLiteral("elime"), QStringLiteral("x")}));
  EXPECT_EQ(wrapWords(QStringLiteral("      "), 3), QStringList{QString()});
  EXPECT_EQ(maskedName(QStringLiteral(" ayşe  nur kaya ")), QStringLiteral("A***** N***** K*****"));
  EXPECT_EQ(maskedName(QStringLiteral("   ")), std::nullopt);
  EXPECT_EQ(maskedName(QStringLiteral("ilker")), QStringLiteral("İ*****"));
  EXPECT_EQ(documentTypeLabel(QStringLiteral(" e-Arşiv ")), QStringLiteral("e-ARŞİV FATURA"));
  EXPECT_EQ(documentTypeLabel(QStringLiteral("EFATURA")), QStringLiteral("e-FATURA"));
  EXPECT_EQ(documentTypeLabel(QStringLiteral("Fatura")), QStringLiteral("FATURA"));
  EXPECT_EQ(documentTypeLabel(QStringLiteral(" ")), std::nullopt);
}

TEST(ReceiptLayoutRules, QrParametersFollowTheLinkLength) {
  using receipt_layout::qrParams;
  // The rows sit on the edges where the result changes. 14 bytes still fit version 1 and 15 need
  // version 2. At 666 bytes level 1 has reached version 20, so 667 drops to level 0 and fits
  // version 18. 858 is the last length handled at level 0; at 859 the answer goes back to version
  // 20 with level 1.
  const struct {
    int bytes;
    int version, level, moduleSize;
  } cases[] = {
      {10, 1, 1, 6},    {14, 1, 1, 6},   {15, 2, 1, 6},   {100, 6, 1, 6},  {200, 10, 1, 5},
      {666, 20, 1, 3},  {667, 18, 0, 3}, {858, 20, 0, 3}, {859, 20, 1, 3},
  };
  for (const auto& c : cases) {
    const auto p = qrParams(QString(c.bytes, QLatin1Char('a')));
    EXPECT_EQ(p.version, c.version) << c.bytes;
    EXPECT_EQ(p.level, c.level) << c.bytes;
    EXPECT_EQ(p.moduleSize, c.moduleSize) << c.bytes;
  }
  // Bytes, not characters: "ş" is two.
  EXPECT_EQ(qrParams(QString(8, QChar(u'ş'))).version, 2);
}

TEST(ReceiptLayoutRules, UnitShortLabels) {
  const struct {
    std::optional<QString> unit;
    const char16_t* label;
  } cases[] = {{std::nullopt, u""},          {QStringLiteral(" ADET "), u""}, {QStringLiteral("Kg."), u"kg"},
               {QStringLiteral("gr"), u"g"},  {QStringLiteral("Litre"), u"lt"}, {QStringLiteral("m²"), u"m2"},
               {QStringLiteral("metreküp"), u"m3"}, {QStringLiteral("Paket"), u"paket"}};
  // Input is trimmed, lower-cased and freed of a trailing dot. A piece unit gives an empty label,
  // the same as no unit, and the payload prints AD for it; an unknown unit keeps its own name.
  for (const auto& c : cases) EXPECT_EQ(SunmiReceiptPrinter::unitShortLabel(c.unit), QString::fromUtf16(c.label));
}

TEST(ReceiptPayloadWire, BytesAtAnyDepthBecomeBase64TextAndBack) {
  const Json bytes = Json::binary({0x89, 0x50, 0x4e, 0x47});
  Json payload = Json::object();
  payload["logo"] = bytes;
  // The same bytes appear in an object, directly in a nested array and beside plain values, so the
  // conversion has to walk down through both containers.
  payload["items"] = Json::array({Json{{"image", bytes}, {"text", "a"}}, Json::array({bytes, 3}), "b"});
  payload["width"] = 58;
  const Json wire = receipt_payload_wire::toWire(payload);
  EXPECT_EQ(wire.dump(), R"({"logo":{"$base64":"iVBORw=="},)"
                         R"("items":[{"image":{"$base64":"iVBORw=="},"text":"a"},[{"$base64":"iVBORw=="},3],"b"],)"
                         R"("width":58})");
  EXPECT_EQ(receipt_payload_wire::fromWire(wire), payload);
  // An object with another key beside "$base64" is an object.
  const Json mixed = Json::parse(R"({"a":{"$base64":"iVBORw==","b":1}})");
  // The form is read as bytes when "$base64" is the single key, so this object must come back
  // unchanged.
  EXPECT_EQ(receipt_payload_wire::fromWire(mixed), mixed);
  // With that single key and a value that is not text, reading throws instead of handing the
  // object on.
  EXPECT_THROW(receipt_payload_wire::fromWire(Json::parse(R"([{"$base64":1}])")), std::runtime_error);
}

TEST(ReceiptPayload, FormatKeysAndOrder) {
  // PNG1 and PNG2 are not real images; the builder passes the bytes on as binary without decoding
  // them.
  const Json payload = SunmiReceiptPrinter::buildPayload(bare(), QByteArray("PNG1"), SunmiPaperWidth::mm80(),
                                                         QByteArray("PNG2"), QStringLiteral("oklavo.app"));
  std::vector<std::string> keys;
  for (auto it = payload.begin(); it != payload.end(); ++it) keys.push_back(it.key());
  // The order is compared as well as the names, and it is not alphabetical, so the JSON type must
  // keep keys as they were inserted.
  EXPECT_EQ(keys, (std::vector<std::string>{"items", "lineWidth", "largeLineWidth", "smallLineWidth"}));
  EXPECT_EQ(payload["lineWidth"], 48);
  EXPECT_EQ(payload["largeLineWidth"], 36);
  EXPECT_EQ(payload["smallLineWidth"], 57);
  const Json& first = payload["items"][0];
  EXPECT_EQ(first["type"], "image");
  EXPECT_TRUE(first["png"].is_binary());
  std::vector<std::string> textKeys;
  for (const Json& item : payload["items"]) {
    EXPECT_EQ(item.begin().key(), "type");
    if (item["type"] == "text" && textKeys.empty()) {
      for (auto it = item.begin(); it != item.end(); ++it) textKeys.push_back(it.key());
    }
    if (item["type"] == "space") {
      EXPECT_EQ(item["dots"], 10);
    }
  }
  EXPECT_EQ(textKeys, (std::vector<std::string>{"type", "text", "align", "bold", "large", "small", "boxed"}));
  // The product logo sits above the web domain near the foot.
  const Json& items = payload["items"];
  // Positions are counted from the end because the number of items above depends on the receipt.
  // Three items follow the domain.
  const auto n = items.size();
  EXPECT_EQ(items[n - 5]["type"], "image");
  EXPECT_EQ(items[n - 4]["text"], "oklavo.app");
}

TEST(ReceiptPayload, HeaderOfTheBusiness) {
  SunmiReceipt r = bare();
  EXPECT_TRUE(has(texts(r), QStringLiteral("SATIŞ FİŞİ")));

  r.businessName = QStringLiteral("istanbul gıda");
  r.businessTitle = QStringLiteral("İSTANBUL GIDA");
  QStringList t = texts(r);
  // The name and title differ in case in the input and are compared after Turkish upper-casing,
  // where both read İSTANBUL GIDA.
  EXPECT_EQ(t.count(QStringLiteral("İSTANBUL GIDA")), 1) << "a title equal to the name is not printed twice";

  r.businessTitle = QStringLiteral("İstanbul Gıda Sanayi ve Ticaret Anonim Şirketi");
  r.businessTaxNumber = QStringLiteral("12345678901");
  t = texts(r);
  // The first wrapped piece has 31 characters; the next word, ANONİM, would pass the 32 of this
  // paper.
  EXPECT_TRUE(has(t, QStringLiteral("İSTANBUL GIDA SANAYİ VE TİCARET")));
  // The label follows the length of the number: 11 digits print as TCKN and 10 as VKN.
  EXPECT_TRUE(has(t, QStringLiteral("TCKN: 12345678901")));
  r.businessTaxNumber = QStringLiteral("1234567890");
  EXPECT_TRUE(has(texts(r), QStringLiteral("VKN: 1234567890")));
  r.businessTaxOffice = QStringLiteral("kadıköy");
  EXPECT_TRUE(has(texts(r), QStringLiteral("KADIKÖY V.D. VKN: 1234567890")));
  r.businessEmail = QStringLiteral(" Info@Gida.COM ");
  r.businessPhone = QStringLiteral(" 0216 000 00 00 ");
  t = texts(r);
  EXPECT_TRUE(has(t, QStringLiteral("info@gida.com")));
  EXPECT_TRUE(has(t, QStringLiteral("TEL: 0216 000 00 00")));
  EXPECT_TRUE(has(t, QStringLiteral("TARİH: 05/03/2026")));
  EXPECT_TRUE(has(t, QStringLiteral("SAAT: 09:07")));
}

TEST(ReceiptPayload, LongLabelledValuesAreCutOrWrapped) {
  SunmiReceipt r = bare();
  // The value has 42 characters, too many to share a line of 32 with its label. The label then
  // stands alone and the value is cut into 32 and 10.
  r.transactionNo = QStringLiteral("s-") + QString(40, QLatin1Char('7'));
  r.customer = SunmiReceiptCustomer{QStringLiteral("Ali"), {}, {}, QStringLiteral("Bağdat Caddesi No 12 Daire 4 Kadıköy İstanbul"), {}};
  const QStringList t = texts(r);
  const qsizetype at = t.indexOf(QStringLiteral("FİŞ NO:"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(t[at + 1], QStringLiteral("s-") + QString(30, QLatin1Char('7')));
  EXPECT_EQ(t[at + 2], QString(10, QLatin1Char('7')));
  const qsizetype address = t.indexOf(QStringLiteral("ADRES:"));
  ASSERT_GE(address, 0);
  // Addresses break between words: this piece has 28 characters, and adding KADIKÖY would make 36.
  EXPECT_EQ(t[address + 1], QStringLiteral("BAĞDAT CADDESİ NO 12 DAİRE 4"));
  EXPECT_EQ(t[address + 2], QStringLiteral("KADIKÖY İSTANBUL"));
}

TEST(ReceiptPayload, InvoiceSectionOnlyWithANumberOrEttn) {
  SunmiReceipt r = bare();
  r.pdfUrl = QStringLiteral("https://e.example/1");
  r.documentType = QStringLiteral("e-Arşiv");
  QStringList t = texts(r);
  EXPECT_FALSE(hasPrefix(t, QStringLiteral("TÜR")));
  EXPECT_FALSE(hasPrefix(t, QStringLiteral("FATURA TİPİ")));
  // A link and a document type are not enough by themselves; the QR code waits for an invoice
  // number or an ETTN.
  EXPECT_FALSE(has(t, QStringLiteral("qr")));

  r.ettn = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
  t = texts(r);
  EXPECT_TRUE(has(t, QStringLiteral("TÜR: e-ARŞİV FATURA")));
  EXPECT_TRUE(has(t, QStringLiteral("SENARYO: e-ARŞİV FATURA")));
  EXPECT_TRUE(has(t, QStringLiteral("FATURA TİPİ: SATIŞ")));
  // The ETTN opens the section, but the number line still needs a number of its own.
  EXPECT_FALSE(hasPrefix(t, QStringLiteral("FATURA NO")));
  EXPECT_TRUE(has(t, QStringLiteral("ETTN:")));
  EXPECT_TRUE(has(t, QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
  EXPECT_TRUE(has(t, QStringLiteral("qr")));
  EXPECT_TRUE(has(t, QStringLiteral("FATURANIZA KAREKODU OKUTARAK")));
}

TEST(ReceiptPayload, CustomerKinds) {
  // The rows show the order of the decision. An explicit flag wins, as in the last row, where
  // false beats a 10-digit number. Then a tax office makes a company, even with 11 digits. Without
  // either, the length of the number decides.
  const struct {
    SunmiReceiptCustomer customer;
    bool company;
  } cases[] = {
      {{QStringLiteral("Acme"), QStringLiteral("1234567890"), {}, {}, {}}, true},
      {{QStringLiteral("Ayşe"), QStringLiteral("12345678901"), {}, {}, {}}, false},
      {{QStringLiteral("Ayşe"), QStringLiteral("12345678901"), QStringLiteral("Moda"), {}, {}}, true},
      {{QStringLiteral("Acme"), QStringLiteral("1234567890"), {}, {}, false}, false},
  };
  for (const auto& c : cases) {
    SunmiReceipt r = bare();
    r.customer = c.customer;
    const QStringList t = texts(r);
    // Plain toUpper is enough for these names because none holds a dotted i, which the receipt
    // would print as İ.
    EXPECT_TRUE(has(t, QStringLiteral("SAYIN: ") + c.customer.name.toUpper()));
    EXPECT_EQ(hasPrefix(t, QStringLiteral("MÜŞTERİ VKN/TCKN: ")), c.company) << c.customer.toString().toStdString();
    EXPECT_EQ(hasPrefix(t, QStringLiteral("TCKN: ")), !c.company);
  }
  SunmiReceipt blank = bare();
  blank.customer = SunmiReceiptCustomer{QStringLiteral("   "), {}, {}, {}, {}};
  EXPECT_FALSE(hasPrefix(texts(blank), QStringLiteral("SAYIN")));
}

TEST(ReceiptPayload, ProductLinesAndTheirDiscounts) {
  SunmiReceipt r = bare(0);
  // Quantity and unit price are both 0 while the total is 0.5.
  SunmiReceiptLine zero = receiptLine(QStringLiteral("Poşet"), 0, 0, 0.5);
  SunmiReceiptLine weighed = receiptLine(QStringLiteral("Domates"), 0.75, 80, 60);
  weighed.unit = QStringLiteral("Kilogram");
  weighed.vatRate = 1;
  SunmiReceiptLine changed = receiptLine(QStringLiteral("Çikolatalı Gofret 2 Adet Paket"), 2, 12.5, 25);
  changed.vatRate = 20;
  changed.isOverriddenPrice = true;
  changed.originalUnitPrice = 15;
  changed.overriddenUnitPrice = 12.5;
  changed.discountAmount = 2.5;
  changed.discountPercent = 10;
  SunmiReceiptLine tiny = receiptLine(QStringLiteral("Su"), 1, 5, 5);
  tiny.discountAmount = 0.004;
  r.lines = {zero, weighed, changed, tiny};
  r.total = 87.5;
  const QStringList t = texts(r);
  EXPECT_TRUE(has(t, QStringLiteral("0 AD X 0,50"))) << "quantity 0, price 0: the total stands in";
  EXPECT_TRUE(has(t, QStringLiteral("0,75 KG X 80,00")));
  EXPECT_TRUE(has(t, QStringLiteral("DOMATES|%1|*60,00")));
  // The first price shown is the original 15, and the new 12.50 follows on a row of its own. The
  // amount column still uses the line total of 25.
  EXPECT_TRUE(has(t, QStringLiteral("2 AD X 15,00"))) << "the catalogue price when the price was changed";
  // A long name shares its first piece with the rate and the amount; the rest goes below as plain
  // text.
  EXPECT_TRUE(has(t, QStringLiteral("ÇİKOLATALI GOFRET|%20|*25,00")));
  EXPECT_TRUE(has(t, QStringLiteral("2 ADET PAKET")));
  EXPECT_TRUE(has(t, QStringLiteral("  YENİ FİYAT|12,50")));
  EXPECT_TRUE(has(t, QStringLiteral("  YÜZDE İNDİRİM %10|-2,50")));
  EXPECT_FALSE(hasPrefix(t, QStringLiteral("  FİYAT İNDİRİMİ"))) << "a discount of 0,004 is not printed";
  EXPECT_TRUE(has(t, QStringLiteral("KAZANCINIZ: 2,50 TL")));
  // The subtotal is the sum of the line totals, 0.5 + 60 + 25 + 5, before the discount of 2.50 is
  // taken off.
  EXPECT_TRUE(has(t, QStringLiteral("ARA TOPLAM|*90,50")));
  EXPECT_TRUE(has(t, QStringLiteral("ÜRÜN İNDİRİMLERİ|-2,50")));
  EXPECT_FALSE(hasPrefix(t, QStringLiteral("SEPET TOPLAMI")));
  EXPECT_FALSE(hasPrefix(t, QStringLiteral("MATRAH"))) << "lines without a VAT rate: no VAT table";
}

TEST(ReceiptPayload, BasketDiscountOnly) {
  SunmiReceipt r = bare(90);
  r.lines = {receiptLine(QStringLiteral("Kahve"), 1, 100, 100)};
  r.basketDiscountAmount = 10;
  QStringList t = texts(r);
  EXPECT_TRUE(has(t, QStringLiteral("ARA TOPLAM|*100,00")));
  EXPECT_TRUE(has(t, QStringLiteral("SEPET İNDİRİMİ|-10,00")));
  EXPECT_FALSE(hasPrefix(t, QStringLiteral("SEPET TOPLAMI")));
  EXPECT_FALSE(hasPrefix(t, QStringLiteral("TOPLAM İSKONTO")));
  r.basketDiscountPercent = 10;
  EXPECT_TRUE(has(texts(r), QStringLiteral("SEPET İNDİRİMİ %10|-10,00")));
  r.lines[0].discountAmount = 5;
  t = texts(r);
  // With line and basket discounts together a middle sum appears: 100 - 5 = 95, the basket before
  // its own discount. With one kind alone it would repeat a figure already shown, so it is left
  // out.
  EXPECT_TRUE(has(t, QStringLiteral("SEPET TOPLAMI|*95,00")));
  EXPECT_TRUE(hasPrefix(t, QStringLiteral("TOPLAM İSKONTO")));
}

TEST(ReceiptPayload, VatTableOnlyWhenTheNetTotalsMeetTheTotal) {
  // The net totals add up to 100. A gap of 0.005 is accepted as rounding, while 0.02 in either
  // direction removes the table.
  const struct {
    double total;
    bool table;
  } cases[] = {{100.0, true}, {100.005, true}, {100.02, false}, {99.98, false}};
  for (const auto& c : cases) {
    SunmiReceipt r = bare(c.total);
    SunmiReceiptLine a = receiptLine(QStringLiteral("A"), 1, 60, 60);
    a.vatRate = 20;
    SunmiReceiptLine b = receiptLine(QStringLiteral("B"), 1, 40, 40);
    b.vatRate = 10;
    r.lines = {a, b};
    const QStringList t = texts(r);
    EXPECT_EQ(hasPrefix(t, QStringLiteral("MATRAH (KDV HARİÇ)")), c.table) << c.total;
    // Prices include VAT, so the base is worked out backwards: 40 / 1.10 = 36.36 with 3.64 of tax,
    // and 60 / 1.20 = 50 with 10. The row is one text padded with spaces, so changing a column
    // width changes this string.
    EXPECT_EQ(has(t, QStringLiteral("%10       36,36    3,64    40,00")), c.table) << c.total;
    EXPECT_EQ(has(t, QStringLiteral("%20       50,00   10,00    60,00")), c.table) << c.total;
  }
  EXPECT_FALSE(hasPrefix(texts(bare(0)), QStringLiteral("KDV"))) << "no lines, no table";
}

TEST(ReceiptPayload, PaymentRowsAndChange) {
  const struct {
    QString label;
    std::optional<double> received;
    std::optional<double> change;
    QString paymentRow;
    std::optional<QString> changeRow;
  } cases[] = {
      {QStringLiteral("Nakit"), 100, std::nullopt, QStringLiteral("ÖDEME: NAKİT|*100,00"), QStringLiteral("PARA ÜSTÜ|*12,60")},
      {QStringLiteral("nakit"), 100, 12.6, QStringLiteral("ÖDEME: NAKİT|*100,00"), QStringLiteral("PARA ÜSTÜ|*12,60")},
      {QStringLiteral("Nakit"), 87.40, std::nullopt, QStringLiteral("ÖDEME: NAKİT|*87,40"), std::nullopt},
      {QStringLiteral("Kredi Kartı"), 100, std::nullopt, QStringLiteral("ÖDEME: KREDİ KARTI|*87,40"), std::nullopt},
  };
  for (const auto& c : cases) {
    SunmiReceipt r = bare(87.40);
    r.paymentLabel = c.label;
    r.cashReceived = c.received;
    r.cashChange = c.change;
    const QStringList t = texts(r);
    EXPECT_TRUE(has(t, c.paymentRow)) << c.label.toStdString();
    EXPECT_EQ(hasPrefix(t, QStringLiteral("PARA ÜSTÜ")), c.changeRow.has_value());
    if (c.changeRow) {
      EXPECT_TRUE(has(t, *c.changeRow));
    }
  }
}

TEST(ReceiptPayload, EmptyReceiptStillCarriesTheTotalAndFoot) {
  SunmiReceipt r = bare(0);
  r.cashierName = QStringLiteral("ayşe nur kaya");
  const QStringList t = texts(r);
  EXPECT_TRUE(has(t, QStringLiteral("YALNIZ: SIFIR TL SIFIR KURUŞ")));
  EXPECT_TRUE(has(t, QStringLiteral("KASİYER: A***** N***** K*****")));
  EXPECT_TRUE(has(t, QStringLiteral("MALİ DEĞERİ YOKTUR")));
  EXPECT_EQ(t.last(), QStringLiteral("İRSALİYE YERİNE GEÇMEZ"));
  EXPECT_FALSE(hasPrefix(t, QStringLiteral("MATRAH")));
}

TEST(ReceiptPayload, HostileTextsStayBoundedAndIntact) {
  SunmiReceipt r = bare(1);
  // One word of 102400 letters without a space, so wrapping has no gap to break at.
  const QString huge(100 * 1024, QChar(u'ğ'));
  r.businessName = huge;
  r.customer = SunmiReceiptCustomer{QStringLiteral("😀 Müşteri 🧾"), {}, {}, huge, {}};
  SunmiReceiptLine emoji = receiptLine(QStringLiteral("🍎 elma"), 1, 1, 1);
  SunmiReceiptLine empty = receiptLine(QString(), 1, 0, 0);
  r.lines = {emoji, empty};
  const QStringList t = texts(r);
  EXPECT_TRUE(has(t, QStringLiteral("SAYIN: 😀 MÜŞTERİ 🧾")));
  // A line without a VAT rate has two columns instead of three.
  EXPECT_TRUE(has(t, QStringLiteral("🍎 ELMA|*1,00")));
  // The heading is one line, never wrapped; the address is wrapped into pieces of the line width.
  EXPECT_TRUE(has(t, huge.toUpper()));
  // 102400 letters cut to 32 per line give 3200 address lines alone.
  EXPECT_GT(t.size(), 3000);
}

// Five hundred lines with zero and negative amounts, and a receipt whose
// total is negative: every line is printed, the total keeps its sign while
// its words take the magnitude, a negative discount counts for nothing, and
// the text renderer reads every payload at both widths.
TEST(ReceiptPayload, FiveHundredLinesZeroAndNegativeAmounts) {
  SunmiReceipt many = bare();
  double total = 0;
  for (int i = 0; i < 500; ++i) {
    // The test for 7 comes first, so multiples of 77 are negative and not zero. That makes 72
    // lines of -12.5, 39 of 0 and 389 of 3.25, a total of 364.25.
    const double price = i % 7 == 0 ? -12.5 : i % 11 == 0 ? 0 : 3.25;
    SunmiReceiptLine line = receiptLine(QStringLiteral("Ürün %1 İçecek").arg(i), 1, price, price);
    if (i % 13 == 0) line.discountAmount = -4;  // never a saving
    line.vatRate = 10;
    total += price;
    many.lines.push_back(line);
  }
  many.total = total;
  SunmiReceipt negative = bare(-25.5);
  negative.paymentLabel = QStringLiteral("Nakit");
  negative.basketDiscountAmount = -3;
  negative.lines = {receiptLine(QStringLiteral("İade"), 1, -25.5, -25.5)};

  for (const SunmiPaperWidth width : {SunmiPaperWidth::mm58(), SunmiPaperWidth::mm80()}) {
    SCOPED_TRACE(width.millimetres());
    const QStringList t = texts(many, width);
    // Counting the quantity rows proves that no line was dropped or merged. The product names
    // start with ÜRÜN, so they cannot be counted by mistake.
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const QString& x) { return x.startsWith(QStringLiteral("1 AD X ")); }), 500);
    EXPECT_TRUE(has(t, QStringLiteral("1 AD X -12,50")));
    EXPECT_TRUE(has(t, QStringLiteral("1 AD X 0,00")));
    EXPECT_FALSE(hasPrefix(t, QStringLiteral("KAZANCINIZ")));
    EXPECT_FALSE(hasPrefix(t, QStringLiteral("  FİYAT İNDİRİMİ")));

    const QStringList n = texts(negative, width);
    EXPECT_TRUE(hasPrefix(n, QStringLiteral("GENEL TOPLAM")));
    // Both ends of the item are checked and the middle is left open, so the same test holds at
    // both widths.
    EXPECT_TRUE(std::any_of(n.begin(), n.end(), [](const QString& x) {
      return x.startsWith(QStringLiteral("GENEL TOPLAM")) && x.endsWith(QStringLiteral("*-25,50"));
    }));
    EXPECT_TRUE(hasPrefix(n, QStringLiteral("YALNIZ: YİRMİBEŞ TL ELLİ KURUŞ")));
    EXPECT_TRUE(hasPrefix(n, QStringLiteral("ÖDEME: NAKİT")));
    EXPECT_FALSE(hasPrefix(n, QStringLiteral("SEPET İNDİRİMİ")));

    for (const SunmiReceipt* receipt : {&many, &negative}) {
      const Json payload = SunmiReceiptPrinter::buildPayload(*receipt, std::nullopt, width, std::nullopt);
      RenderedReceipt rendered;
      ASSERT_NO_THROW(rendered = ReceiptTextRenderer::render(payload, width));
      // An item may turn into several entries, so the count is a lower bound: fewer entries than
      // items would mean the renderer lost something.
      EXPECT_GE(rendered.entries.size(), payload["items"].size());
    }
  }
}

}  // namespace
}  // namespace oklavo
