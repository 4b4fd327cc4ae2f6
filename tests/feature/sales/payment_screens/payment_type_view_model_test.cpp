// The phone payment page, its cash and open-account sheets, and the sale
// confirmation listener the payment screens share.

#include <gtest/gtest.h>

#include "feature/sales/view/payment/payment_type_view_model.h"
#include "feature/sales/view/payment/sale_confirmed_listener.h"
#include "tests/feature/sales/payment_screens/payment_screen_fakes.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"
#include "tests/support/qt_print.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::drainEvents;
using testing::FakePayments;
using testing::PaymentWorld;
using testing::kAccount;
using testing::kCard;
using testing::kCash;


// The view model holds a pointer to clock and a callback into warnings, so view_ is declared last:
// members are destroyed in reverse order, and it goes before the things it refers to.
class PhonePaymentTest : public ::testing::Test {
 protected:
  // Built on first use, so a test can change the world first, such as the basket total, and the
  // model starts from that state.
  PaymentTypeViewModel& view() {
    if (!view_) {
      PaymentTypeViewModel::Options options;
      options.warn = [this](const QString& t) { warnings << t; };
      options.timers = &clock;
      view_ = std::make_unique<PaymentTypeViewModel>(world.services(), options);
    }
    return *view_;
  }
  // Selecting a tile is a task, and some of its effects arrive through the event loop. Both are
  // run to the end here, so a test can assert right after a tap.
  void tap(int tile) {
    awaitTask(view().onPaymentTypeSelected(tile));
    drainEvents();
  }

  PaymentWorld world;
  QStringList warnings;
  testing::ManualClock clock;
  std::unique_ptr<PaymentTypeViewModel> view_;
};

// The sale costs 199,90 and the cashier types 250, so the change is 50,10. The payment is then
// held open to try a second tap, released, and finally confirmed.
TEST_F(PhonePaymentTest, CashSheetPaysOnceWithTheComputedChangeAndCloses) {
  world.basket->total = 199.90;
  tap(kCash);
  CashSalesModel* sheet = view().cashSheetModel();
  ASSERT_TRUE(sheet);
  // Keys go in one at a time, as on the keypad: 2, 25, 250.
  for (const char* key : {"2", "5", "0"}) sheet->press(key);
  EXPECT_EQ(sheet->changeText(), "50,10");

  // Holding the answer keeps the first payment in its starting phase. Without it the first call
  // could be over before the second tap, and the guard would not be tried.
  world.payments->hold = true;
  // The task is kept instead of awaited, because it cannot finish before release() below.
  auto first = sheet->completePayment();
  sheet->complete();
  EXPECT_EQ(world.payments->requests.size(), 1u) << "a second tap while the payment starts does nothing";
  world.payments->release();
  awaitTask(std::move(first));
  drainEvents();
  EXPECT_FALSE(view().cashSheetModel()) << "the sheet closes after the call";

  const PaymentRequest& r = world.payments->requests.front();
  EXPECT_EQ(r.paymentType, PaymentType::cash);
  // The request carries the cash received, not the total of 199,90.
  EXPECT_EQ(r.cashAmount, 250.0);
  ASSERT_TRUE(r.changeAmount);
  // 199.90 has no exact binary form, so 250 - 199.90 need not equal the double written as 50.10.
  // The comparison allows for that rounding.
  EXPECT_NEAR(*r.changeAmount, 50.10, 1e-9);

  world.saleSignals->confirm(QStringLiteral("sale-1"), true);
  drainEvents();
  // Exactly one move, to page index 0, is expected for the one confirmation.
  EXPECT_EQ(world.basket->pageIndexes, std::vector<int>{0});
}

TEST_F(PhonePaymentTest, CashBelowTotalWarnsAndAFailedPaymentStillClosesTheSheet) {
  tap(kCash);
  CashSalesModel* sheet = view().cashSheetModel();
  ASSERT_TRUE(sheet);
  // 5 is below the total, so the attempt ends in a warning with no request, and the sheet stays
  // open for the amount to be corrected.
  sheet->press("5");
  awaitTask(sheet->completePayment());
  EXPECT_EQ(warnings, QStringList{"Alınan nakit tutarı toplam tutardan düşük."});
  EXPECT_TRUE(world.payments->requests.empty());
  ASSERT_TRUE(view().cashSheetModel());

  world.payments->answer = FakePayments::Answer::fails;
  // Removes the 5 again. An empty entry is a case of its own and is not refused as being below the
  // total.
  sheet->press("BACKSPACE");
  awaitTask(sheet->completePayment());
  drainEvents();
  EXPECT_EQ(world.payments->requests.size(), 1u);
  EXPECT_EQ(world.payments->requests[0].cashAmount, 0.0) << "nothing typed pays the exact total";
  // The sheet closes even though the payment failed; here a failure is treated differently from
  // the warning above, which keeps it open.
  EXPECT_FALSE(view().cashSheetModel());
}

