#pragma once
// The rules of the basket screen that do not need a view: price display of a
// line, the entries typed on the keypads of the sheets, the previews of a
// line discount, the loading overlay's message and the first error of a
// basket state.

#include <QString>
#include <optional>

#include "feature/basket/model/basket_state.h"

namespace oklavo {

// How a line's price is shown: the unit price with its share of the basket
// discount, the "was" price, whether that is struck through, and the share.
struct BasketLinePriceDisplay {
  double displayUnitPrice = 0.0;
  double referenceUnitPrice = 0.0;
  bool showStrikethrough = false;
  double basketLineDiscount = 0.0;

  static BasketLinePriceDisplay fromItem(const BasketItem& line);
  bool operator==(const BasketLinePriceDisplay&) const = default;
};

// The symbol followed by the amount with two decimals and a decimal comma,
// without grouping: "₺1234,50".
QString basketMoney(double amount, const QString& symbol);
// A whole number without decimals, else at most three decimals without
// trailing zeros, with a comma: 2, 1,5, 0,125.
QString formatSheetQuantity(double quantity);
// "1,5" and "1.5" alike; none when the text is not a number.
std::optional<double> parseCommaNumber(const QString& text);

enum class LineDiscountType { percentage, amount, directPrice };

// The base unit price of a line discount: the overridden price, else the
// original unit price when positive, else (line total + discount) / quantity.
double lineDiscountBaseUnitPrice(const BasketItem& line);
// The line total a discount of `value` of `type` would leave.
double previewLineTotal(const BasketItem& line, LineDiscountType type, double value);

// The line detail sheet's keypad on its quantity text (comma decimals, at
// most 10 whole digits and 3 decimals, no leading zero). None: refused.
std::optional<QString> quantityKeypad(const QString& text, const QString& key);
// The line detail sheet's keypad on its discount text (comma decimals, at
// most 12 characters, a percentage at most 100). None: refused.
std::optional<QString> lineDiscountKeypad(const QString& text, const QString& key, LineDiscountType type);

// The basket discount sheet's keypad: "." decimals, nothing above `maximum`.
std::optional<QString> basketDiscountKeypad(const QString& text, const QString& key, double maximum);
// 1234.5 typed shows as "1.234,5".
QString formatBasketDiscountInput(const QString& text);
// Trimmed, "," read as "."; unreadable or negative counts as 0.
double parseBasketDiscountInput(const QString& text);
enum class BasketDiscountType { percentage, amount, directPrice };
// The discount amount in whole kuruş, clamped to 0 ... base, as the back-end
// takes it off: a percentage (to hundredths) of the base in kuruş, rounded
// half away from zero once; an amount or a new total to the kuruş. The
// cashier's figures (discount, new total) are then the back-end's.
double basketDiscountAmount(BasketDiscountType type, double base, double input);

// The bill line sheet's keypad: "." decimals, at most 12 characters, a
// percentage at most 100.
std::optional<QString> billLineKeypad(const QString& text, const QString& key, bool percentage);
// A limit written as a whole number when it has no fraction, else with ",".
QString formatDiscountLimit(double limit);

// The loading overlay's message for a state, or none (no overlay). On wide
// screens adding a product shows none.
std::optional<QString> basketOverlayMessage(const BasketState& state, bool narrow);
// The message of the first operation in error, in the screen's order.
std::optional<QString> firstBasketError(const BasketState& state);

enum class BasketSystemBackAction { allowPop, backToBasketPage, leaveTableMode, blocked };
BasketSystemBackAction basketSystemBackAction(bool tableMode, const BasketState& state);

// The compact bill bar's item chip: "3 ürün" when the line count equals the
// rounded total quantity, else "3 ürün · 2 çeşit".
QString billItemChip(const BasketState& state);
// "45 dk", "2 sa", "1 sa 15 dk".
QString formatOpenMinutes(int minutes);

}  // namespace oklavo
