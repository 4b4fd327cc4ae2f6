// The process-wide sale outcome values: which sale ids are one sale, the
// consumed-id memory, the skip window after a sale, the clears that name a
// sale, the collection pulse, and the steps after a successful sale.

#include "core/payment_flow/sale_outcome_notifiers.h"

#include <gtest/gtest.h>

#include "core/session_mode/relay_request_scope.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

// Checks the process-wide notifiers that tell the rest of the till how a sale or a collection
// ended. Their state is static, so it is reset before and after each test, and a manual clock
// drives the skip window and the end of the collection pulse. A listener copies what the sale
// notifier publishes into `seen`, which lets a test count publications and not just look at the
// last value.
class SaleOutcomeNotifiersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the clock and the listener are installed, so that a test starts from empty
    // values and its own setup is in place afterwards.
    resetSaleOutcomeNotifiersForTesting();
    SaleConfirmedNotifier::setClock(&clock);
    CollectionConfirmedNotifier::setTimers(&clock);
    SaleConfirmedNotifier::value().addListener([this](const SaleConfirmedRecord& r) { seen.push_back(r); });
  }
  void TearDown() override {
    resetSaleOutcomeNotifiersForTesting();
    // The steps are cleared separately, because a test may install lambdas that refer to its local
    // variables, and those are gone by now.
    SaleConfirmedNotifier::setSuccessSteps({});
  }
  testing::ManualClock clock;
  std::vector<SaleConfirmedRecord> seen;
};

TEST_F(SaleOutcomeNotifiersTest, SaleIdFormsAndTheConsumedMemory) {
  // Spaces are trimmed and a lower-case `s-` prefix is dropped, so `s-42` and `42` are one sale.
  // The prefix is case-sensitive and `S-42` stays a different id, while the word null in any case
  // and blank text give no id at all.
  const struct {
    const char* id;
    std::optional<QString> normal;
  } forms[] = {{"s-42", QStringLiteral("42")}, {"  42 ", QStringLiteral("42")}, {"42", QStringLiteral("42")},
               {"S-42", QStringLiteral("S-42")}, {"null", std::nullopt}, {"NuLL", std::nullopt},
               {"", std::nullopt}, {"   ", std::nullopt}};
  for (const auto& f : forms) EXPECT_EQ(SaleConfirmedNotifier::normalizeSaleId(QString::fromLatin1(f.id)), f.normal) << f.id;

  // Marking and asking both go through the normal form, so an id marked as ` s-42` is found as
  // `42`. An id without a normal form is not remembered, as the `null` check below shows.
  SaleConfirmedNotifier::markConsumed(QStringLiteral(" s-42"));
  EXPECT_TRUE(SaleConfirmedNotifier::isConsumed(QStringLiteral("42")));
  EXPECT_FALSE(SaleConfirmedNotifier::isConsumed(QStringLiteral("S-42")));
  SaleConfirmedNotifier::markConsumed(QStringLiteral("null"));
  EXPECT_FALSE(SaleConfirmedNotifier::isConsumed(QStringLiteral("null")));

  // A consumed sale neither publishes nor starts the skip window.
  SaleConfirmedNotifier::notifySaleConfirmed(true, {.isSuccessPayment = true, .saleId = QStringLiteral("s-42")});
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(SaleConfirmedNotifier::shouldSkipGetActiveBasketAfterSale());

  // Twenty more: the first is forgotten and published again.
  for (int i = 0; i < SaleConfirmedNotifier::kConsumedLimit; ++i) SaleConfirmedNotifier::markConsumed(QString::number(1000 + i));
  EXPECT_FALSE(SaleConfirmedNotifier::isConsumed(QStringLiteral("42")));
  EXPECT_TRUE(SaleConfirmedNotifier::isConsumed(QStringLiteral("1000")));
  SaleConfirmedNotifier::notifySaleConfirmed(true, {.saleId = QStringLiteral("42")});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]->saleId, QStringLiteral("42"));

  // A reader consumes it: the value empties and the hub's later copy drops.
  SaleConfirmedNotifier::clear(seen[0]->saleId);
  EXPECT_EQ(SaleConfirmedNotifier::value().value(), nullptr);
  // Counted after the clear, so an entry that the clear itself may have added to `seen` does not
  // disturb the comparison.
  const std::size_t before = seen.size();
  SaleConfirmedNotifier::notifySaleConfirmed(true, {.saleId = QStringLiteral("s-42"), .origin = SaleConfirmedOrigin::hub});
  EXPECT_EQ(seen.size(), before);
}

