/*
 * Checks the text helpers for money, quantities, percentages, currency symbols, product short
 * codes and image addresses. Nearly all tests are tables of input and expected text run through
 * one loop, with the failing input printed beside the mismatch. Expected texts follow Turkish
 * conventions: a comma before decimals, dots between thousands for money, and dotted and dotless i
 * kept apart. The image tests differ in that they change a base address shared by the whole
 * process, so a fixture restores it.
 */
#include "core/utils/formatters.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/utils/full_image_url.h"
#include "core/utils/product_short_code.h"

namespace oklavo {
namespace {

TEST(KurusFormatterTest, FormatsKurusAsTurkishLira) {
  struct Case {
    qint64 kurus;
    const char* withoutSymbol;
  };
  // Amounts are whole kuruş, so 123456 reads as 1.234,56 and 5 is padded to 0,05. The minimum
  // qint64 has no positive counterpart in the type, so a formatter that simply negated the value
  // would overflow on that row.
  const Case cases[] = {
      {123456, "1.234,56"},       {5, "0,05"},           {-250, "-2,50"},       {0, "0,00"},
      {100, "1,00"},              {99999, "999,99"},     {100000, "1.000,00"},  {-123456789, "-1.234.567,89"},
      {100000000, "1.000.000,00"}, {-5, "-0,05"},
      {std::numeric_limits<qint64>::max(), "92.233.720.368.547.758,07"},
      {std::numeric_limits<qint64>::min(), "-92.233.720.368.547.758,08"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KurusFormatter::withoutSymbol(c.kurus), QString::fromUtf8(c.withoutSymbol)) << c.kurus;
    // The symbol goes in front of the complete text, so a negative amount has its minus sign after
    // it: -250 gives ₺-2,50.
    EXPECT_EQ(KurusFormatter::toDisplay(c.kurus), QStringLiteral("₺") + QString::fromUtf8(c.withoutSymbol)) << c.kurus;
  }
  EXPECT_EQ(KurusFormatter::toDisplay(0), QStringLiteral("₺0,00"));
  EXPECT_EQ(KurusFormatter::toDisplay(100000000), QStringLiteral("₺1.000.000,00"));
}

TEST(QuantityFormatTest, WholeNumbersBareOthersToThreeDecimals) {
  struct Case {
    double value;
    const char* expected;
  };
  // Rounding comes before trailing zeros are dropped: 1.0004 rounds to 1,000 and ends as 1, and
  // 2.9999 ends as 3. A negative value that rounds to zero loses its sign, and NaN and infinity
  // read as 0. Thousands are not grouped here, unlike money.
  const Case cases[] = {
      {2.0, "2"},           {0.0, "0"},         {1.5, "1,5"},         {0.125, "0,125"},   {12.3456, "12,346"},
      {1.0004, "1"},        {0.0004, "0"},      {-1.5, "-1,5"},       {-0.0004, "0"},     {1234567.25, "1234567,25"},
      {1e15, "1000000000000000"},               {2.9999, "3"},        {-3.0, "-3"},       {0.1, "0,1"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},                {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatDecimalQuantity(c.value), QString::fromUtf8(c.expected)) << c.value;
}

TEST(DiscountPercentFormatTest, WholeNumbersBareOthersToTwoDecimals) {
  struct Case {
    double value;
    const char* expected;
  };
  // Same scheme with two decimals: 99.999 rounds up to 100,00 and is shown as 100, while 0.004 and
  // -0.001 both become a plain 0.
  const Case cases[] = {
      {10.0, "10"}, {12.5, "12,5"}, {7.25, "7,25"}, {0.004, "0"}, {33.333, "33,33"}, {0.5, "0,5"},
      {100.0, "100"}, {99.999, "100"}, {-2.5, "-2,5"}, {-0.001, "0"}, {0.0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatDiscountPercent(c.value), QString::fromUtf8(c.expected)) << c.value;
}

TEST(FixedDecimalsFormatTest, ExactDecimalsWithAComma) {
  struct Case {
    double value;
    int decimals;
    const char* expected;
  };
  // Trailing zeros stay here, so 0.5 with three decimals is 0,500. With zero decimals the comma
  // goes too, and a request for nine decimals yields six.
  const Case cases[] = {
      {0.5, 3, "0,500"},    {1.25, 3, "1,250"},   {12.3456, 3, "12,346"}, {2.0, 3, "2,000"}, {1234.5, 2, "1234,50"},
      {-0.0004, 3, "0,000"}, {-1.5, 1, "-1,5"},   {7.0, 0, "7"},          {0.5, 9, "0,500000"},
      {std::numeric_limits<double>::quiet_NaN(), 3, "0,000"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatFixedDecimals(c.value, c.decimals), QString::fromUtf8(c.expected)) << c.value;
}

TEST(LiraAmountFormatTest, KurusRoundedThenGrouped) {
  struct Case {
    double lira;
    const char* expected;
  };
  // The lira value is rounded to whole kuruş first, with a half going up in these rows: 42.025 is
  // 4202.5 kuruş, becomes 4203 and prints as 42,03. Infinity prints as zero.
  const Case cases[] = {{1234.5, "1.234,50"}, {0.0, "0,00"},  {42.025, "42,03"}, {-12.5, "-12,50"},
                        {1e6, "1.000.000,00"}, {0.005, "0,01"}, {std::numeric_limits<double>::infinity(), "0,00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(formatLiraAmount(c.lira), QString::fromUtf8(c.expected)) << c.lira;
    // The expected ungrouped text is the grouped one without its dots, which works because the
    // decimal mark is a comma: 1.234,50 becomes 1234,50.
    EXPECT_EQ(formatLiraAmountUngrouped(c.lira), QString::fromUtf8(c.expected).remove(QLatin1Char('.'))) << c.lira;
  }
}

TEST(CurrencySymbolTest, KnownCodesInAnyCaseOthersLira) {
  EXPECT_EQ(currencySymbolFor(QStringLiteral("USD")), QStringLiteral("$"));
  EXPECT_EQ(currencySymbolFor(QStringLiteral("usd")), QStringLiteral("$"));
  EXPECT_EQ(currencySymbolFor(QStringLiteral("EUR")), QStringLiteral("€"));
  EXPECT_EQ(currencySymbolFor(QStringLiteral("eUr")), QStringLiteral("€"));
  // A code without a symbol of its own falls back to lira instead of showing the code, just as a
  // null string and an absent value do.
  EXPECT_EQ(currencySymbolFor(QStringLiteral("GBP")), QStringLiteral("₺"));
  EXPECT_EQ(currencySymbolFor(QStringLiteral("TRY")), QStringLiteral("₺"));
  EXPECT_EQ(currencySymbolFor(QString()), QStringLiteral("₺"));
  EXPECT_EQ(currencySymbolFor(std::nullopt), QStringLiteral("₺"));
}

TEST(TurkishUpperCaseTest, DottedAndDotlessIKeepTheirDot) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Locale-independent upper-casing turns i into a dotless I, which is a different letter in
  // Turkish. The pairs i/İ and ı/I therefore have to be mapped separately, and text that is
  // already upper case must come through unchanged.
  const Case cases[] = {
      {"i", "İ"},           {"ı", "I"},           {"istanbul", "İSTANBUL"}, {"ılık", "ILIK"},
      {"çiğ köfte", "ÇİĞ KÖFTE"}, {"şişe", "ŞİŞE"}, {"ÜRÜN", "ÜRÜN"},        {"Iİ", "Iİ"},
      {"su 0,5 l", "SU 0,5 L"}, {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProductShortCode::upperTr(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(ProductShortCodeTest, InitialsOfProductNames) {
  struct Case {
    const char* name;
    const char* expected;
  };
  // Two or more words give the initials of the first two, and a single word gives its first two
  // characters. A leading number is skipped, so "2 Adet Çay" gives AÇ, but a later one ends the
  // search: "Çay 2 bardak" leaves just Çay and gives ÇA. An initial is the word's first character
  // even when that is punctuation, as in "(Ü".
  const Case cases[] = {
      {"Kola Gazoz 330 ml", "KG"},
      {"2 Adet Çay", "AÇ"},
      {"ice tea", "İT"},
      {"Su", "SU"},
      {"12345", "12"},
      {"7", "7"},
      {"10 kg", "KG"},
      {"(Yeni) ürün", "(Ü"},
      {"   ", ""},
      {"", ""},
      {"1 2 3", "12"},                // digits and blanks only: blanks removed, not upper-cased
      {"  ılık süt  ", "IS"},
      {"x", "X"},
      {"ayran", "AY"},
      {"100 %", ""},                  // no word with a letter
      {"Çay 2 bardak", "ÇA"},         // words after the first digit are ignored
      {"- Döner - Dürüm", "DD"},      // a dash is no word
      {"Kahve\tSade", "KS"},
      {"é Lokum", "LO"},              // letters outside Turkish and Latin do not make a word
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProductShortCode::productShortCode(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(ProductShortCodeTest, DoesNotSplitCharactersOutsideTheBasicPlane) {
  // A leading emoji in a word takes two UTF-16 units; the initials keep it whole.
  const QString code = ProductShortCode::productShortCode(QStringLiteral("🍕pizza"));
  // A single word gives two characters, here the emoji and an upper-cased p. Counting UTF-16 units
  // instead would spend both on the emoji and lose the P.
  EXPECT_EQ(code, QStringLiteral("🍕P"));
}

// The base address is static state that other tests in the process can see, so the fixture swaps
// in a known one and puts the old one back afterwards.
class FullImageUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be read before the next line overwrites it, or TearDown would restore the test's own
    // address.
    saved_ = FullImageUrl::baseUrl();
    FullImageUrl::setBaseUrl(QStringLiteral("https://images.example.test/products/"));
  }
  void TearDown() override { FullImageUrl::setBaseUrl(saved_); }
  QString saved_;
};

TEST_F(FullImageUrlTest, RelativePathsGoUnderTheConfiguredBase) {
  // A null path gives no address at all, rather than the bare base.
  EXPECT_EQ(FullImageUrl::get(QString()), std::nullopt);
  EXPECT_EQ(FullImageUrl::get(QStringLiteral("https://cdn.other.test/a.png")),
            QStringLiteral("https://cdn.other.test/a.png"));
  EXPECT_EQ(FullImageUrl::get(QStringLiteral("http://cdn.other.test/a.png")),
            QStringLiteral("http://cdn.other.test/a.png"));
  // The base already ends in a slash, and the joined result has exactly one between base and path.
  EXPECT_EQ(FullImageUrl::get(QStringLiteral("img/123.jpg")),
            QStringLiteral("https://images.example.test/products/img/123.jpg"));
}

}  // namespace
}  // namespace oklavo
