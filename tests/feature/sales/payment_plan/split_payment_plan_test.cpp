// The split payment planner: amount entry by keypad and by typing, kuruş
// arithmetic of totals and shares, and the parts that always fit the total.

#include <gtest/gtest.h>

#include "feature/sales/cubit/partial_payment_plan_cubit.h"
#include "feature/sales/model/kurus.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

AmountEntry pressAll(const QStringList& keys) {
  AmountEntry e;
  for (const auto& k : keys) e = e.press(k);
  return e;
}

TEST(AmountEntryTest, KeypadRules) {
  struct Case {
    QStringList keys;
    QString text;
    long long kurus;
  };
  const std::vector<Case> cases{
      {{"."}, "0,", 0},
      {{".", "."}, "0,", 0},
      {{"1", "2", ".", "3", "4", "5"}, "12,34", 1234},
      {{"0", "0", "7"}, "7", 700},
      {{"0", "5"}, "5", 500},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "1"}, "123456789", 12345678900},
      {{"1", "2", "3", "4", "5", "6", "7", ".", "8", "9", "1"}, "1234567,89", 123456789},
      {{"1", "2", "."}, "12,", 1200},
      {{"1", "2", ".", "5"}, "12,5", 1250},
      {{".", "0", "5"}, "0,05", 5},
      {{".", "BACKSPACE"}, "0", 0},
      {{".", "BACKSPACE", "BACKSPACE"}, "", 0},
      {{"BACKSPACE"}, "", 0},
      {{"1", "x"}, "1", 100},  // not a keypad key
  };
  for (const auto& c : cases) {
    const auto e = pressAll(c.keys);
    EXPECT_EQ(e.text(), c.text) << c.keys.join(' ').toStdString();
    EXPECT_EQ(e.kurus(), c.kurus) << c.keys.join(' ').toStdString();
  }
}

TEST(AmountEntryTest, TypedTextAndFromKurus) {
  const std::vector<std::tuple<QString, QString, long long>> typed{
      {"", "", 0},
      {"007", "007", 700},
      {"12.5", "12,5", 1250},
      {"1.234,56", "1,23", 123},
      {"₺ 45", "45", 4500},
      {",5", "0,5", 50},
      {"12,345", "12,34", 1234},
      {"1234567890", "123456789", 12345678900},
      {"abc", "", 0},
  };
  for (const auto& [in, text, kurus] : typed) {
    const auto e = AmountEntry::fromTyped(in);
    EXPECT_EQ(e.text(), text) << in.toStdString();
    EXPECT_EQ(e.kurus(), kurus) << in.toStdString();
  }
  EXPECT_EQ(AmountEntry::fromKurus(12345).text(), "123,45");
  EXPECT_EQ(AmountEntry::fromKurus(100).text(), "1,00");
  EXPECT_EQ(AmountEntry::fromKurus(5).text(), "0,05");
  EXPECT_EQ(AmountEntry::fromKurus(0).text(), "");
  // What the entry shows reads back as the same amount.
  for (long long k : {1LL, 9LL, 10LL, 99LL, 101LL, 3333LL, 123456789LL}) EXPECT_EQ(AmountEntry::fromKurus(k).kurus(), k);
}

TEST(KurusTest, LiraRoundsHalfAwayFromZeroInDoublePrecision) {
  EXPECT_EQ(kurusFromLira(12.345), 1235);
  EXPECT_EQ(kurusFromLira(0.005), 1);
  EXPECT_EQ(kurusFromLira(1.005), 100);  // 100.4999... before rounding
  EXPECT_EQ(kurusFromLira(10.005), 1001);
  EXPECT_EQ(kurusFromLira(100.0), 10000);
  EXPECT_EQ(kurusFromLira(0.125), 13);
  EXPECT_EQ(kurusFromLira(-0.125), -13);
}

