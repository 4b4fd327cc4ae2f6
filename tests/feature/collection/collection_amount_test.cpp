// The amount typed into the collection form: what reads as a number, and
// what is refused before anything is sent.

#include <gtest/gtest.h>

#include "feature/collection/model/collection_amount.h"

namespace oklavo::collection {
namespace {

// Covers the two steps an amount passes: parseAmountText turns text into a number or nullopt, and
// checkAmount then judges that number against an optional limit. Reading is the looser step:
// "1.234" reads as 1.234 and is refused only afterwards, for its decimals.
TEST(CollectionAmount, TextsReadTheWayTurkishAndEnglishKeyboardsWriteThem) {
  // When both separators occur, the last one is the decimal mark, so "1.234,56" and "1,234.56"
  // both give 1234.56. A separator that occurs once on its own is decimal too.
  const struct {
    const char16_t* text;
    std::optional<double> value;
  } rows[] = {
      {u"1.234,56", 1234.56}, {u"1,234.56", 1234.56}, {u"12,5", 12.5},          {u"1.234", 1.234},
      {u"1.234.567,8", 1234567.8}, {u"1 250,00", 1250.0}, {u"  75 ", 75.0},     {u"12\u066B5", 12.5},
      {u"1\u066C250\u066B5", 1250.5}, {u"1.234,5", 1234.5},  {u"1.2.3", std::nullopt}, {u"1e3", std::nullopt},
      {u"-5", std::nullopt},      {u"+5", std::nullopt},   {u"abc", std::nullopt},   {u"", std::nullopt},
      {u"   ", std::nullopt},     {u"1,2,3", std::nullopt}, {u"inf", std::nullopt}, {u"0x10", std::nullopt},
      {u"\u0661\u0662", std::nullopt},
  };
  for (const auto& row : rows) {
    const QString text = QString::fromUtf16(row.text);
    EXPECT_EQ(parseAmountText(text), row.value) << text.toStdString();
  }
}

TEST(CollectionAmount, ZeroTooManyDecimalsAndMoreThanTheDebtAreRefused) {
  // The limit itself is allowed, and binary rounding is forgiven: 0.1 + 0.2 lies slightly above
  // 0.3 as a double yet passes, while 500 against 499.99 is refused.
  const struct {
    std::optional<double> amount;
    std::optional<double> limit;
    AmountProblem problem;
  } rows[] = {
      {std::nullopt, std::nullopt, AmountProblem::missing},
      {0.0, std::nullopt, AmountProblem::notPositive},
      {-10.0, std::nullopt, AmountProblem::notPositive},
      {1.234, std::nullopt, AmountProblem::tooManyDecimals},
      {0.005, std::nullopt, AmountProblem::tooManyDecimals},
      {1234.56, std::nullopt, AmountProblem::none},
      {1234.5, std::nullopt, AmountProblem::none},
      {0.01, std::nullopt, AmountProblem::none},
      {12345678.91, std::nullopt, AmountProblem::none},
      {500.0, 499.99, AmountProblem::overLimit},
      {499.99, 499.99, AmountProblem::none},
      {0.1 + 0.2, 0.3, AmountProblem::none},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(checkAmount(row.amount, row.limit), row.problem) << row.amount.value_or(-1);
  }
}

}  // namespace
}  // namespace oklavo::collection
