/*
 * Checks the plain functions behind the basket views: search matching, price display, keypad text
 * rules, discount arithmetic and the short texts of bills and overlays. Nothing here needs an
 * engine, a server or an event loop; a case builds its input, calls the function and compares the
 * result. Items come from line(), which fills in no discount fields, so a case sets those itself.
 * Keypad cases run through type(), which feeds each accepted text back in as the start of the next
 * key. The line-detail keypads write a decimal comma, while the basket-discount and bill keypads
 * keep a point.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/utils/formatters.h"
#include "feature/basket/util/basket_search.h"
#include "feature/basket/view/basket_line_rules.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

// Every item gets the same line id and product id, so a case that puts several into one state has
// to number them itself. The line total is worked out once, 2 × 10 = 20, and does not follow later
// changes to the fields.
BasketItem line(QString name, double quantity, double unitPrice) {
  BasketItem item;
  item.lineId = QStringLiteral("L1");
  item.productId = QStringLiteral("P1");
  item.productName = std::move(name);
  item.quantity = quantity;
  item.unitPrice = unitPrice;
  item.lineTotal = quantity * unitPrice;
  return item;
}

// Feeds the keys one by one; a refused key leaves the text as it was.
template <typename Keypad>
QString type(QString text, const QStringList& keys, Keypad keypad) {
  for (const QString& key : keys) {
    // An empty optional means the key was refused. The result of type() cannot tell a refusal from
    // an accepted key that changes nothing, so refusals that matter are checked by calling the
    // keypad directly.
    if (const auto next = keypad(text, key)) text = *next;
  }
  return text;
}

TEST(BasketSearch, FoldsTurkishLettersAndMatchesNameIdShortCodeAndBarcode) {
  BasketItem kebap = line(QStringLiteral("İSTANBUL KEBAP"), 1, 10);
  BasketItem cay = line(QStringLiteral("ÇAY"), 1, 10);
  BasketItem cola = line(QStringLiteral("Coca Cola"), 1, 10);
  cola.barcodes = ReadOnlyList<QString>(std::vector<QString>{QStringLiteral("8690001")});
  BasketItem su = line(QStringLiteral("su"), 1, 10);
  struct Case { const BasketItem* item; const char* query; bool match; };
  // "cc" stands nowhere as a run in the name, id or barcode of the cola; it is the first letters
  // of its two words. "0001" is the end of the barcode and "ANBU" the middle of a word, so a match
  // need not start at the beginning. A query of blanks matches, which keeps the whole list
  // visible.
  const Case cases[] = {
      {&kebap, "ist", true},  {&cay, "cay", true},   {&su, "SU", true},      {&cola, "cc", true},
      {&cola, "0001", true},  {&cola, "P1", true},   {&kebap, "xyz", false}, {&cay, "   ", true},
      {&kebap, "ANBU", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(basketItemMatchesSearch(*c.item, QString::fromUtf8(c.query)), c.match)
        << c.item->productName.toStdString() << " / " << c.query;
  }
  EXPECT_EQ(normalizeTurkishSearch(QStringLiteral("IĞDIR Şöğüt")), QStringLiteral("igdir sogut"));
}

TEST(BasketLinePrice, StrikesOwnDiscountsAndShowsTheBasketShareInTheUnitPrice) {
  // The line's own discount: 12 down to 10 on two pieces is 4 in total and 2 / 12 = 16.67 %. The
  // old unit price is struck through and the lower one shown beside it.
  BasketItem discounted = line(QStringLiteral("A"), 2, 10);
  discounted.discount = 4;
  discounted.originalUnitPrice = 12;
  discounted.discountPercentage = 16.67;
  const auto a = BasketLinePriceDisplay::fromItem(discounted);
  EXPECT_TRUE(a.showStrikethrough);
  EXPECT_DOUBLE_EQ(a.referenceUnitPrice, 12);
  EXPECT_DOUBLE_EQ(a.displayUnitPrice, 10);
  EXPECT_EQ(basketMoney(a.referenceUnitPrice, QStringLiteral("₺")), QStringLiteral("₺12,00"));

  // Here the whole discount of 2 is the line's share of a basket discount. It is added back to the
  // unit price, 9 + 2 / 2 = 10, which equals the original price, so there is nothing to strike
  // through.
  BasketItem shared = line(QStringLiteral("B"), 2, 9);
  shared.basketLineDiscount = 2;
  shared.discount = 2;
  shared.originalUnitPrice = 10;
  const auto b = BasketLinePriceDisplay::fromItem(shared);
  EXPECT_DOUBLE_EQ(b.displayUnitPrice, 10);
  EXPECT_FALSE(b.showStrikethrough);
  EXPECT_DOUBLE_EQ(b.basketLineDiscount, 2);

  // Money has two decimals and no thousands separator here, while quantities drop trailing zeros
  // and go up to three decimals.
  EXPECT_EQ(basketMoney(1234.5, QStringLiteral("$")), QStringLiteral("$1234,50"));
  EXPECT_EQ(formatSheetQuantity(2.5), QStringLiteral("2,5"));
  EXPECT_EQ(formatSheetQuantity(3.0), QStringLiteral("3"));
  EXPECT_EQ(formatSheetQuantity(0.125), QStringLiteral("0,125"));
}

TEST(BasketLineDetailKeypad, QuantityHoldsThreeDecimalsAndNoLeadingZero) {
  auto q = [](const QString& t, const QString& k) { return quantityKeypad(t, k); };
  struct Case { QString start; QStringList keys; QString result; };
  // The point key is written as a comma, gains a zero in front when it comes first and is refused
  // the second time. BACKSPACE on an empty text must leave it empty.
  const Case cases[] = {
      {QString(), {"."}, "0,"},
      {QString(), {"0", "5"}, "0"},                       // 05 is refused
      {QString(), {"0", ".", "5"}, "0,5"},
      {QString(), {"1", ".", "1", "2", "3", "4"}, "1,123"},  // a fourth decimal is refused
      {QString(), {"1", "0", "0", "0", "0"}, "10000"},
      {QString(), {"1", ".", "."}, "1,"},
      {"12", {"BACKSPACE", "BACKSPACE", "BACKSPACE"}, ""},
      {"1234567890", {"1"}, "1234567890"},                 // at most 10 whole digits
  };
  for (const Case& c : cases) EXPECT_EQ(type(c.start, c.keys, q), c.result) << c.keys.join(' ').toStdString();
}

TEST(BasketLineDetailKeypad, DiscountTextStopsAtHundredPercentAndTwelveCharacters) {
  auto pct = [](const QString& t, const QString& k) { return lineDiscountKeypad(t, k, LineDiscountType::percentage); };
  auto amount = [](const QString& t, const QString& k) { return lineDiscountKeypad(t, k, LineDiscountType::amount); };
  // The percent limit looks at the value the key would produce, not at the length: 1000, 150 and
  // 101 are all over 100, so the last key is dropped and 100, 15 and 10 remain.
  EXPECT_EQ(type({}, {"1", "0", "0", "0"}, pct), QStringLiteral("100"));
  EXPECT_EQ(type({}, {"1", "5", "0"}, pct), QStringLiteral("15"));
  EXPECT_EQ(type({}, {"1", "0", "1"}, pct), QStringLiteral("10"));
  // The start text already has twelve characters, so one more digit is refused although an amount
  // has no upper value here.
  EXPECT_EQ(type(QStringLiteral("123456789012"), {"3"}, amount), QStringLiteral("123456789012"));
  EXPECT_EQ(type({}, {".", "5"}, amount), QStringLiteral("0,5"));
}

TEST(BasketLineDetailPreview, NewLineTotalsOfTheThreeTypes) {
  BasketItem item = line(QStringLiteral("A"), 3, 10);
  item.originalUnitPrice = 10;
  // The line is 3 × 10 = 30. A direct price replaces the unit price, 3 × 4 = 12; ten percent
  // leaves 27; an amount comes off the line and not off each piece.
  EXPECT_DOUBLE_EQ(previewLineTotal(item, LineDiscountType::directPrice, 4), 12);
  EXPECT_DOUBLE_EQ(previewLineTotal(item, LineDiscountType::percentage, 10), 27);
  EXPECT_DOUBLE_EQ(previewLineTotal(item, LineDiscountType::amount, 100), 0);  // never below 0
  BasketItem noOriginal = line(QStringLiteral("B"), 2, 9);
  noOriginal.discount = 2;  // base falls back to (18 + 2) / 2
  EXPECT_DOUBLE_EQ(lineDiscountBaseUnitPrice(noOriginal), 10);
}

TEST(BasketDiscountKeypad, LimitsFormattingAndDiscountAmounts) {
  // Builds a keypad with its own ceiling. The inner lambda copies max because it is called after
  // the outer one has returned.
  auto upTo = [](double max) { return [max](const QString& t, const QString& k) { return basketDiscountKeypad(t, k, max); }; };
  EXPECT_EQ(type({}, {"."}, upTo(100)), QStringLiteral("0."));
  EXPECT_EQ(type({}, {".", "."}, upTo(100)), QStringLiteral("0."));
  // Called directly, because type() would give an empty text whether or not the key was refused.
  EXPECT_FALSE(basketDiscountKeypad({}, QStringLiteral("BACKSPACE"), 100));
  EXPECT_EQ(type({}, {"1", "0", "0", "0"}, upTo(100)), QStringLiteral("100"));
  EXPECT_EQ(type({}, {"2", "5", "1"}, upTo(250)), QStringLiteral("25"));
  EXPECT_EQ(type({}, {"2", "5", "0"}, upTo(250)), QStringLiteral("250"));  // equal is accepted

  // The typed text keeps a point for decimals; for display the point becomes a comma and points
  // group the thousands. A separator just typed has to survive, or the cashier would not see that
  // key take effect.
  EXPECT_EQ(formatBasketDiscountInput(QStringLiteral("1234")), QStringLiteral("1.234"));
  EXPECT_EQ(formatBasketDiscountInput(QStringLiteral("1234.5")), QStringLiteral("1.234,5"));
  EXPECT_EQ(formatBasketDiscountInput(QStringLiteral("1234.")), QStringLiteral("1.234,"));
  EXPECT_EQ(formatBasketDiscountInput(QStringLiteral("0.")), QStringLiteral("0,"));

  // The third argument changes meaning with the type: a percentage, the new total, or the amount
  // itself. A new total equal to the base gives no discount, and an amount of 150 on 100 is cut to
  // 100.
  EXPECT_DOUBLE_EQ(basketDiscountAmount(BasketDiscountType::percentage, 100, 99.5), 99.5);
  EXPECT_DOUBLE_EQ(basketDiscountAmount(BasketDiscountType::directPrice, 100, 100), 0);
  EXPECT_DOUBLE_EQ(basketDiscountAmount(BasketDiscountType::amount, 100, 150), 100);
  EXPECT_DOUBLE_EQ(parseBasketDiscountInput(QStringLiteral("-5")), 0);
}

// The discount the sheet reports is whole kuruş, rounded half away from zero
// once from the total in kuruş, so the total less it is the new total the
// back-end sends; a half must not fall to the double below it (65,155 is
// 65,15499... as a double).
TEST(BasketDiscountAmount, WholeKurusThatAddUpToTheNewTotal) {
  struct Case {
    BasketDiscountType type;
    double base, input;
    const char* discount;  // as the cashier reads it
    const char* newTotal;
  };
  // For 1.15 at 50 % the discount is 57.5 kuruş, rounded to 58, which leaves 57. In the last row
  // the typed total is rounded first, 586.365 to 586.37, and the discount is what remains, 65.15;
  // rounding the difference 65.155 instead would give 65.16 and break the sum.
  const Case cases[] = {
      {BasketDiscountType::percentage, 651.52, 10, "₺65,15", "586,37"},
      {BasketDiscountType::percentage, 651.55, 10, "₺65,16", "586,39"},
      {BasketDiscountType::percentage, 1.15, 50, "₺0,58", "0,57"},
      {BasketDiscountType::percentage, 0.05, 10, "₺0,01", "0,04"},
      {BasketDiscountType::percentage, 20.10, 12.5, "₺2,51", "17,59"},
      {BasketDiscountType::percentage, 10.05, 50, "₺5,03", "5,02"},
      {BasketDiscountType::percentage, 100, 33.33, "₺33,33", "66,67"},
      {BasketDiscountType::amount, 651.52, 0.125, "₺0,13", "651,39"},
      {BasketDiscountType::directPrice, 651.52, 586.365, "₺65,15", "586,37"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("type %1, base %2, input %3").arg(int(c.type)).arg(c.base).arg(c.input).toStdString());
    const double d = basketDiscountAmount(c.type, c.base, c.input);
    EXPECT_EQ(basketMoney(d, QStringLiteral("₺")), QString::fromUtf8(c.discount));
    EXPECT_EQ(formatLiraAmountUngrouped(c.base - d), QString::fromUtf8(c.newTotal));
    // The texts alone would not prove the rounding: an unrounded 65.152 also prints as 65,15 and
    // leaves 586,37. This line demands a whole number of kuruş in the value itself.
    EXPECT_DOUBLE_EQ(d * 100.0, std::round(d * 100.0)) << "whole kuruş";
  }
}

TEST(BillLineKeypad, PointDecimalsTwelveCharactersAndPercentLimit) {
  // The last argument turns the limit of 100 on or off; the twelve-character limit is checked with
  // it off.
  auto pct = [](const QString& t, const QString& k) { return billLineKeypad(t, k, true); };
  auto price = [](const QString& t, const QString& k) { return billLineKeypad(t, k, false); };
  EXPECT_EQ(type({}, {".", ".", "5"}, price), QStringLiteral("0.5"));
  EXPECT_EQ(type(QStringLiteral("123456789012"), {"9"}, price), QStringLiteral("123456789012"));
  EXPECT_EQ(type({}, {"1", "0", "0"}, pct), QStringLiteral("100"));
  EXPECT_EQ(type({}, {"1", "0", "1"}, pct), QStringLiteral("10"));
  EXPECT_FALSE(billLineKeypad({}, QStringLiteral("BACKSPACE"), false));
  EXPECT_EQ(formatDiscountLimit(5), QStringLiteral("5"));
  EXPECT_EQ(formatDiscountLimit(12.5), QStringLiteral("12,5"));
}

TEST(BasketScreenStates, OverlayMessageFirstErrorAndSystemBack) {
  BasketState s;
  s.addProductState = BasketOperationState::loading();
  s.cancelBasketState = BasketOperationState::loading();
  // Both operations are running. With true the add message comes first; with false it is left out,
  // so the cancel message shows, and with only the add running there is no message at all.
  EXPECT_EQ(basketOverlayMessage(s, true), QStringLiteral("Ürün ekleniyor..."));
  EXPECT_EQ(basketOverlayMessage(s, false), QStringLiteral("Sepet boşaltılıyor..."));
  s = BasketState();
  s.addProductState = BasketOperationState::loading();
  EXPECT_FALSE(basketOverlayMessage(s, false));

  s = BasketState();
  // Two errors stand at once, and the one picked depends on a fixed order of the operations: the
  // removal comes before the discount.
  s.applyDiscountState = BasketOperationState::error(QStringLiteral("ikinci"));
  s.removeProductState = BasketOperationState::error(QStringLiteral("birinci"));
  EXPECT_EQ(firstBasketError(s), QStringLiteral("birinci"));

  s = BasketState();
  // From here the conditions pile up, each new one taking over from the last: table mode, then the
  // payment page, then a sale being started, which blocks the back action altogether.
  EXPECT_EQ(basketSystemBackAction(false, s), BasketSystemBackAction::allowPop);
  EXPECT_EQ(basketSystemBackAction(true, s), BasketSystemBackAction::leaveTableMode);
  s.mobileScreenPageIndex = 1;
  EXPECT_EQ(basketSystemBackAction(true, s), BasketSystemBackAction::backToBasketPage);
  s.startSaleState = BasketOperationState::loading();
  EXPECT_EQ(basketSystemBackAction(true, s), BasketSystemBackAction::blocked);
}

TEST(BillViews, ItemChipAndOpenTime) {
  auto stateOf = [](std::initializer_list<double> quantities) {
    BasketState s;
    int n = 0;
    for (double q : quantities) {
      BasketItem item = line(QStringLiteral("X"), q, 1);
      // Lines are looked up by line id, and line() gives them all the same one, so each needs its
      // own number here.
      item.lineId = QString::number(++n);
      s.items.insert(item);
    }
    return s;
  };
  // The number of kinds is left out when it equals the number of products, as with three single
  // lines. 1 + 2 gives 3 products of 2 kinds, and a fractional sum, 1 + 1.4, is shown as it is.
  EXPECT_EQ(billItemChip(stateOf({1, 1, 1})), QStringLiteral("3 ürün"));
  EXPECT_EQ(billItemChip(stateOf({1, 2})), QStringLiteral("3 ürün · 2 çeşit"));
  EXPECT_EQ(billItemChip(stateOf({1, 1.4})), QStringLiteral("2,4 ürün"));
  // A part that is zero is dropped: 120 minutes is two hours with no minutes, 75 is one hour and
  // fifteen.
  EXPECT_EQ(formatOpenMinutes(45), QStringLiteral("45 dk"));
  EXPECT_EQ(formatOpenMinutes(120), QStringLiteral("2 sa"));
  EXPECT_EQ(formatOpenMinutes(75), QStringLiteral("1 sa 15 dk"));
}

}  // namespace
}  // namespace oklavo