TEST_F(SaleOutcomeNotifiersTest, EachRecordNotifiesAndTheOriginFollowsTheScope) {
  SaleConfirmedNotifier::notifySaleConfirmed(false, {.saleId = QStringLiteral("7")});
  // The repeat must reach the listeners, because a sale may be reported twice with equal content.
  // This differs from `ActiveSaleIdHolder`, where setting the same id again stays quiet.
  SaleConfirmedNotifier::notifySaleConfirmed(false, {.saleId = QStringLiteral("7")});
  ASSERT_EQ(seen.size(), 2u) << "two records of the same content are two publications";
  EXPECT_EQ(seen[0]->origin, SaleConfirmedOrigin::local);
  EXPECT_FALSE(seen[0]->succeeded());
  {
    // While the scope is alive, a record without a named origin is taken as relayed. The inner
    // block ends it before the checks.
    RelayRequestScope scope;
    SaleConfirmedNotifier::notifySaleConfirmed(true, {});
  }
  EXPECT_EQ(seen.back()->origin, SaleConfirmedOrigin::relay);
  EXPECT_TRUE(seen.back()->succeeded()) << "no payment flag: the completed flag counts";
}

TEST_F(SaleOutcomeNotifiersTest, TheRecordCarriesWhatTheWriterGave) {
  {
    // A named origin holds even inside a relayed request.
    RelayRequestScope scope;
    SaleConfirmedNotifier::notifySaleConfirmed(false, {.isSuccessPayment = true,
                                                       .saleId = QStringLiteral(" s-9"),
                                                       .operationId = QStringLiteral("op-1"),
                                                       .messageId = QStringLiteral("m-2"),
                                                       .outcome = QStringLiteral("Completed"),
                                                       .isTerminal = false,
                                                       .status = 6,
                                                       .origin = SaleConfirmedOrigin::hub});
  }
  ASSERT_EQ(seen.size(), 1u);
  const SaleConfirmedData& r = *seen[0];
  EXPECT_EQ(r.origin, SaleConfirmedOrigin::hub);
  // The completed flag is false and the payment flag true, yet `succeeded()` is true below: where
  // a payment flag is given, it decides.
  EXPECT_EQ(r.isCompletedSale, false);
  EXPECT_EQ(r.isSuccessPayment, true);
  // The id is kept as the writer gave it, blank included. The normal form serves for comparing
  // ids, not for the stored record.
  EXPECT_EQ(r.saleId, QStringLiteral(" s-9"));
  EXPECT_EQ(r.operationId, QStringLiteral("op-1"));
  EXPECT_EQ(r.messageId, QStringLiteral("m-2"));
  EXPECT_EQ(r.outcome, QStringLiteral("Completed"));
  EXPECT_EQ(r.isTerminal, false);
  EXPECT_EQ(r.status, 6);
  EXPECT_TRUE(r.succeeded());

  // Fields the writer leaves out must stay empty, so a reader can tell "not given" from false or
  // zero.
  SaleConfirmedNotifier::notifySaleConfirmed(true, {});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1]->isCompletedSale, true);
  EXPECT_FALSE(seen[1]->isSuccessPayment.has_value());
  EXPECT_FALSE(seen[1]->saleId.has_value());
  EXPECT_FALSE(seen[1]->status.has_value());
}

TEST_F(SaleOutcomeNotifiersTest, TheSkipWindowRunsThreeSecondsFromACompletedSale) {
  // A sale that was not completed opens no window, so the basket is still fetched after it.
  SaleConfirmedNotifier::notifySaleConfirmed(false, {.saleId = QStringLiteral("1")});
  EXPECT_FALSE(SaleConfirmedNotifier::shouldSkipGetActiveBasketAfterSale());
  SaleConfirmedNotifier::notifySaleConfirmed(true, {.saleId = QStringLiteral("2")});
  // The window is open at 2900 ms and closed at exactly 3000 ms, so its end does not belong to it.
  clock.advance(2900);
  EXPECT_TRUE(SaleConfirmedNotifier::shouldSkipGetActiveBasketAfterSale());
  clock.advance(100);
  EXPECT_FALSE(SaleConfirmedNotifier::shouldSkipGetActiveBasketAfterSale());
}

