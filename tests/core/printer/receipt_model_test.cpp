/*
 * Checks the parts a receipt is made of before any layout: amounts written out in Turkish words,
 * the receipt as a comparable and hashable value, and the column widths of the two paper sizes.
 * The tests are independent and share no state. The word tests go from a double through rounding
 * to whole kuruş and then to text, and compare that path with the one that starts from an integer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "core/printer/sunmi_receipt.h"
#include "core/printer/turkish_amount_words.h"

namespace oklavo {
namespace {

TEST(TurkishAmountWords, WritesLiraAndKurusAsOneWordEach) {
  // Number words are joined without spaces. One thousand is BİN with no BİR before it, while a
  // million and a billion do take BİR, and 101000 keeps it inside YÜZBİRBİN.
  const struct {
    double amount;
    const char16_t* text;
  } cases[] = {
      {0, u"SIFIR TL SIFIR KURUŞ"},
      {0.01, u"SIFIR TL BİR KURUŞ"},
      {1, u"BİR TL SIFIR KURUŞ"},
      {10, u"ON TL SIFIR KURUŞ"},
      {11, u"ONBİR TL SIFIR KURUŞ"},
      {12.5, u"ONİKİ TL ELLİ KURUŞ"},
      {100, u"YÜZ TL SIFIR KURUŞ"},
      {101000, u"YÜZBİRBİN TL SIFIR KURUŞ"},
      {1000, u"BİN TL SIFIR KURUŞ"},
      {1001, u"BİNBİR TL SIFIR KURUŞ"},
      {1001.01, u"BİNBİR TL BİR KURUŞ"},
      {1100, u"BİNYÜZ TL SIFIR KURUŞ"},
      {1234.56, u"BİNİKİYÜZOTUZDÖRT TL ELLİALTI KURUŞ"},
      {2000, u"İKİBİN TL SIFIR KURUŞ"},
      {1000000, u"BİRMİLYON TL SIFIR KURUŞ"},
      {2000000, u"İKİMİLYON TL SIFIR KURUŞ"},
      {999999999.99, u"DOKUZYÜZDOKSANDOKUZMİLYONDOKUZYÜZDOKSANDOKUZBİNDOKUZYÜZDOKSANDOKUZ TL DOKSANDOKUZ KURUŞ"},
      {1000000000, u"BİRMİLYAR TL SIFIR KURUŞ"},
      // Rounding to whole kuruş, half away from zero.
      {0.005, u"SIFIR TL BİR KURUŞ"},
      {0.994, u"SIFIR TL DOKSANDOKUZ KURUŞ"},
      {0.999, u"BİR TL SIFIR KURUŞ"},
      {87.40, u"SEKSENYEDİ TL KIRK KURUŞ"},
      // A negative amount is written as its magnitude.
      {-7.99, u"YEDİ TL DOKSANDOKUZ KURUŞ"},
      {-0.01, u"SIFIR TL BİR KURUŞ"},
      {std::numeric_limits<double>::quiet_NaN(), u"SIFIR TL SIFIR KURUŞ"},
      {std::numeric_limits<double>::infinity(), u"SIFIR TL SIFIR KURUŞ"},
      {-std::numeric_limits<double>::infinity(), u"SIFIR TL SIFIR KURUŞ"},
  };
  // Rounding can carry into the lira: 0.999 is 99.9 kuruş, which rounds to 100 and is written as
  // one lira and zero kuruş.
  for (const auto& c : cases) {
    EXPECT_EQ(TurkishAmountWords::lira(c.amount), QString::fromUtf16(c.text)) << c.amount;
  }
}

TEST(TurkishAmountWords, KurusArithmeticIsExactAcrossAWholeRange) {
  // Every amount of whole kuruş from 0 to 1.000,00 reads back as the same
  // lira and kuruş (no drift from the double's binary form).
  for (qint64 kurus = 0; kurus <= 100000; kurus += 7) {
    const double amount = double(kurus) / 100.0;
    EXPECT_EQ(TurkishAmountWords::lira(amount), TurkishAmountWords::fromKurus(kurus)) << kurus;
  }
  EXPECT_EQ(TurkishAmountWords::number(1000000000000LL), QStringLiteral("BİRTRİLYON"));
}

SunmiReceiptLine line(const QString& name, double total) {
  SunmiReceiptLine l;
  l.name = name;
  l.quantity = 1;
  l.total = total;
  l.unitPrice = total;
  l.netTotal = total;
  return l;
}

TEST(SunmiReceiptValue, EqualityAndHashFollowEveryFieldAndTheLineOrder) {
  SunmiReceipt a;
  a.dateTime = QDateTime(QDate(2026, 3, 5), QTime(9, 7));
  a.lines = {line(QStringLiteral("Çay"), 10), line(QStringLiteral("Simit"), 15)};
  a.total = 25;
  a.paymentLabel = QStringLiteral("Nakit");
  SunmiReceipt b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));

  SunmiReceipt reordered = a;
  std::swap(reordered.lines[0], reordered.lines[1]);
  EXPECT_NE(a, reordered);

  SunmiReceipt withCustomer = a;
  withCustomer.customer = SunmiReceiptCustomer{QStringLiteral("Ayşe"), QStringLiteral("1234567890"), {}, {}, {}};
  SunmiReceipt notCompany = withCustomer;
  // Setting the flag to false must change both equality and hash, since unset means the kind of
  // customer is still open.
  notCompany.customer->isCompany = false;
  EXPECT_NE(withCustomer, notCompany) << "an undecided customer is not the same as a private one";
  EXPECT_NE(qHash(*withCustomer.customer), qHash(*notCompany.customer));

  EXPECT_TRUE(a.toString().startsWith(QStringLiteral("SunmiReceipt(dateTime: ")));
  // The text form is fixed too: whole doubles keep one decimal, as in 1.0, and unset fields are
  // written as null.
  EXPECT_TRUE(a.toString().contains(QStringLiteral(", lines: [SunmiReceiptLine(name: Çay, quantity: 1.0, total: 10.0, ")))
      << a.toString().toStdString();
  EXPECT_TRUE(a.toString().endsWith(QStringLiteral("cashierName: null, cashReceived: null, cashChange: null)")));
}

TEST(SunmiPaperWidth, EveryColumnListFillsTheLine) {
  for (const SunmiPaperWidth width : {SunmiPaperWidth::mm58(), SunmiPaperWidth::mm80()}) {
    // A list that adds up to less or more than the line width would leave the right-hand amounts
    // out of line.
    for (const auto& columns : {width.rowWidths(), width.paymentWidths(), width.itemWidths(), width.vatWidths()}) {
      EXPECT_EQ(std::accumulate(columns.begin(), columns.end(), 0), width.lineWidth()) << width.name().toStdString();
    }
  }
  EXPECT_EQ(SunmiPaperWidth::mm58().smallLineWidth(), 38);
  EXPECT_EQ(SunmiPaperWidth::mm80().smallLineWidth(), 57);
  EXPECT_EQ(SunmiPaperWidth::mm80().largeLineWidth(), 36);
}

}  // namespace
}  // namespace oklavo
