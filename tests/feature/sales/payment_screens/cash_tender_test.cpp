// The cash keypads of the phone sheet and the tablet page, and the money
// texts of the payment screens.

#include <gtest/gtest.h>

#include "core/utils/formatters.h"
#include "feature/sales/view/payment/cash_tender.h"
#include "feature/sales/view/payment/payment_screen_steps.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

template <typename Tender>
Tender typed(double total, const QStringList& keys) {
  Tender tender(total);
  for (const QString& key : keys) tender.press(key);
  return tender;
}

const QString B = QStringLiteral("BACKSPACE");

TEST(PhoneCashTenderTest, KeypadRules) {
  struct Case {
    QStringList keys;
    QString received;
    bool decimalMode;
  };
  const std::vector<Case> cases{
      {{"5", "2"}, "52,00", false},
      {{"5", "2", ".", "7", "5"}, "52,75", true},
      {{"5", ".", "2", "5"}, "5,25", true},
      // A third kuruş digit ends the kuruş and is dropped; the next goes to the lira.
      {{"5", ".", "2", "5", "9"}, "5,25", false},
      {{"5", ".", "2", "5", "9", "1"}, "51,25", false},
      // Ten characters at most.
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, "1234567,00", false},
      {{".", "5"}, "0,50", true},
      {{".", "5", "9", "3"}, "0,59", false},
      {{".", "5", "9", "3", "3"}, "3,59", false},
      {{"5", B}, "0,00", false},
      {{"1", "2", B}, "1,00", false},
      {{"5", "2", ".", "7", "5", B}, "52,70", true},
      // One kuruş place typed: back to none, still typing kuruş.
      {{"5", "2", ".", "7", B}, "52,00", true},
      {{"5", "2", ".", "7", B, "3"}, "52,30", true},
      {{"5", "2", ".", B}, "52,00", false},
      {{B}, "0,00", false},
      {{"x", "12"}, "0,00", false},
  };
  for (const Case& c : cases) {
    const PhoneCashTender tender = typed<PhoneCashTender>(0, c.keys);
    EXPECT_EQ(tender.receivedText(), c.received) << c.keys.join(' ').toStdString();
    EXPECT_EQ(tender.decimalMode(), c.decimalMode) << c.keys.join(' ').toStdString();
  }
}

TEST(PhoneCashTenderTest, ChangeIsAlwaysReceivedMinusDue) {
  struct Case {
    double total;
    QStringList keys;
    QString change;
    double changeValue;
  };
  const std::vector<Case> cases{
      {199.90, {"2", "5", "0"}, "50,10", 50.10},
      {52.50, {"6", "0"}, "7,50", 7.50},
      {52.50, {"5", "2", ".", "5"}, "0,00", 0.0},
      {52.50, {"5"}, "0,00", 0.0},
      {0.10, {"1"}, "0,90", 0.90},
  };
  for (const Case& c : cases) {
    const PhoneCashTender tender = typed<PhoneCashTender>(c.total, c.keys);
    EXPECT_EQ(tender.changeText(), c.change) << c.total;
    EXPECT_DOUBLE_EQ(tender.change(), c.changeValue);
  }
}

// What a cash payment hands on: refused when typed but short of the total;
// the change worked out in kuruş, none when nothing was typed.
TEST(CashPaymentAmountsTest, ShortAndChange) {
  struct Case {
    double received;
    double total;
    bool below;
    double change;
  };
  const Case cases[] = {
      {250.0, 199.90, false, 50.10}, {199.90, 199.90, false, 0.0}, {199.89, 199.90, true, 0.0},
      {0.0, 199.90, false, 0.0},     {0.004, 1.0, false, 0.0},     {0.1 + 0.2, 0.3, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.received << " / " << c.total);
    EXPECT_EQ(cashBelowTotal(c.received, c.total), c.below);
    EXPECT_DOUBLE_EQ(cashChangeAmount(c.received, c.total), c.change);
  }
}

TEST(TabletCashTenderTest, KeypadRules) {
  struct Case {
    QStringList keys;
    QString received;
    bool decimalMode;
  };
  const std::vector<Case> cases{
      {{"5"}, "5,00", false},
      {{"5", "3"}, "53,00", false},
      {{"5", "3", ".", "2"}, "53,20", true},
      {{"5", "3", ".", "2", "5"}, "53,25", true},
      {{"5", "3", ".", "2", "5", "9"}, "53,25", false},
      {{"5", "3", ".", "2", "5", "9", "7"}, "537,25", false},
      // The point key and 0 leave the kuruş at 00: the next digit is the first decimal.
      {{"5", "3", ".", "0", "7"}, "53,70", true},
      {{"5", "3", ".", "2", "5", B}, "5,32", true},
      {{"5", B}, "0,50", false},
      {{".", "0", "1", B}, "0,01", true},
      {{".", "0", "1", B, B}, "0,00", false},
      {{B}, "0,00", false},
      {{"1", "2", "3", "4", "5", "6", "7", "8"}, "12.345.678,00", false},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "12.345.678,00", false},
      {{"1", "2", "3", "4"}, "1.234,00", false},
  };
  for (const Case& c : cases) {
    const TabletCashTender tender = typed<TabletCashTender>(0, c.keys);
    EXPECT_EQ(tender.receivedText(), c.received) << c.keys.join(' ').toStdString();
    EXPECT_EQ(tender.decimalMode(), c.decimalMode) << c.keys.join(' ').toStdString();
  }
  EXPECT_EQ(typed<TabletCashTender>(52.50, {"6", "0"}).changeText(), "7,50");
  EXPECT_EQ(typed<TabletCashTender>(52.50, {"5", "0"}).changeText(), "0,00");
  EXPECT_EQ(typed<TabletCashTender>(1000, {"2", "5", "0", "0"}).changeText(), "1.500,00");
}

// The three money texts: the phone's ungrouped entry, the tablet's grouped
// entry, and the display form of planned amounts.
TEST(PaymentMoneyTextTest, ThreeFormats) {
  struct Case {
    QString text;
    double lira;
  };
  const std::vector<Case> parsed{
      {"1.234,50", 1234.5}, {"0,00", 0}, {"52,75", 52.75}, {"1234567,00", 1234567}, {"abc", 0}, {"", 0}};
  for (const Case& c : parsed) EXPECT_DOUBLE_EQ(parseTenderAmount(c.text), c.lira) << c.text.toStdString();

  const std::vector<std::pair<long long, QString>> grouped{
      {0, "0,00"}, {5, "0,05"}, {99999, "999,99"}, {100000, "1.000,00"}, {123456750, "1.234.567,50"}};
  for (const auto& [kurus, text] : grouped) EXPECT_EQ(TabletCashTender::formatKurus(kurus), text);

  EXPECT_EQ(KurusFormatter::toDisplay(123456), "₺1.234,56");
  EXPECT_EQ(TabletCashTender::majorPart("53,25"), "53,");
  EXPECT_EQ(TabletCashTender::minorPart("53,25"), "25");
  EXPECT_EQ(TabletCashTender::minorPart("53,2"), "20");
  EXPECT_EQ(TabletCashTender::minorPart("53"), "00");
}

}  // namespace
}  // namespace oklavo