TEST_F(PhonePaymentTest, CardStartsAtOnceOnlyOncePerTap) {
  world.payments->hold = true;
  // Neither task is awaited yet, so the second tap falls into the held start of the first. The
  // count below also shows that a payment is requested without the task being awaited.
  auto first = view().onPaymentTypeSelected(kCard);
  auto second = view().onPaymentTypeSelected(kCard);
  EXPECT_EQ(world.payments->requests.size(), 1u);
  world.payments->release();
  awaitTask(std::move(first));
  // The ignored tap must finish as well; a task that never ended would hang here.
  awaitTask(std::move(second));
  EXPECT_EQ(world.payments->requests[0].paymentType, PaymentType::creditCard);
  EXPECT_EQ(view().selectedTile(), kCard);
}

// Nothing is held here: the start itself has succeeded, and the page is blocked by the outcome it
// still waits for. Two ways out are tried, the 120 second wait and a refused confirmation.
TEST_F(PhonePaymentTest, AStartedPaymentBlocksTheNextUntilItsOutcomeOrTheWait) {
  tap(kCard);
  ASSERT_EQ(world.payments->requests.size(), 1u);
  EXPECT_TRUE(view().awaitingOutcome());
  tap(kCard);
  // Another method is blocked too, so the cash tile must not even open its sheet.
  tap(kCash);
  EXPECT_EQ(world.payments->requests.size(), 1u) << "no second charge while the first is out";
  EXPECT_FALSE(view().cashSheetModel());

  // No outcome within the wait: the cashier may try again.
  clock.advance(std::chrono::seconds(120));
  // The manual clock moves the 120 seconds forward at once, so the timer fires with no real
  // waiting.
  EXPECT_FALSE(view().awaitingOutcome());
  tap(kCard);
  EXPECT_EQ(world.payments->requests.size(), 2u);

  // A refused outcome also frees the page, and keeps it where it was.
  world.saleSignals->confirm(QStringLiteral("sale-2"), false);
  // The confirmation is handled from the event loop, so the page is still blocked until the events
  // are drained.
  drainEvents();
  EXPECT_FALSE(view().awaitingOutcome());
  EXPECT_TRUE(world.basket->pageIndexes.empty());
  tap(kCard);
  EXPECT_EQ(world.payments->requests.size(), 3u);
}

TEST_F(PhonePaymentTest, OpenAccountPicksACustomerAndPaysFromTheSheet) {
  // No pick is queued yet, which the fake answers like a cashier closing the picker.
  tap(kAccount);
  EXPECT_FALSE(view().accountSheetOpen()) << "picker cancelled";
  world.customers->picks.push_back(PaymentCustomer{.id = "c1", .name = "Ayşe", .taxNumber = "123"});
  tap(kAccount);
  ASSERT_TRUE(view().accountSheetOpen());
  EXPECT_EQ(view().accountCustomer(), "Ayşe");
  EXPECT_EQ(view().accountTaxNumber(), "123");
  // The picked customer has no balance text, and the sheet shows "0" in its place.
  EXPECT_EQ(view().accountBalance(), "0");
  awaitTask(view().completeAccountPayment());
  EXPECT_FALSE(view().accountSheetOpen());
  ASSERT_EQ(world.payments->requests.size(), 1u);
  EXPECT_EQ(world.payments->requests[0].customerId, QStringLiteral("c1"));
  EXPECT_EQ(world.payments->requests[0].paymentType, PaymentType::currentAccount);
}

TEST_F(PhonePaymentTest, ConfirmationIsLeftAloneUntilATileWasTapped) {
  // Called for its effect: the model must exist before the confirmation, or nothing would be
  // listening and the checks below would prove nothing.
  view();
  world.saleSignals->confirm(QStringLiteral("sale-1"), true);
  drainEvents();
  // An untouched page leaves the value published, so that another listener can still take it.
  EXPECT_TRUE(world.saleSignals->value);
  EXPECT_TRUE(world.basket->pageIndexes.empty());

  // Clears the confirmation left over from the first half, so that tapping a tile does not meet an
  // old one.
  world.saleSignals->value.reset();
  tap(kCard);
  // Table mode is switched on after the tap, so the exit has to be chosen when the confirmation
  // arrives.
  world.basket->tableMode = true;
  world.saleSignals->confirm(QStringLiteral("sale-2"), true);
  drainEvents();
  EXPECT_EQ(world.exits->toTablePlan, 1);
}