TEST_F(SaleOutcomeNotifiersTest, ClearsThatNameAnotherSaleLeaveTheValue) {
  // The id is stored in its normal form, `9`, and the id given to a clear is brought to the same
  // form. So `s-9` clears the value while `10` leaves it.
  PaymentInProgressNotifier::notify(QStringLiteral("POS'ta ödeme sürüyor"), QStringLiteral(" s-9 "));
  ASSERT_TRUE(PaymentInProgressNotifier::value().value());
  EXPECT_EQ(PaymentInProgressNotifier::value().value()->saleId, QStringLiteral("9"));
  PaymentInProgressNotifier::clear(QStringLiteral("10"));
  EXPECT_TRUE(PaymentInProgressNotifier::value().value());
  PaymentInProgressNotifier::clear(QStringLiteral("s-9"));
  EXPECT_FALSE(PaymentInProgressNotifier::value().value());

  int changes = 0;
  ActiveSaleIdHolder::value().addListener([&](const std::optional<QString>&) { ++changes; });
  ActiveSaleIdHolder::set(QStringLiteral("s-5"));
  // `s-5` and `5` have the same normal form, so the value does not change and the listener is not
  // called again.
  ActiveSaleIdHolder::set(QStringLiteral("5"));
  EXPECT_EQ(changes, 1) << "the same sale id again does not notify";
  ActiveSaleIdHolder::clear(QStringLiteral("6"));
  EXPECT_EQ(ActiveSaleIdHolder::value().value(), QStringLiteral("5"));
  // Without an id the clear applies to whichever sale is held.
  ActiveSaleIdHolder::clear();
  EXPECT_FALSE(ActiveSaleIdHolder::value().value());
}

TEST_F(SaleOutcomeNotifiersTest, TheCollectionPulseEndsOneHundredMillisecondsAfterTheFirst) {
  int pulses = 0;
  // The pulse ends by setting an empty value, which also reaches the listener, so only filled
  // records are counted.
  CollectionConfirmedNotifier::value().addListener([&](const CollectionConfirmedRecord& r) {
    if (r) ++pulses;
  });
  CollectionConfirmedNotifier::notifyCollectionConfirmed();
  clock.advance(60);
  // The second call at 60 ms publishes again but does not prolong the pulse: the value is empty at
  // 60 + 40 = 100 ms, not at 160 ms.
  CollectionConfirmedNotifier::notifyCollectionConfirmed();
  EXPECT_EQ(pulses, 2);
  clock.advance(40);
  EXPECT_FALSE(CollectionConfirmedNotifier::value().value());
}

TEST_F(SaleOutcomeNotifiersTest, TheStepsAfterASaleRunInOrderAndATablePlanFailureIsSwallowed) {
  std::vector<QString> steps;
  SaleConfirmedNotifier::setSuccessSteps({
      .clearCustomer = [&] { steps.push_back(QStringLiteral("customer")); },
      .commitPurchasedLines = [&](const std::optional<QString>& id) { steps.push_back(QStringLiteral("lines:") + id.value_or(QString())); },
      .maybeReturnToTablePlan = [&] {
        // Recorded before the throw, so the list shows that this step was reached and came last.
        steps.push_back(QStringLiteral("table"));
        throw std::runtime_error("no navigator");
      },
  });
  // The exception must not leave this call, or the test would fail here. The id reaches the lines
  // step as given, with its `s-` prefix.
  SaleConfirmedNotifier::runOnSaleSuccess(QStringLiteral("s-3"));
  EXPECT_EQ(steps, (std::vector<QString>{QStringLiteral("customer"), QStringLiteral("lines:s-3"), QStringLiteral("table")}));
}

}  // namespace
}  // namespace oklavo
