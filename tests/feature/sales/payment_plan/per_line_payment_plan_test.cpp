// The per-line payment planner: which basket lines are offered, their kuruş
// amounts, and the ticked lines across basket changes.

#include <gtest/gtest.h>

#include "feature/basket/model/basket_state.h"
#include "feature/sales/cubit/product_payment_plan_cubit.h"
#include "feature/sales/model/product_payment_item_mapper.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

// A unit price of 0.0 stands for "same as the total", which fits the default quantity of 1. A line
// whose unit price really is zero cannot be built with this helper.
BasketItem line(const char* id, double total, double quantity = 1.0, double unitPrice = 0.0, bool paid = false,
                bool complimentary = false) {
  BasketItem item;
  item.lineId = QString::fromLatin1(id);
  item.productName = QStringLiteral("Ürün ") + item.lineId;
  item.lineTotal = total;
  item.quantity = quantity;
  item.unitPrice = unitPrice == 0.0 ? total : unitPrice;
  item.isPaid = paid;
  item.isComplimentary = complimentary;
  return item;
}

// The amount and the unit price are the same because the quantity is 1. Both are whole kuruş, so
// the sums in the tests are exact.
ProductPaymentSelectableItem row(const char* id, long long kurus) {
  return ProductPaymentSelectableItem{QString::fromLatin1(id), QString::fromLatin1(id), kurus, 1.0, kurus};
}

TEST(ProductPaymentItemsTest, OffersUnpaidLinesWithKurusAmounts) {
  // The amount is the line total times 100, rounded to whole kuruş, and is not worked out from
  // quantity and unit price. Line f therefore has amount 1 beside a unit price of 999.
  const std::vector<BasketItem> lines{
      line("a", 10.005),                         // 1000.5000001 -> 1001
      line("b", 1.005),                          // 100.4999... -> 100
      line("c", 5.0, 1.0, 0.0, /*paid*/ true),
      line("d", 7.0, 1.0, 0.0, false, /*complimentary*/ true),
      line("e", 37.49, 1.25, 29.99),             // weighed goods: 1,25 kg at 29,99 ₺ with a discount
      line("f", 0.01, 0.001, 9.99),
  };
  const auto rows = buildProductPaymentSelectableItems(lines);
  // The paid line c and the complimentary line d are left out, so the rows are a, b, e and f, and
  // index 2 below is e.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (ProductPaymentSelectableItem{"a", "Ürün a", 1001, 1.0, 1001}));
  EXPECT_EQ(rows[1].amountKurus, 100);
  EXPECT_EQ(rows[2], (ProductPaymentSelectableItem{"e", "Ürün e", 3749, 1.25, 2999}));
  EXPECT_EQ(rows[3].amountKurus, 1);
  EXPECT_EQ(rows[3].unitPriceKurus, 999);

  // With each line paid or complimentary nothing is left to offer. The ratio then has to be 0
  // although the total it would be divided by is 0, and submitting is not possible.
  const std::vector<BasketItem> settled{line("x", 5.0, 1.0, 0.0, true), line("y", 2.0, 1.0, 0.0, false, true)};
  ProductPaymentPlanCubit empty(buildProductPaymentSelectableItems(settled));
  EXPECT_EQ(empty.state().totalKurus(), 0);
  EXPECT_DOUBLE_EQ(empty.state().selectedRatio(), 0.0);
  EXPECT_FALSE(empty.state().canSubmit());
}

TEST(ProductPaymentItemsTest, QuantityLabels) {
  // Whole quantities lose their fraction, others keep their digits without trailing zeros, and the
  // separator is a dot, not the Turkish comma.
  const std::vector<std::pair<double, QString>> cases{{3.0, "3"}, {0.25, "0.25"}, {1.5, "1.5"}, {2.0, "2"}, {0.1, "0.1"},
                                                      {1.234, "1.234"}};
  for (const auto& [q, label] : cases) {
    ProductPaymentSelectableItem item;
    item.quantity = q;
    EXPECT_EQ(item.quantityLabel(), label) << q;
  }
}

TEST(ProductPaymentPlanCubitTest, TickingSelectsAndSums) {
  ProductPaymentPlanCubit cubit({row("A", 3333), row("B", 3333), row("C", 3334)});
  EXPECT_EQ(cubit.state().selectedMethod, PaymentType::creditCard);
  cubit.toggleItemSelection("B");
  cubit.toggleItemSelection("A");
  // The ids come back in the order of ticking, B before A, not in basket order.
  EXPECT_EQ(cubit.state().selectedLineIdList(), (QStringList{"B", "A"}));
  EXPECT_EQ(cubit.state().selectedKurus(), 6666);
  EXPECT_EQ(cubit.state().remainingKurus(), 3334);
  EXPECT_TRUE(cubit.state().canSubmit());
  cubit.toggleItemSelection("C");
  // 3333 + 3333 + 3334 makes 10000: selected and remaining add up to the total, with no kuruş lost
  // to rounding.
  EXPECT_EQ(cubit.state().selectedKurus() + cubit.state().remainingKurus(), 10000);
  EXPECT_EQ(cubit.state().remainingKurus(), 0);
  EXPECT_DOUBLE_EQ(cubit.state().selectedRatio(), 1.0);
  // Twice ticked is unticked.
  cubit.toggleItemSelection("A");
  // Taking A out of B, A, C keeps the order of the others and leaves 3333 + 3334 = 6667.
  EXPECT_EQ(cubit.state().selectedLineIdList(), (QStringList{"B", "C"}));
  EXPECT_EQ(cubit.state().selectedKurus(), 6667);
}

TEST(ProductPaymentPlanCubitTest, BasketChangesDropGoneLinesAndMethodRules) {
  ProductPaymentPlanCubit cubit({row("A", 100), row("B", 200), row("C", 300)});
  cubit.toggleItemSelection("C");
  cubit.toggleItemSelection("A");
  cubit.selectMethod(PaymentType::cash);
  // A leaves the basket and loses its tick, C stays ticked, and the new line D arrives unticked.
  // The total is taken from the new lines: 200 + 300 + 1 = 501.
  cubit.updateItems({row("B", 200), row("C", 300), row("D", 1)});
  EXPECT_EQ(cubit.state().selectedLineIdList(), (QStringList{"C"}));
  EXPECT_EQ(cubit.state().selectedMethod, PaymentType::cash);
  EXPECT_EQ(cubit.state().totalKurus(), 501);

  int changes = 0;
  // Connected only now, so the ticks and the basket change above are not counted.
  QObject::connect(&cubit, &CubitCore::stateChanged, [&] { ++changes; });
  // Partial is not accepted as a method here and is ignored, and cash is already selected, so
  // neither call publishes a state.
  cubit.selectMethod(PaymentType::partial);
  cubit.selectMethod(PaymentType::cash);
  EXPECT_EQ(changes, 0);
  cubit.selectMethod(PaymentType::currentAccount);
  EXPECT_EQ(changes, 1);
  // Changing the method leaves the ticked lines alone.
  EXPECT_EQ(cubit.state().selectedLineIdList(), (QStringList{"C"}));
}

TEST(ProductPaymentPlanStateTest, SelectionComparesAsASet) {
  ProductPaymentPlanState a{{row("A", 1), row("B", 2)}, {"A", "B"}, PaymentType::cash};
  // The order of ticking does not count in a comparison, although selectedLineIdList keeps it, so
  // these two states are equal.
  ProductPaymentPlanState b{{row("A", 1), row("B", 2)}, {"B", "A"}, PaymentType::cash};
  EXPECT_EQ(a, b);
  b.selectedLineIds = {"B"};
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace oklavo
