/*
 * Checks the helpers that turn raw chart data into colours and Turkish labels. They work
 * independently of each other and share one rule: input they cannot use gives a defined result,
 * such as the fallback colour, a zero amount or an empty label. Each test is a table of inputs
 * with their exact results, where the edge rows fix the rounding and parsing rules.
 */
#include "core/utils/chart_utils.h"

#include <gtest/gtest.h>

#include <limits>

#include "l10n/app_localizations.h"

namespace oklavo {
namespace {

// An unusual colour that no readable row yields, so a result equal to it means the text was
// rejected.
const QColor kFallback(1, 2, 3);

TEST(ChartColorTest, ReadsHexTextsAndFallsBackOnAnythingElse) {
  struct Case {
    std::optional<QString> hex;
    QRgb expected;  // ARGB
  };
  // The expected values fit an "FF" placed before short texts: 4C13D8 becomes FF4C13D8, but 12
  // becomes FF12, which is 0x0000FF12 and so has alpha 00.
  const Case cases[] = {
      {QStringLiteral("#4C13D8"), 0xFF4C13D8},      // brand purple, opaque
      {QStringLiteral("4c13d8"), 0xFF4C13D8},       // lower case, no hash
      {QStringLiteral("80FF0000"), 0x80FF0000},     // eight digits keep their alpha
      {QStringLiteral("#00000000"), 0x00000000},    // fully transparent on purpose
      {QStringLiteral("4C#13D8"), 0xFF4C13D8},      // the first hash wherever it stands
      {QStringLiteral("##4C13D8"), kFallback.rgba()},  // only one hash is dropped
      {QStringLiteral("#12"), 0x0000FF12},          // short texts read as numbers
      {QStringLiteral("AB80FF0000"), 0x80FF0000},   // only the low 32 bits count
      {QStringLiteral("red"), kFallback.rgba()},
      {QStringLiteral("#GG0000"), kFallback.rgba()},
      {QStringLiteral("-12345"), kFallback.rgba()},
      {QStringLiteral(" 4C13D8"), kFallback.rgba()},
      {QStringLiteral(""), kFallback.rgba()},       // empty means no colour
      {QStringLiteral("#"), kFallback.rgba()},
      {std::nullopt, kFallback.rgba()},
      {QString(10000, QLatin1Char('F')), 0xFFFFFFFF},
      {QStringLiteral("٤C13D8"), kFallback.rgba()},  // non-Latin digits
  };
  for (const Case& c : cases) {
    // Cuts the text in the failure output, as one row is 10000 characters long.
    EXPECT_EQ(parseHexColor(c.hex, kFallback).rgba(), c.expected) << (c.hex ? c.hex->left(20).toStdString() : "absent");
  }
}

// An index outside 0 to 5 wraps round: 13 leaves 1 after division by 6, and -1 has to give the
// last colour although % in C++ yields -1 for it.
TEST(ChartColorTest, PaletteIsTheSixColoursInOrderAndWraps) {
  const QRgb expected[] = {0xFF4C13D8, 0xFF5AF262, 0xFFFF6B6B, 0xFFFFB347, 0xFF4ECDC4, 0xFF9B59B6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(chartPalette()[static_cast<size_t>(i)].rgba(), expected[i]) << i;
  EXPECT_EQ(chartPaletteColor(6).rgba(), expected[0]);
  EXPECT_EQ(chartPaletteColor(13).rgba(), expected[1]);
  EXPECT_EQ(chartPaletteColor(-1).rgba(), expected[5]);
}

TEST(ChartValueFormatTest, ShortensFromAThousandUpAndKeepsTwoDecimalsBelow) {
  struct Case {
    double value;
    const char* expected;
  };
  // The unit is chosen before rounding: 999999 is below a million, so it is divided by 1000 and
  // rounds to 1000.0K. Negative values are not shortened, and one that rounds to zero loses its
  // minus sign.
  const Case cases[] = {
      {1500000, "1.5M"},       {2345678, "2.3M"},        {1000000, "1.0M"},         {1000, "1.0K"},
      {999999, "1000.0K"},     {999.999, "1000.00"},     {12.5, "12.50"},           {0, "0.00"},
      {-2500, "-2500.00"},     {-1500000, "-1500000.00"}, {0.004, "0.00"},          {-0.001, "0.00"},
      {1e12, "1000000.0M"},
      {std::numeric_limits<double>::quiet_NaN(), "0.00"},
      {std::numeric_limits<double>::infinity(), "0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatChartValue(c.value), QString::fromUtf8(c.expected)) << c.value;
}

TEST(ChartValueFormatTest, CurrencyIsTurkishLiraWithTwoDecimals) {
  struct Case {
    double amount;
    const char* expected;
  };
  // Dots group the thousands and a comma starts the decimals. The minus stands before the currency
  // sign, and is dropped when the amount rounds to zero, as with -0.001.
  const Case cases[] = {
      {1234.5, "₺1.234,50"},  {0, "₺0,00"},        {1000000, "₺1.000.000,00"}, {0.005, "₺0,01"},
      {-2.5, "-₺2,50"},       {-0.001, "₺0,00"},   {99.999, "₺100,00"},
      {std::numeric_limits<double>::quiet_NaN(), "₺0,00"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatCurrencyValue(c.amount), QString::fromUtf8(c.expected)) << c.amount;
}

TEST(PaymentTypeSeriesLabelTest, NormalisesAndNamesThePaymentTypes) {
  struct Case {
    std::optional<QString> label;
    const char* normalised;
    const char* shown;
  };
  // Normalising trims the text and drops the "PaymentType." prefix. An unknown type is shown
  // trimmed but with its prefix kept: " PaymentType.Other " normalises to "Other" yet is shown as
  // "PaymentType.Other".
  const Case cases[] = {
      {QStringLiteral("PaymentType.Cash"), "Cash", "Nakit"},
      {QStringLiteral("  CreditCard "), "CreditCard", "Kredi Kartı"},
      {QStringLiteral("PaymentType.FoodCard"), "FoodCard", "Yemek Fişi"},
      {QStringLiteral("CurrentAccount"), "CurrentAccount", "Cari"},
      {QStringLiteral("PaymentType.Partial"), "Partial", "Parçalı Ödeme"},
      {QStringLiteral("BankTransfer"), "BankTransfer", "Havale/EFT"},
      {QStringLiteral("LinkPayment"), "LinkPayment", "Link Ödeme"},
      {QStringLiteral("cash"), "cash", "cash"},  // case matters
      {QStringLiteral(" PaymentType.Other "), "Other", "PaymentType.Other"},
      {QStringLiteral("PaymentType."), "", "PaymentType."},
      {QStringLiteral("   "), "", ""},
      {QStringLiteral(""), "", ""},
      {std::nullopt, "", ""},
  };
  const AppLocalizations& texts = AppLocalizationsProvider::current();
  for (const Case& c : cases) {
    const std::string name = c.label ? c.label->toStdString() : "absent";
    EXPECT_EQ(normalizePaymentTypeSeriesLabel(c.label), QString::fromUtf8(c.normalised)) << name;
    EXPECT_EQ(localizedPaymentTypeSeriesLabel(texts, c.label), QString::fromUtf8(c.shown)) << name;
  }
}

}  // namespace
}  // namespace oklavo
