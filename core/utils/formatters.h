#pragma once
// Display formatting of money, quantities, discounts and currency symbols,
// following Turkish conventions: decimal comma, grouping point, "₺".

#include <QString>
#include <QtGlobal>
#include <optional>

namespace oklavo {

class KurusFormatter {
 public:
  // The amount in lira with two decimals and thousands grouping, without a
  // currency symbol: 123456 -> "1.234,56", 5 -> "0,05", -250 -> "-2,50".
  static QString withoutSymbol(qint64 kurus);
  // "₺" directly followed by `withoutSymbol`: 123456 -> "₺1.234,56".
  static QString toDisplay(qint64 kurus);
};

// A quantity: whole numbers as their integer digits, otherwise rounded to
// three decimals with trailing zeros dropped, decimal comma, no grouping
// (2.0 -> "2", 1.5 -> "1,5", 12.3456 -> "12,346").
QString formatDecimalQuantity(double value);

// A measured value with exactly `decimals` decimals (0 to 6), decimal comma,
// no grouping: a scale reading (0.5, 3) -> "0,500"; -0.0004 -> "0,000".
QString formatFixedDecimals(double value, int decimals);

// A lira amount as `KurusFormatter::withoutSymbol` of its kuruş, rounded half
// away from zero: 1234.5 -> "1.234,50". Not finite: "0,00".
QString formatLiraAmount(double lira);
// The same without thousands grouping, where a screen writes its amounts
// ungrouped: 1234.5 -> "1234,50", -7 -> "-7,00".
QString formatLiraAmountUngrouped(double lira);

// A discount percentage without the percent sign: whole numbers without
// decimals, otherwise rounded to two decimals with trailing zeros dropped
// (12.5 -> "12,5", 33.333 -> "33,33", 0.004 -> "0").
QString formatDiscountPercent(double value);

// "$" for USD, "€" for EUR (any letter case), "₺" for anything else.
QString currencySymbolFor(const std::optional<QString>& currencyCode);

}  // namespace oklavo
