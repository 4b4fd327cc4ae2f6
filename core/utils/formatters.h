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

// A discount percentage without the percent sign: whole numbers without
// decimals, otherwise rounded to two decimals with trailing zeros dropped
// (12.5 -> "12,5", 33.333 -> "33,33", 0.004 -> "0").
QString formatDiscountPercent(double value);

// "$" for USD, "€" for EUR (any letter case), "₺" for anything else.
QString currencySymbolFor(const std::optional<QString>& currencyCode);

}  // namespace oklavo
