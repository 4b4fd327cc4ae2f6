// What a loaded activity detail shows, without a window: the currency,
// percent and quantity forms, the totals with their discount line in the
// page card and in the two dialogs, the payments in their four cases, the
// payment-type names of sales and of collections, the labels that depend on
// the activity's type and status, and the rows that show only with a value.

#include <gtest/gtest.h>

#include "feature/history/view/transaction_detail_content.h"

namespace oklavo {
namespace {

namespace dc = detail_content;

// Arguments left out stay null, which is not the same as 0: total(87.5, 100, 12.5) has no percent
// and gives the page card no note, while a percent of 0 gives it "(İskonto %0)".
TotalAmount total(std::optional<double> value, std::optional<double> original = std::nullopt,
                  std::optional<double> discount = std::nullopt, std::optional<double> percent = std::nullopt) {
  TotalAmount t;
  t.value = value;
  t.originalValue = original;
  t.discountAmount = discount;
  t.discountPercentage = percent;
  return t;
}

// The info defaults to null rather than to an empty text. The type is passed on untrimmed, so that
// the tests can hand in blanks and see what the content makes of them.
PaymentAttempt attempt(std::optional<QString> type, std::optional<double> amount, std::optional<QString> info = {}) {
  PaymentAttempt p;
  p.paymentType = std::move(type);
  // Without an amount the Money is left as it was, so the row has to fall back by itself; the
  // third attempt in DetailPayments expects "₺ 0,00" from this.
  if (amount) p.amount = Money{amount, QStringLiteral("TRY")};
  p.info = std::move(info);
  return p;
}

// A missing key gives an invalid QVariant and so an empty list. An expectation of "empty"
// therefore holds both for a key left out and for a list without rows.
QVariantList rowsOf(const QVariantMap& map, const char* key) { return map.value(QString::fromLatin1(key)).toList(); }
// A missing key reads as an empty text here, so check the spelling of a key when an expectation of
// "" passes.
QString textOf(const QVariantMap& map, const char* key) { return map.value(QString::fromLatin1(key)).toString(); }
// The labels keep the order of the rows, and a row without a label adds an empty text, so
// comparing the result checks the order and the number of rows as well.
QStringList labelsOf(const QVariantList& rows) {
  QStringList labels;
  for (const QVariant& row : rows) labels << row.toMap().value(QStringLiteral("label")).toString();
  return labels;
}

TEST(DetailFormats, CurrencyPercentQuantityAndTaxRate) {
  // Points group the thousands and a comma starts the two decimals. A null amount is written like
  // zero, and a minus sign stands before the currency sign.
  EXPECT_EQ(dc::currency(1234.5), QStringLiteral("₺ 1.234,50"));
  EXPECT_EQ(dc::currency(1234567.5), QStringLiteral("₺ 1.234.567,50"));
  EXPECT_EQ(dc::currency(std::nullopt), QStringLiteral("₺ 0,00"));
  EXPECT_EQ(dc::currency(0.5), QStringLiteral("₺ 0,50"));
  EXPECT_EQ(dc::currency(-12), QStringLiteral("-₺ 12,00"));
  // At two decimals -0.001 rounds to zero, and the sign has to go with it; otherwise the text
  // would be "-₺ 0,00".
  EXPECT_EQ(dc::currency(-0.001), QStringLiteral("₺ 0,00"));

  // A whole percent has no decimals and any other here has two, after a point: 10 gives "10", 12.5
  // gives "12.50" and 33.333 is cut to "33.33".
  EXPECT_EQ(dc::pagePercent(12.5), QStringLiteral("12.50"));
  EXPECT_EQ(dc::pagePercent(10), QStringLiteral("10"));
  EXPECT_EQ(dc::pagePercent(33.333), QStringLiteral("33.33"));

  // The last argument of quantityText picks the form, false for the list and true for the table.
  // They part on a missing quantity alone: "0 Adet" in the list, "-" in the table. A missing unit
  // becomes "Adet" in both.
  const struct {
    std::optional<double> quantity;
    std::optional<QString> unit;
    const char* list;
    const char* table;
  } quantities[] = {{2, std::nullopt, "2 Adet", "2 Adet"},
                    {1.5, std::nullopt, "1.50 Adet", "1.50 Adet"},
                    {1.25, QStringLiteral("kg"), "1.25 kg", "1.25 kg"},
                    {std::nullopt, std::nullopt, "0 Adet", "-"},
                    {0.333, QStringLiteral("lt"), "0.33 lt", "0.33 lt"}};
  for (const auto& q : quantities) {
    EXPECT_EQ(dc::quantityText(q.quantity, q.unit, false), QString::fromUtf8(q.list));
    EXPECT_EQ(dc::quantityText(q.quantity, q.unit, true), QString::fromUtf8(q.table));
  }
  EXPECT_EQ(dc::taxRateText(20), QStringLiteral("%20"));
  // A missing rate and a rate of 0 give the same text, so the reader of a line cannot tell them
  // apart.
  EXPECT_EQ(dc::taxRateText(std::nullopt), QStringLiteral("%0"));
  EXPECT_EQ(dc::taxRateText(0), QStringLiteral("%0"));
}

// The undiscounted total is struck through only for a real discount; the
// page card names the percent with a point, the dialogs with a comma or
// name the amount.
TEST(DetailTotals, TheDiscountLineInThePageCardAndTheDialogs) {
  // The line needs an original above the value and a discount amount above zero. With 87.5 of 100
  // and a discount of 12.5 it shows "₺ 100,00"; with the same totals and a discount of 0 it does
  // not, though the percent says 12.5.
  const struct {
    const char* name;
    std::optional<TotalAmount> amount;
    const char* total;
    const char* undiscounted;  // "" for no line
    // The card prints a percent whenever there is one, even 0, and has no note without it. The
    // dialogs take 0 like a missing percent and name the amount, "(İskonto ₺ 12,50)".
    const char* cardNote;
    const char* dialogNote;
  } cases[] = {
      {"no total", std::nullopt, "₺ 0,00", "", "", ""},
      {"no original", total(50, std::nullopt, 5, 10), "₺ 50,00", "", "", ""},
      {"original not above", total(100, 100, 5, 5), "₺ 100,00", "", "", ""},
      {"no discount amount", total(87.5, 100, 0, 12.5), "₺ 87,50", "", "", ""},
      {"percent 12.5", total(87.5, 100, 12.5, 12.5), "₺ 87,50", "₺ 100,00", "(İskonto %12.50)", "(İskonto %12,5)"},
      {"percent 10", total(90, 100, 10, 10), "₺ 90,00", "₺ 100,00", "(İskonto %10)", "(İskonto %10)"},
      {"no percent", total(87.5, 100, 12.5), "₺ 87,50", "₺ 100,00", "", "(İskonto ₺ 12,50)"},
      {"percent 0", total(87.5, 100, 12.5, 0), "₺ 87,50", "₺ 100,00", "(İskonto %0)", "(İskonto ₺ 12,50)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransactionDetailResult d;
    d.totalAmount = c.amount;
    // Type 1 and status 2 stay fixed so that the amounts alone decide the outcome; the labels that
    // change with type and status have their own test below.
    const QVariantMap card = dc::saleCard(d, 1, 2);
    const QVariantMap plain = dc::plainSection(d);
    const QVariantMap panel = dc::tabletPanel(d, 1, 2);
    EXPECT_EQ(textOf(card, "total"), QString::fromUtf8(c.total));
    EXPECT_EQ(textOf(plain, "total"), QString::fromUtf8(c.total));
    // The panel keeps its total under "amount", while the other two layouts use "total".
    EXPECT_EQ(textOf(panel, "amount"), QString::fromUtf8(c.total));
    // All three layouts must agree on whether the line shows and on its text; they may differ in
    // the note alone, which is why the notes are compared one by one.
    for (const QVariantMap* layout : {&card, &plain, &panel}) {
      EXPECT_EQ(textOf(*layout, "undiscounted"), QString::fromUtf8(c.undiscounted));
    }
    EXPECT_EQ(textOf(card, "discountNote"), QString::fromUtf8(c.cardNote));
    EXPECT_EQ(textOf(plain, "discountNote"), QString::fromUtf8(c.dialogNote));
    EXPECT_EQ(textOf(panel, "discountNote"), QString::fromUtf8(c.dialogNote));
    EXPECT_EQ(textOf(card, "totalLabel"), QStringLiteral("Toplam Tutar"));
  }
}

TEST(DetailPayments, TheFirstCaseThatAppliesAndTheScrollingList) {
  // Attempts: named, their info under the amount; five or more scroll.
  TransactionDetailResult d;
  // The name is trimmed and then matched with its case: " Cash " becomes "Nakit", but "cash"
  // matches nothing and is shown as it came. An empty type becomes "Bilinmeyen", and an info of
  // blanks gives no note.
  std::vector<PaymentAttempt> attempts{attempt(QStringLiteral(" Cash "), 10, QStringLiteral("  ")),
                                       attempt(QStringLiteral("cash"), 20.5, QStringLiteral(" Kart 1234 ")),
                                       attempt(QStringLiteral(""), std::nullopt),
                                       attempt(QStringLiteral("BankTransfer"), 1000)};
  d.paymentBreakdowns = attempts;
  // Planned payments and a bare name are filled in next to the attempts, so four rows with the
  // attempts' names show that the attempts win over both.
  d.saleGroup = TransactionSaleGroup{{}, {TransactionPlannedPayment{1, 5, std::nullopt}}};
  d.paymentType = {QStringLiteral("Cash")};
  QVariantMap part = dc::paymentsPart(d);
  EXPECT_TRUE(part.value(QStringLiteral("shown")).toBool());
  EXPECT_EQ(textOf(part, "title"), QStringLiteral("Ödeme Türü"));
  EXPECT_FALSE(part.value(QStringLiteral("scrolls")).toBool());
  QVariantList rows = rowsOf(part, "rows");
  // A fatal check, because the loop below reads the rows by index and must not run past a shorter
  // list.
  ASSERT_EQ(rows.size(), 4);
  const char* names[] = {"Nakit", "cash", "Bilinmeyen", "Havale/EFT"};
  const char* amounts[] = {"₺ 10,00", "₺ 20,50", "₺ 0,00", "₺ 1.000,00"};
  const char* notes[] = {"", "Kart 1234", "", ""};
  for (int i = 0; i < 4; ++i) {
    const QVariantMap row = rows[i].toMap();
    EXPECT_EQ(textOf(row, "name"), QString::fromUtf8(names[i])) << i;
    EXPECT_EQ(textOf(row, "amount"), QString::fromUtf8(amounts[i])) << i;
    EXPECT_EQ(textOf(row, "note"), QString::fromUtf8(notes[i])) << i;
  }
  // The fifth attempt is the one that crosses the border: four rows did not scroll above. It is
  // added to the local list first and then assigned to the detail anew.
  attempts.push_back(attempt(QStringLiteral("FoodCard"), 3));
  d.paymentBreakdowns = attempts;
  part = dc::paymentsPart(d);
  EXPECT_TRUE(part.value(QStringLiteral("scrolls")).toBool());
  EXPECT_EQ(rowsOf(part, "rows").size(), 5);
  EXPECT_EQ(rowsOf(part, "rows")[4].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Yemek Kartı"));

  // Planned payments by their number, the food card as the note.
  d.paymentBreakdowns = {};
  // The first field picks the name: 2 is "Yemek Kartı" and 3 is "Cari Hesap", while 7 has no name
  // and becomes "Bilinmeyen". A missing amount shows as zero and does not drop the row.
  d.saleGroup = TransactionSaleGroup{{},
                                     {TransactionPlannedPayment{2, 12.5, QStringLiteral("Multinet")},
                                      TransactionPlannedPayment{7, std::nullopt, std::nullopt},
                                      TransactionPlannedPayment{3, 1, std::nullopt}}};
  part = dc::paymentsPart(d);
  rows = rowsOf(part, "rows");
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(textOf(rows[0].toMap(), "name"), QStringLiteral("Yemek Kartı"));
  EXPECT_EQ(textOf(rows[0].toMap(), "note"), QStringLiteral("Multinet"));
  EXPECT_EQ(textOf(rows[1].toMap(), "name"), QStringLiteral("Bilinmeyen"));
  EXPECT_EQ(textOf(rows[1].toMap(), "amount"), QStringLiteral("₺ 0,00"));
  EXPECT_EQ(textOf(rows[2].toMap(), "name"), QStringLiteral("Cari Hesap"));
  EXPECT_FALSE(part.value(QStringLiteral("scrolls")).toBool());
  // The panel lists the planned payments too.
  EXPECT_EQ(rowsOf(dc::tabletPanel(d, 1, 2), "payments").size(), 3);

  // The bare names: on the page and the narrow dialog, never in the panel.
  d.saleGroup.reset();
  // Names are trimmed and translated where they are known. "Gift" is not, and keeps its own text,
  // unlike a planned number without a name, which turns into "Bilinmeyen".
  d.paymentType = {QStringLiteral(" LinkPayment "), QStringLiteral("Partial"), QStringLiteral("Gift")};
  part = dc::paymentsPart(d);
  // Bare names have no amounts, so they arrive under "texts" and leave "rows" empty; a view has to
  // look at both keys.
  EXPECT_TRUE(rowsOf(part, "rows").isEmpty());
  EXPECT_EQ(part.value(QStringLiteral("texts")).toStringList(),
            (QStringList{QStringLiteral("Link Ödeme"), QStringLiteral("Parçalı Ödeme"), QStringLiteral("Gift")}));
  const QVariantMap panel = dc::tabletPanel(d, 1, 2);
  EXPECT_TRUE(rowsOf(panel, "payments").isEmpty());
  // The title goes together with the payments, so the panel does not show a heading with nothing
  // under it.
  EXPECT_TRUE(textOf(panel, "paymentTitle").isEmpty());

  // Nothing: no part and no title.
  d.paymentType = {};
  part = dc::paymentsPart(d);
  EXPECT_FALSE(part.value(QStringLiteral("shown")).toBool());
  EXPECT_TRUE(textOf(part, "title").isEmpty());
}

TEST(DetailLabels, TitleKindAmountLabelAndTableByTypeAndStatus) {
  TransactionDetailResult d;
  d.type = QStringLiteral("Satış");
  // The planned payment is there for the case without a type, whose title comes from it: number 2
  // gives "Yemek Fišı"-style receipt wording there, not the card name used in the payment rows.
  d.saleGroup = TransactionSaleGroup{{}, {TransactionPlannedPayment{2, 5, std::nullopt}}};
  const struct {
    std::optional<int> type;
    std::optional<int> status;
    const char* cardTitle;
    bool struck;
    const char* kind;
    const char* amountLabel;
  } cases[] = {{1, 2, "Satış", false, "Satış", "Toplam Tutar"},
               {1, 3, "İade Edildi", true, "İade", "Toplam Tutar"},
               {2, 2, "Cari Satış", false, "Cari Satış", "Tahsilat Tutarı"},
               {std::nullopt, std::nullopt, "Yemek Fişi", false, "Yemek Fişi", "Toplam Tutar"},
               {3, 2, "Tahsilat", false, "Tahsilat", "Tahsilat Tutarı"},
               {5, 0, "Ödeme", false, "Ödeme", "Tahsilat Tutarı"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cardTitle);
    const QVariantMap card = dc::saleCard(d, c.type, c.status);
    EXPECT_EQ(textOf(card, "title"), QString::fromUtf8(c.cardTitle));
    EXPECT_EQ(card.value(QStringLiteral("titleStruck")).toBool(), c.struck);
    const QVariantMap panel = dc::tabletPanel(d, c.type, c.status);
    // value(0) on an empty list gives an empty map, so a missing row fails the comparisons below
    // instead of reading out of range.
    const QVariantMap kind = rowsOf(panel, "leftRows").value(0).toMap();
    EXPECT_EQ(textOf(kind, "label"), QStringLiteral("İşlem Türü"));
    EXPECT_EQ(textOf(kind, "value"), QString::fromUtf8(c.kind));
    // The status is an optional, and an empty one is unequal to 3, so the case without a status
    // expects a kind that is not struck.
    EXPECT_EQ(kind.value(QStringLiteral("struck")).toBool(), c.status == 3);
    EXPECT_EQ(textOf(panel, "amountLabel"), QString::fromUtf8(c.amountLabel));
  }
  // Without planned payments the fallback is "Bilinmeyen"; without the
  // detail's type name the panel has no "İşlem Türü" row.
  d.saleGroup.reset();
  d.type.reset();
  EXPECT_EQ(textOf(dc::saleCard(d, std::nullopt, std::nullopt), "title"), QStringLiteral("Bilinmeyen"));
  EXPECT_EQ(labelsOf(rowsOf(dc::tabletPanel(d, 1, 2), "leftRows")), QStringList{QStringLiteral("Tarih")});
  // The panel keeps its date row without a date and puts "-" there; the sale card leaves its date
  // text empty in that case, as DetailRows checks.
  EXPECT_EQ(textOf(rowsOf(dc::tabletPanel(d, 1, 2), "leftRows")[0].toMap(), "value"), QStringLiteral("-"));

  // Chips: a status without a style gives none.
  EXPECT_EQ(dc::saleCard(d, 1, 2).value(QStringLiteral("activityChip")).toMap().value(QStringLiteral("label")),
            QStringLiteral("Tamamlandı"));
  // Status 7 has no style, so the chip is an empty map and not a chip with an empty label. The
  // payment chip behaves the same way while the detail has no payment status.
  EXPECT_TRUE(dc::saleCard(d, 1, 7).value(QStringLiteral("activityChip")).toMap().isEmpty());
  EXPECT_TRUE(dc::saleCard(d, 1, 2).value(QStringLiteral("paymentChip")).toMap().isEmpty());
  d.paymentStatus = InvoicePaymentStatus::partial;
  EXPECT_EQ(dc::saleCard(d, 1, 2).value(QStringLiteral("paymentChip")).toMap().value(QStringLiteral("label")),
            QStringLiteral("Kısmi Ödendi"));
}

TEST(DetailRows, OnlyRowsWithAValueAndTheTableText) {
  TransactionDetailResult d;
  EXPECT_TRUE(rowsOf(dc::saleCard(d, 1, 2), "infoRows").isEmpty());
  EXPECT_TRUE(rowsOf(dc::plainSection(d), "rows").isEmpty());
  EXPECT_TRUE(dc::saleCard(d, 1, 2).value(QStringLiteral("dateText")).toString().isEmpty());

  d.customerName = QStringLiteral("Ayşe Yılmaz");
  // Set but empty, which counts as no value: the invoice row is missing from the labels expected
  // below.
  d.invoiceNumber = QString();
  d.employeeName = QStringLiteral("Kasiyer 1");
  d.salesPointName = QStringLiteral("Merkez");
  d.tableName = QStringLiteral("  Masa 4 ");
  d.locationName = QStringLiteral(" Bahçe ");
  // Made in the system's own time zone, so that a conversion to local time leaves 14:07 as it is
  // wherever the test runs.
  d.operationDate = QDateTime(QDate(2026, 3, 5), QTime(14, 7), QTimeZone::systemTimeZone());
  // The blank at the end of "Müşteri " belongs to the sale's label, and trimming it here would
  // break the comparison.
  const QStringList sale{QStringLiteral("Müşteri "), QStringLiteral("İşlemi Yapan"), QStringLiteral("Satış Noktası"),
                         QStringLiteral("Masa")};
  EXPECT_EQ(labelsOf(rowsOf(dc::saleCard(d, 1, 2), "infoRows")), sale);
  // The same rows in the same order are expected of all three layouts, which keep them under
  // different keys: "infoRows", "rows" and "rightRows".
  EXPECT_EQ(labelsOf(rowsOf(dc::plainSection(d), "rows")), sale);
  EXPECT_EQ(labelsOf(rowsOf(dc::tabletPanel(d, 1, 2), "rightRows")), sale);
  // Table and location are trimmed one by one before they are joined, so "  Masa 4 " and " Bahçe "
  // leave no double blanks around the dot.
  EXPECT_EQ(rowsOf(dc::saleCard(d, 1, 2), "infoRows")[3].toMap().value(QStringLiteral("value")).toString(),
            QStringLiteral("Masa 4 · Bahçe"));
  EXPECT_EQ(textOf(dc::saleCard(d, 1, 2), "dateText"), QStringLiteral("05/03/2026 14:07"));

  // A location of blanks counts as missing and takes the separator with it.
  d.locationName = QStringLiteral("  ");
  EXPECT_EQ(dc::tableInfoValue(d), QStringLiteral("Masa 4"));
  d.tableName = QStringLiteral("   ");
  d.locationName = QStringLiteral("Bahçe");
  // The table name decides: a location alone gives null, and the row disappears with it.
  EXPECT_EQ(dc::tableInfoValue(d), std::nullopt);
  EXPECT_FALSE(labelsOf(rowsOf(dc::saleCard(d, 1, 2), "infoRows")).contains(QStringLiteral("Masa")));
}

TEST(DetailProducts, TheListAndTheTableFormatEachLine) {
  SaleItem plain;
  plain.productName = QStringLiteral("Çay");
  plain.quantity = 1.5;
  plain.unitPrice = 20;
  plain.lineTotal = 30;
  plain.taxRate = 20;
  // A percent of 0 is no discount: the list then writes the amount, "₺ 0,00", and the table "-".
  plain.discountPercentage = 0;
  SaleItem discounted;
  discounted.productName = QStringLiteral("Simit");
  discounted.unit = QStringLiteral("kg");
  discounted.quantity = 1.25;
  discounted.unitPrice = 8.75;
  // The price column shows this original price, 10, and not the 8.75 left after 12.5 percent off.
  // The line total is made of the reduced price: 1.25 x 8.75 = 10.9375, given as 10.94.
  discounted.originalUnitPrice = 10;
  discounted.discountPercentage = 12.5;
  discounted.lineTotal = 10.94;
  // Almost everything is left out here, so this line shows the fallbacks, and with no percent its
  // discount is written as the amount.
  SaleItem amountOff;
  amountOff.discount = 2.5;
  amountOff.imageUrl = QStringLiteral("https://img.example/p.png");
  TransactionDetailResult d;
  d.saleGroup = TransactionSaleGroup{{plain, discounted, amountOff}, {}};

  const QVariantList list = dc::productList(d);
  const QVariantList table = dc::productTable(d);
  ASSERT_EQ(list.size(), 3);
  ASSERT_EQ(table.size(), 3);
  // Each entry holds one key with the three items' texts, first as the list gives them and then as
  // the table does. For the nameless item "shortCodeName" is "-" in the list but empty in the
  // table.
  const struct {
    const char* key;
    const char* list[3];
    const char* table[3];
  } columns[] = {
      {"name", {"Çay", "Simit", "-"}, {"Çay", "Simit", "-"}},
      {"shortCodeName", {"Çay", "Simit", "-"}, {"Çay", "Simit", ""}},
      {"quantity", {"1.50 Adet", "1.25 kg", "0 Adet"}, {"1.50 Adet", "1.25 kg", "-"}},
      {"taxRate", {"%20", "%0", "%0"}, {"%20", "%0", "%0"}},
      {"discount", {"₺ 0,00", "%12,5", "₺ 2,50"}, {"-", "%12,5", "₺ 2,50"}},
      {"unitPrice", {"₺ 20,00", "₺ 10,00", "₺ 0,00"}, {"₺ 20,00", "₺ 10,00", "₺ 0,00"}},
      {"lineTotal", {"₺ 30,00", "₺ 10,94", "₺ 0,00"}, {"₺ 30,00", "₺ 10,94", "₺ 0,00"}},
      {"imageUrl", {"", "", "https://img.example/p.png"}, {"", "", "https://img.example/p.png"}},
  };
  for (const auto& column : columns) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(textOf(list[i].toMap(), column.key), QString::fromUtf8(column.list[i])) << column.key << " " << i;
      EXPECT_EQ(textOf(table[i].toMap(), column.key), QString::fromUtf8(column.table[i])) << column.key << " " << i;
    }
  }
  // Without a sale group there are no lines.
  d.saleGroup.reset();
  // The detail's own items are filled to show that they are not used in place of the missing sale
  // group.
  d.items = {plain};
  EXPECT_TRUE(dc::productList(d).isEmpty());
}

TEST(CollectionContent, ItsTitleDatePaymentsAndInfoRows) {
  TransactionDetailResult d;
  // An empty type name is treated as missing, so the title becomes "-".
  d.type = QString();
  // A collection names its payments by other rules than a sale: "BankTransfer" stays as it is, a
  // missing type is "-" and not "Bilinmeyen", and " cash " keeps its blanks because the trimmed
  // text serves the lookup alone.
  d.paymentBreakdowns = {attempt(QStringLiteral(" Cash "), 150), attempt(QStringLiteral("BankTransfer"), 50),
                         attempt(std::nullopt, 5), attempt(QStringLiteral(" cash "), 1)};
  d.salesPointName = QStringLiteral("Merkez");
  d.customerName = QStringLiteral("Ayşe");
  // The second argument is the status; 3 marks the collection as cancelled and 2, further down,
  // does not.
  QVariantMap c = dc::collectionContent(d, 3);
  EXPECT_EQ(textOf(c, "title"), QStringLiteral("-"));
  EXPECT_EQ(textOf(c, "dateText"), QStringLiteral("-"));
  EXPECT_TRUE(c.value(QStringLiteral("cancelled")).toBool());
  EXPECT_EQ(textOf(c, "cancelledText"), QStringLiteral("İptal Edildi"));
  EXPECT_EQ(textOf(c, "amountLabel"), QStringLiteral("Tahsilat Tutarı"));
  // The amount is the detail's total and is not added up from the payments: these come to 206, yet
  // without a total it reads zero.
  EXPECT_EQ(textOf(c, "amount"), QStringLiteral("₺ 0,00"));
  EXPECT_EQ(textOf(c, "paymentTitle"), QStringLiteral("Ödeme Türü"));
  const QVariantList payments = rowsOf(c, "payments");
  ASSERT_EQ(payments.size(), 4);
  const char* names[] = {"Nakit", "BankTransfer", "-", " cash "};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(textOf(payments[i].toMap(), "name"), QString::fromUtf8(names[i])) << i;
    // The sales point is the note under each payment, in the place where a sale shows the
    // attempt's info.
    EXPECT_EQ(textOf(payments[i].toMap(), "note"), QStringLiteral("Merkez")) << i;
  }
  EXPECT_EQ(textOf(payments[0].toMap(), "amount"), QStringLiteral("₺ 150,00"));
  // The collection's customer label has no trailing blank and no "Masa".
  d.tableName = QStringLiteral("Masa 1");
  EXPECT_EQ(labelsOf(rowsOf(dc::collectionContent(d, 2), "infoRows")),
            (QStringList{QStringLiteral("Müşteri"), QStringLiteral("Satış Noktası")}));
  EXPECT_FALSE(dc::collectionContent(d, 2).value(QStringLiteral("cancelled")).toBool());

  // No attempts: no payments card, also with planned payments and names.
  TransactionDetailResult bare;
  bare.type = QStringLiteral("Tahsilat");
  bare.totalAmount = total(500);
  // Both other sources that a sale would fall back to are filled, so the empty list shows that a
  // collection reads the attempts alone.
  bare.saleGroup = TransactionSaleGroup{{}, {TransactionPlannedPayment{0, 500, std::nullopt}}};
  bare.paymentType = {QStringLiteral("Cash")};
  c = dc::collectionContent(bare, 2);
  EXPECT_EQ(textOf(c, "title"), QStringLiteral("Tahsilat"));
  EXPECT_EQ(textOf(c, "amount"), QStringLiteral("₺ 500,00"));
  EXPECT_TRUE(rowsOf(c, "payments").isEmpty());
  EXPECT_TRUE(textOf(c, "paymentTitle").isEmpty());
  EXPECT_TRUE(rowsOf(c, "infoRows").isEmpty());
}

}  // namespace
}  // namespace oklavo