// Pays the whole total with the quick shares in the given order, one part per
// share until the rest, and checks that the parts add up exactly.
TEST(PartialPaymentPlanCubitTest, SharesOfAwkwardTotalsAlwaysAddUp) {
  struct Case {
    double total;
    std::vector<PartialAmountShare> shares;
    std::vector<long long> parts;
  };
  using S = PartialAmountShare;
  const std::vector<Case> cases{
      // 100,00 ₺ in three: 33,33 + 33,33 (a third of 66,67, rounded down) + the rest 33,34.
      {100.0, {S::third, S::half, S::remainder}, {3333, 3333, 3334}},
      {0.01, {S::half, S::remainder}, {1}},  // a half of 1 kuruş is nothing; the rest pays it
      {0.02, {S::half, S::remainder}, {1, 1}},
      {10.0, {S::quarter, S::quarter, S::quarter, S::remainder}, {250, 187, 140, 423}},
      {1234.57, {S::third, S::third, S::remainder}, {41152, 27435, 54870}},
  };
  for (const auto& c : cases) {
    PartialPaymentPlanCubit cubit(c.total);
    for (auto share : c.shares) {
      cubit.applyShare(share);
      cubit.addPart();
    }
    std::vector<long long> got;
    for (const auto& p : cubit.state().parts) got.push_back(p.kurus);
    EXPECT_EQ(got, c.parts) << c.total;
    EXPECT_EQ(cubit.state().plannedKurus(), kurusFromLira(c.total));
    EXPECT_EQ(cubit.state().remainingKurus(), 0);
    EXPECT_TRUE(cubit.state().canSubmit());
    EXPECT_DOUBLE_EQ(cubit.state().plannedRatio(), 1.0);
  }
}

TEST(PartialPaymentPlanCubitTest, EntryLimitsAndParts) {
  PartialPaymentPlanCubit cubit(100.0);
  EXPECT_EQ(cubit.state().totalKurus, 10000);
  EXPECT_EQ(cubit.state().selectedMethod, PaymentType::creditCard);
  EXPECT_FALSE(cubit.state().canSubmit());
  EXPECT_DOUBLE_EQ(cubit.state().plannedRatio(), 0.0);

  // Nothing fits above the open amount, nor zero.
  cubit.updateEntryText("100,01");
  EXPECT_FALSE(cubit.state().canAddEntry());
  cubit.addPart();
  EXPECT_FALSE(cubit.state().hasParts());
  cubit.updateEntryText("0,");
  EXPECT_FALSE(cubit.state().canAddEntry());
  cubit.updateEntryText("0");
  EXPECT_FALSE(cubit.state().canAddEntry());

  // Two card parts, then two open-account amounts that merge into one part.
  cubit.updateEntryText("10");
  cubit.addPart();
  cubit.updateEntryText("10");
  cubit.addPart();
  cubit.selectMethod(PaymentType::currentAccount);
  cubit.updateEntryText("20");
  cubit.addPart();
  cubit.updateEntryText("5,5");
  cubit.addPart();
  const auto& parts = cubit.state().parts;
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], (PartialPaymentDraftPart{0, 1000, PaymentType::creditCard}));
  EXPECT_EQ(parts[1], (PartialPaymentDraftPart{1, 1000, PaymentType::creditCard}));
  EXPECT_EQ(parts[2], (PartialPaymentDraftPart{2, 2550, PaymentType::currentAccount}));
  EXPECT_EQ(cubit.state().nextPartId, 3);
  EXPECT_TRUE(cubit.state().entry.isEmpty());
  EXPECT_EQ(cubit.state().selectedMethod, PaymentType::currentAccount);
  EXPECT_EQ(cubit.state().remainingKurus(), 10000 - 4550);

  // Ids are not reused after a removal; an unknown id changes nothing.
  cubit.removePart(0);
  int changes = 0;
  QObject::connect(&cubit, &CubitCore::stateChanged, [&] { ++changes; });
  cubit.removePart(42);
  EXPECT_EQ(changes, 0);
  cubit.selectMethod(PaymentType::cash);
  cubit.applyShare(PartialAmountShare::remainder);
  EXPECT_EQ(cubit.state().entry.text(), "64,50");
  cubit.addPart();
  EXPECT_EQ(cubit.state().parts.back(), (PartialPaymentDraftPart{3, 6450, PaymentType::cash}));
  EXPECT_TRUE(cubit.state().canSubmit());
  // Nothing open: a share does nothing.
  changes = 0;
  cubit.applyShare(PartialAmountShare::half);
  EXPECT_EQ(changes, 0);
}