TEST_F(PhonePaymentTest, PerLinePaymentNeedsLinesAndStaysWhileLinesRemain) {
  world.basket->items = {
      {.lineId = "l1", .productName = "Çay", .unitPrice = 20, .quantity = 2, .lineTotal = 40},
      {.lineId = "l2", .productName = "Simit", .unitPrice = 60, .quantity = 1, .lineTotal = 60},
  };
  // Per-line mode is what makes the line panel available; the pointer is checked before use.
  view().changeMode(int(SalePaymentMode::product));
  LinePaymentPanelModel* panel = view().linePanelModel();
  ASSERT_TRUE(panel);
  awaitTask(panel->submitSelection());
  EXPECT_TRUE(world.payments->requests.empty()) << "no lines selected";
  panel->toggle("l2");
  awaitTask(panel->submitSelection());
  ASSERT_EQ(world.payments->requests.size(), 1u);
  EXPECT_EQ(world.payments->requests[0].lineIds, QStringList{"l2"});

  // Stands for the paid line coming back from the basket. It has to be in place before the
  // confirmation, since the page decides by the remaining lines whether to stay.
  world.basket->items[1].isPaid = true;
  world.basket->update();
  world.saleSignals->confirm(QStringLiteral("sale-1"), true);
  drainEvents();
  EXPECT_TRUE(world.basket->pageIndexes.empty()) << "a payable line is left";
  // The same panel now lists only l1, as l2 is paid.
  EXPECT_EQ(panel->state().items.size(), 1u);
}

// What the per-line panel shows of a weighed line is in Turkish form.
TEST_F(PhonePaymentTest, PerLineRowsShowQuantitiesAndAmountsWithADecimalComma) {
  world.basket->items = {
      {.lineId = "w1", .productName = "Peynir", .unitPrice = 84.05, .quantity = 0.5, .lineTotal = 42.03},
      {.lineId = "p1", .productName = "Su", .unitPrice = 1250, .quantity = 2, .lineTotal = 2500},
  };
  view().changeMode(int(SalePaymentMode::product));
  LinePaymentPanelModel* panel = view().linePanelModel();
  ASSERT_TRUE(panel);
  const QVariantList rows = panel->items();
  ASSERT_EQ(rows.size(), 2);
  // A fractional quantity keeps its decimals with a comma: 0.5 becomes 0,5. The line total given
  // above is 0.5 × 84.05 = 42.025 rounded to 42.03.
  EXPECT_EQ(rows[0].toMap().value("detail").toString(), QStringLiteral("0,5 × ₺84,05"));
  EXPECT_EQ(rows[0].toMap().value("amount").toString(), QStringLiteral("₺42,03"));
  // A whole quantity is shown without decimals, while the price gets a dot for thousands and two
  // decimals: 1250 becomes 1.250,00.
  EXPECT_EQ(rows[1].toMap().value("detail").toString(), QStringLiteral("2 × ₺1.250,00"));
  EXPECT_EQ(rows[1].toMap().value("amount").toString(), QStringLiteral("₺2.500,00"));
}

// The listener: deferred, re-reads the value, asks the screen, consumes once.
TEST(SaleConfirmedListenerTest, TakesAcceptedConfirmationsOnceAndLeavesOthers) {
  auto port = std::make_shared<testing::FakeSignals>();
  // Captured by reference, so the test can change the screen's answer without building a new
  // listener.
  bool accept = false;
  int successes = 0;
  int failures = 0;
  SaleConfirmedSuccessListener listener(
      port, [&](const SaleConfirmation&) { return accept; }, [&] { ++successes; }, [&] { ++failures; });

  port->confirm(QStringLiteral("a"), true);
  EXPECT_EQ(successes, 0) << "never inside the publication";
  drainEvents();
  EXPECT_TRUE(port->value) << "refused: stays published";

  accept = true;
  // Two publications before the events run must give one success: the first deferred check takes
  // the value, and the second finds nothing new to take.
  port->confirm(QStringLiteral("a"), true);
  port->confirm(QStringLiteral("a"), true);
  drainEvents();
  EXPECT_EQ(successes, 1);
  EXPECT_FALSE(port->value);
  // The "s-" prefix does not make it a new sale: "s-a" counts as the "a" already consumed.
  port->confirm(QStringLiteral("s-a"), true);
  drainEvents();
  EXPECT_EQ(successes, 1) << "a consumed sale is not published again";

  // The value is set by hand to leave the payment flag empty, so the change signal has to be
  // emitted by hand too.
  port->value = SaleConfirmation{.saleId = QStringLiteral("b"), .isSuccessPayment = std::nullopt, .isCompletedSale = true};
  Q_EMIT port->confirmationChanged();
  drainEvents();
  EXPECT_EQ(successes, 2) << "no payment flag: the completed flag counts";

  port->confirm(QStringLiteral("c"), false);
  drainEvents();
  EXPECT_EQ(failures, 1);
  // A failed payment is consumed just like a successful one.
  EXPECT_FALSE(port->value);
}

}  // namespace
}  // namespace oklavo

// The fakes' header has no source of its own.
#include "moc_payment_screen_fakes.cpp"
