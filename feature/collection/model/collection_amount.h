#pragma once
// The amount the cashier types into the collection and payment form, read
// the way Turkish and English keyboards write it, and the checks a
// collection or payment amount passes before anything is sent.
//
//   "1.234,56" and "1,234.56"  1234.56 (the separator that comes last is the
//                              decimal one when both occur)
//   "12,5"                     12.5
//   "1 250,00"                 1250
//   "12٫5"                     12.5 (the Arabic decimal separator)
//   "1.2.3", "1e3", "abc", ""  no amount
//
// Money has two decimals: an amount with a third ("1.234" read as a decimal
// point, "0,005") is refused rather than rounded or taken as thousands.

#include <QString>
#include <optional>

namespace oklavo::collection {

// The number in the text, none when it is no plain decimal number (digits
// with at most one decimal separator after normalising).
std::optional<double> parseAmountText(const QString& text);

enum class AmountProblem {
  none,
  missing,          // nothing readable was typed
  notPositive,      // zero or below
  tooManyDecimals,  // more than two decimals
  overLimit,        // more than may be collected (the open debt)
};

// Checks a parsed amount; `limit`, when given, is the most that may be
// collected (an invoice collection is capped by the party's open debt).
AmountProblem checkAmount(const std::optional<double>& amount, const std::optional<double>& limit = std::nullopt);

// The amount in kuruş, rounded to the nearest; for comparisons of money.
long long toKurus(double amount);

}  // namespace oklavo::collection