TEST(PartialPaymentPlanCubitTest, MethodsKeysAndTotalChanges) {
  PartialPaymentPlanCubit cubit(0.1);  // 10 kuruş
  int changes = 0;
  QObject::connect(&cubit, &CubitCore::stateChanged, [&] { ++changes; });
  cubit.selectMethod(PaymentType::partial);  // never the method of a part
  cubit.selectMethod(PaymentType::creditCard);  // already selected
  cubit.pressKey("BACKSPACE");  // empty entry stays empty
  EXPECT_EQ(changes, 0);
  cubit.applyShare(PartialAmountShare::quarter);
  EXPECT_EQ(cubit.state().entry.text(), "0,02");
  cubit.pressKey("9");  // two decimals already
  EXPECT_EQ(cubit.state().entry.text(), "0,02");
  cubit.addPart();
  cubit.selectMethod(PaymentType::cash);
  cubit.pressKey("5");
  ASSERT_EQ(cubit.state().parts.size(), 1u);

  // The same total after rounding changes nothing; a new one drops parts and entry.
  changes = 0;
  cubit.updateTotal(0.1000001);
  EXPECT_EQ(changes, 0);
  cubit.updateTotal(25.0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(cubit.state().totalKurus, 2500);
  EXPECT_FALSE(cubit.state().hasParts());
  EXPECT_TRUE(cubit.state().entry.isEmpty());
  EXPECT_EQ(cubit.state().selectedMethod, PaymentType::cash);
  EXPECT_EQ(cubit.state().nextPartId, 1);

  // A total of zero: nothing can be submitted, the ratio is 0.
  cubit.updateTotal(0.0);
  EXPECT_FALSE(cubit.state().canSubmit());
  EXPECT_DOUBLE_EQ(cubit.state().plannedRatio(), 0.0);
}

TEST(PartialPaymentPlanTextTest, LabelsAndTextForms) {
  EXPECT_EQ(partialAmountShareLabel(PartialAmountShare::half), "½");
  EXPECT_EQ(partialAmountShareLabel(PartialAmountShare::third), "⅓");
  EXPECT_EQ(partialAmountShareLabel(PartialAmountShare::quarter), "¼");
  EXPECT_EQ(partialAmountShareLabel(PartialAmountShare::remainder), "Kalan");
  EXPECT_EQ(toString(PartialAmountShare::remainder), "PartialAmountShare.remainder");
  EXPECT_EQ(toString(PartialPaymentDraftPart{1, 250, PaymentType::cash}),
            "PartialPaymentDraftPart(id: 1, kurus: 250, method: PaymentType.cash)");
}

}  // namespace
}  // namespace oklavo

namespace oklavo {
namespace {

TEST(PartialPaymentPlanHandOverTest, PlansOfAwkwardTotalsPassTheirValidation) {
  for (double total : {100.0, 0.01, 0.03, 1234.57, 99999.99}) {
    PartialPaymentPlanCubit cubit(total);
    cubit.applyShare(PartialAmountShare::third);
    cubit.addPart();
    cubit.selectMethod(PaymentType::currentAccount);
    cubit.applyShare(PartialAmountShare::half);
    cubit.addPart();
    cubit.selectMethod(PaymentType::cash);
    cubit.applyShare(PartialAmountShare::remainder);
    cubit.addPart();
    ASSERT_TRUE(cubit.state().canSubmit()) << total;
    const PartialPaymentPlan plan = cubit.state().toPlan(QStringLiteral("basket-1"));
    EXPECT_EQ(plan.validationError(), std::nullopt) << total;
    EXPECT_EQ(plan.saleId, "basket-1");
    EXPECT_DOUBLE_EQ(plan.totalAmount, total);
    EXPECT_EQ(plan.currency, "TRY");
    EXPECT_FALSE(plan.orderNo);
    EXPECT_TRUE(plan.metadata.isEmpty());
    long long sum = 0;
    for (const auto& part : plan.parts) sum += kurusFromLira(part.amount);
    EXPECT_EQ(sum, kurusFromLira(total)) << total;
  }
  PartialPaymentPlanCubit cubit(100.0);
  cubit.applyShare(PartialAmountShare::third);
  cubit.addPart();
  const auto parts = cubit.state().toParts();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_DOUBLE_EQ(parts[0].amount, 33.33);
  EXPECT_EQ(parts[0].paymentType, PaymentType::creditCard);
  // Not yet covering the total: the plan says so.
  EXPECT_TRUE(cubit.state().toPlan(QStringLiteral("b")).validationError().has_value());
  // Without a basket id the plan has an empty sale id, which it reports.
  EXPECT_EQ(cubit.state().toPlan(QString()).validationError(), QStringLiteral("saleId boş olamaz."));
}

}  // namespace
}  // namespace oklavo
