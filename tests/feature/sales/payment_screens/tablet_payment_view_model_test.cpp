// The tablet payment route and view: choosing a method, the cash and
// open-account completion, the card page, the split and per-line payments,
// and how confirmations, progress reports, failed starts and the wait end
// each of them.

#include <gtest/gtest.h>

#include "core/hub/hub_protocol.h"
#include "feature/sales/view/payment/tablet_payment_view_model.h"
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


// Tests start from a basket of two lines, 40 and 60, which make the total of 100 the amounts below
// are based on.
class TabletPaymentTest : public ::testing::Test {
 protected:
  // The basket's sale id is "s-sale-1" while most confirmations below say "sale-1". The two must
  // be taken as the same sale, so these tests also cover the prefix.
  TabletPaymentTest() {
    world.basket->items = {
        {.lineId = "l1", .productId = "p1", .productName = "Çay", .unitPrice = 20, .quantity = 2, .lineTotal = 40},
        {.lineId = "l2", .productId = "p2", .productName = "Simit", .unitPrice = 60, .quantity = 1, .lineTotal = 60},
    };
    world.basket->saleId = QStringLiteral("s-sale-1");
  }

  // Built on first use from the current state of the world. Resetting route_ and calling this
  // again gives a newly opened screen over the same fakes.
  TabletPaymentRouteModel& route() {
    if (!route_) {
      TabletPaymentViewModel::Options options;
      options.timers = &clock;
      options.warn = [this](const QString& text) { warnings << text; };
      route_ = std::make_unique<TabletPaymentRouteModel>(world.services(), options);
    }
    return *route_;
  }
  // The view belongs to the route, so a reference or panel pointer taken from it must not be used
  // after route_.reset().
  TabletPaymentViewModel& view() { return route().view(); }

  // Draining the events matters for the card tile, whose page starts its payment by itself after
  // it is shown.
  void choose(int tile) {
    awaitTask(view().onPaymentMethodSelected(tile));
    drainEvents();
  }
  void typeCash(const QStringList& keys) {
    for (const QString& key : keys) view().pressCashKey(key);
  }

  PaymentWorld world;
  testing::ManualClock clock;
  QStringList warnings;
  // Declared last so that it is destroyed first: it points to the clock and writes to the
  // warnings.
  std::unique_ptr<TabletPaymentRouteModel> route_;
};

TEST_F(TabletPaymentTest, CashPaymentHandsOnReceivedAndComputedChangeThenLeavesOnConfirmation) {
  choose(kCash);
  ASSERT_EQ(view().page(), "cash");
  typeCash({"2", "0", "0"});
  // 200 received for a total of 100 leaves 100,00.
  EXPECT_EQ(view().cashChange(), "100,00");
  // Returns once the payment has started, not when it is decided. That is why the waiting state
  // can be checked before the confirmation is published.
  awaitTask(view().handlePaymentCompletion());

  ASSERT_EQ(world.payments->requests.size(), 1u);
  const PaymentRequest& r = world.payments->requests.front();
  EXPECT_EQ(r.paymentType, PaymentType::cash);
  EXPECT_DOUBLE_EQ(r.totalAmount, 100.0);
  EXPECT_EQ(r.cashAmount, 200.0);
  EXPECT_EQ(r.changeAmount, 100.0);
  EXPECT_TRUE(view().processing());
  // The waiting state shows in three places that must agree: the view's flag, the shared overlay
  // with its mode, and the route's modal.
  EXPECT_TRUE(world.saleSignals->visible);
  ASSERT_TRUE(world.saleSignals->modal);
  EXPECT_EQ(world.saleSignals->modal->mode, TabletPaymentLoadingMode::processing);
  EXPECT_TRUE(route().hasModal());

  world.saleSignals->confirm(QStringLiteral("sale-1"), true);
  drainEvents();
  EXPECT_EQ(world.exits->toSales, 1);
  EXPECT_FALSE(world.saleSignals->value);
  // The id is recorded as it was confirmed, without the basket's prefix.
  EXPECT_EQ(world.saleSignals->consumed, QStringList{"sale-1"});
}

TEST_F(TabletPaymentTest, SecondTapWhileStartingOrWaitingStartsNothing) {
  // Choosing cash only opens its page, so the hold takes effect at the first completion call
  // below.
  world.payments->hold = true;
  choose(kCash);
  // Three attempts, two as tasks and one through the button's entry point, meet the same held
  // start; one request may come of them.
  auto first = view().handlePaymentCompletion();
  auto second = view().handlePaymentCompletion();
  view().complete();
  EXPECT_EQ(world.payments->requests.size(), 1u);
  world.payments->release();
  awaitTask(std::move(first));
  // The ignored call must end too, not wait forever.
  awaitTask(std::move(second));
  // Still waiting for the outcome: another tap does nothing either.
  awaitTask(view().handlePaymentCompletion());
  // The start is over by now, so this tap is stopped by the pending outcome and no longer by the
  // start in progress.
  EXPECT_EQ(world.payments->requests.size(), 1u);
}

TEST_F(TabletPaymentTest, RefusedOrFailedStartReturnsToThePageWithoutWaiting) {
  // A start that answers no and a start that throws must leave the same state behind.
  for (FakePayments::Answer answer : {FakePayments::Answer::refused, FakePayments::Answer::fails}) {
    world.payments->answer = answer;
    // Each answer gets a newly opened screen, so nothing from the first run can hide a fault in
    // the second.
    route_.reset();
    choose(kCash);
    awaitTask(view().handlePaymentCompletion());
    EXPECT_FALSE(view().processing());
    // The cash page stays, not the method cards, so the cashier can try again with one tap.
    EXPECT_EQ(view().page(), "cash");
    EXPECT_FALSE(world.saleSignals->visible);
    EXPECT_FALSE(world.saleSignals->modal);
  }
  // A later tap starts again.
  world.payments->answer = FakePayments::Answer::started;
  // Goes on from the page the failed start left behind, which shows that no lock was kept.
  awaitTask(view().handlePaymentCompletion());
  EXPECT_TRUE(view().processing());
}

TEST_F(TabletPaymentTest, ReceivedBelowTotalIsRefusedWithItsMessage) {
  choose(kCash);
  // 99 is one below the total of 100, the nearest whole amount that must be refused.
  typeCash({"9", "9"});
  awaitTask(view().handlePaymentCompletion());
  EXPECT_TRUE(world.payments->requests.empty());
  EXPECT_EQ(warnings, QStringList{"Alınan nakit tutarı toplam tutardan düşük."});
  EXPECT_FALSE(view().processing());
  // Nothing typed pays the exact total.
  route_.reset();
  choose(kCash);
  awaitTask(view().handlePaymentCompletion());
  // Still the first request, as the refused attempt above sent none.
  ASSERT_EQ(world.payments->requests.size(), 1u);
  EXPECT_EQ(world.payments->requests[0].cashAmount, 0.0);
  // An empty entry gives a change of 0, not 0 - 100.
  EXPECT_EQ(world.payments->requests[0].changeAmount, 0.0);
}

TEST_F(TabletPaymentTest, NoOutcomeOfferedRetryAndBackAfterTheWait) {
  choose(kCash);
  awaitTask(view().handlePaymentCompletion());
  // 119 seconds and then one more place the limit at exactly 120: nothing before it, the offer to
  // retry at it.
  clock.advance(std::chrono::seconds(119));
  EXPECT_FALSE(view().noResponse());
  clock.advance(std::chrono::seconds(1));
  EXPECT_TRUE(view().noResponse());
  ASSERT_TRUE(route().hasModal());
  EXPECT_EQ(route().modalTitle(), "Ödeme Sonucu Alınamadı");
  EXPECT_TRUE(route().modalCanRetry());
  EXPECT_TRUE(route().modalCanGoBack());
  // Retry in full mode goes back to the method cards.
  route().retry();
  EXPECT_EQ(view().page(), "methods");
  EXPECT_FALSE(world.saleSignals->visible);

  // The retry has freed the page, so a second payment can start, with a full wait of its own.
  choose(kCash);
  awaitTask(view().handlePaymentCompletion());
  clock.advance(std::chrono::seconds(120));
  // The other way out of the same modal: leaving the payment for the sales screen.
  route().backToCart();
  EXPECT_EQ(world.exits->toSales, 1);
}

TEST_F(TabletPaymentTest, ProgressReportAndFailedStartChangeTheWaitingPage) {
  choose(kCash);
  awaitTask(view().handlePaymentCompletion());
  // A report for another sale is not ours.
  world.saleSignals->reportProgress(QStringLiteral("other"), "Kart bekleniyor");
  EXPECT_FALSE(view().unresolved());
  world.saleSignals->reportProgress(QStringLiteral("sale-1"), "  Kart bekleniyor ");
  // "sale-1" is matched to the basket's "s-sale-1". The message is trimmed before it is put into
  // the body, as the next check shows.
  EXPECT_TRUE(view().unresolved());
  EXPECT_EQ(route().modalBody(), "İşlem devam ediyor: Kart bekleniyor");
  // No wait runs while the device reports progress.
  clock.advance(std::chrono::seconds(300));
  // 300 seconds is well beyond the 120 second limit, so the progress report must have stopped the
  // wait.
  EXPECT_FALSE(view().noResponse());

  // A reason of blanks counts as no reason, so the body falls back to the standard text below.
  world.saleSignals->reportStartFailed(QStringLiteral("sale-1"), QStringLiteral("   "));
  EXPECT_TRUE(view().noResponse());
  EXPECT_EQ(route().modalTitle(), "Satış Başlatılamadı");
  EXPECT_EQ(route().modalBody(),
            "POS cihazı yanıt vermedi, satış başlatılamadı. Satış başlamadığı için tekrar denemek güvenlidir.");
  // A confirmation still completes the payment.
  world.saleSignals->confirm(QStringLiteral("s-sale-1"), true);
  // The page has already given up on this payment, yet it must still listen: a late success has to
  // end the sale.
  drainEvents();
  EXPECT_EQ(world.exits->toSales, 1);
}

TEST_F(TabletPaymentTest, ConfirmationsForAnotherSaleOrWhileChoosingAreLeftPublished) {
  // Published before the route exists, like an outcome left behind by an earlier screen.
  world.saleSignals->confirm(QStringLiteral("sale-9"), true);
  route();
  // Opening the route drops a stale confirmation.
  EXPECT_FALSE(world.saleSignals->value);

  // The same confirmation again, now with the route open. The drop happens at opening only, so
  // this one stays.
  world.saleSignals->confirm(QStringLiteral("sale-9"), true);
  drainEvents();
  EXPECT_TRUE(world.saleSignals->value) << "nothing chosen: not ours";

  choose(kCash);
  awaitTask(view().handlePaymentCompletion());
  // With a method chosen the page does look at confirmations, and so it has to turn this one down
  // by its sale id.
  drainEvents();
  EXPECT_TRUE(world.saleSignals->value) << "another sale's confirmation stays for others";
  EXPECT_EQ(world.exits->toSales, 0);
  EXPECT_TRUE(view().processing());
  // Unlike in a split payment, another sale's outcome does not end the waiting here.
  EXPECT_FALSE(view().noResponse());

  // Without a sale id it is consumed; a failure returns to the method cards.
  world.saleSignals->value.reset();
  // With no id there is nothing to compare, so the page that is waiting takes it as its own.
  world.saleSignals->confirm(std::nullopt, false);
  drainEvents();
  EXPECT_FALSE(world.saleSignals->value);
  EXPECT_FALSE(view().processing());
  EXPECT_EQ(view().page(), "methods");
}

TEST_F(TabletPaymentTest, OpenAccountNeedsACustomerAndSendsNoWaitingOverlayOfTheFlow) {
  // With no pick queued the picker opens and returns nobody, so the choice is dropped.
  choose(kAccount);
  EXPECT_EQ(world.customers->pickCount, 1);
  EXPECT_EQ(view().page(), "methods") << "picker cancelled: nothing chosen";

  world.customers->picks.push_back(PaymentCustomer{.id = "c1", .name = "Ayşe", .balanceText = "-12,00"});
  choose(kAccount);
  ASSERT_EQ(view().page(), "account");
  EXPECT_EQ(view().accountCustomer(), "Ayşe");
  // A missing tax number shows as a dash, while the balance text is passed on as it came.
  EXPECT_EQ(view().accountTaxNumber(), "-");
  EXPECT_EQ(view().accountBalance(), "-12,00");

  awaitTask(view().handlePaymentCompletion());
  ASSERT_EQ(world.payments->requests.size(), 1u);
  EXPECT_EQ(world.payments->requests[0].paymentType, PaymentType::currentAccount);
  EXPECT_EQ(world.payments->requests[0].customerId, QStringLiteral("c1"));
  // The view shows its own waiting modal, so the flow is told not to put up a second one.
  EXPECT_FALSE(world.payments->requests[0].showProcessingOverlay);
  EXPECT_TRUE(route().hasModal());
}

TEST_F(TabletPaymentTest, RemovingTheCustomerOnTheIdleAccountPageReturnsToTheCards) {
  // A customer is already set on the sale, so no pick has to be queued to reach the account page.
  world.customers->current = testing::customerNamed("c1", "Ayşe");
  choose(kAccount);
  ASSERT_EQ(view().page(), "account");
  // The page reacts during this call; no events are drained before the checks.
  world.customers->clear();
  EXPECT_EQ(view().page(), "methods");
  // -1 stands for no method card being selected.
  EXPECT_EQ(view().selectedIndex(), -1);
}

TEST_F(TabletPaymentTest, LargeSaleNeedsACustomerWithCompleteInvoiceData) {
  // Exactly the limit, which already counts as a large sale.
  world.basket->total = 12000;
  // No pick is queued, so the sale still has no customer: a warning appears and the page does not
  // open.
  choose(kCash);
  EXPECT_EQ(world.customers->warnings, QStringList{"12.000 TL ve üzeri işlemlerde müşteri seçimi yapılmalıdır."});
  EXPECT_EQ(view().page(), "methods");

  world.customers->picks.push_back(testing::customerNamed("c1", "Ayşe"));
  // The picked customer is known but lacks invoice data, so the edit form opens, once, and the
  // card payment does not start after it.
  world.customers->invoiceMissing = QStringLiteral("Müşteri bilgilerinde İl bilgileri doldurulmalıdır.");
  choose(kCard);
  EXPECT_EQ(world.customers->edits, 1);
  EXPECT_EQ(view().page(), "methods") << "after the edit the cashier taps again";

  // The customer chosen above is still set, so with the data complete the next tap goes through
  // without another pick.
  world.customers->invoiceMissing.reset();
  choose(kCash);
  EXPECT_EQ(view().page(), "cash");

  // 11.999,99 goes straight on.
  world.customers->current.reset();
  // One kuruş under the limit and no customer: the check must not apply.
  world.basket->total = 11999.99;
  route_.reset();
  // The earlier warning is still in the list, so the test compares counts to see that no new one
  // is added.
  const int warningsBefore = int(world.customers->warnings.size());
  choose(kCash);
  EXPECT_EQ(view().page(), "cash");
  EXPECT_EQ(world.customers->warnings.size(), warningsBefore);
}

TEST_F(TabletPaymentTest, CardPageStartsByItselfAndHandlesRefusalErrorAndTheWait) {
  choose(kCard);
  ASSERT_EQ(view().page(), "card");
  // No completion call is made, unlike for cash: opening the page is enough to start the payment.
  ASSERT_EQ(world.payments->requests.size(), 1u) << "the card payment starts once the page is up";
  EXPECT_EQ(world.payments->requests[0].paymentType, PaymentType::creditCard);
  TabletCardPaymentPageModel* card = view().cardPageModel();
  ASSERT_TRUE(card);
  EXPECT_TRUE(card->waiting());
  EXPECT_TRUE(world.saleSignals->visible);
  // Code that asks whether the view is busy must look at the card page as well, because this flag
  // stays false during a card payment.
  EXPECT_FALSE(view().processing()) << "card payments keep their own waiting state";

  // When the wait ends the overlay goes away and the page shows the payment as unresolved, still
  // listening for the outcome.
  clock.advance(std::chrono::seconds(120));
  EXPECT_TRUE(card->unresolved());
  EXPECT_FALSE(world.saleSignals->visible);
  // A late confirmation still completes it.
  world.saleSignals->confirm(QStringLiteral("sale-1"), true);
  drainEvents();
  EXPECT_EQ(world.exits->toSales, 1);

  // A start that throws shows the mapped message and offers a retry.
  route_.reset();
  world.payments->answer = FakePayments::Answer::fails;
  choose(kCard);
  // The earlier card model went with the old route, so the pointer has to be fetched again.
  card = view().cardPageModel();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->errorMessage(), "Sepet aktif olmadığı için ödeme alınamaz. Lütfen yeni bir sepet oluşturun.");
  EXPECT_FALSE(world.saleSignals->visible);
  world.payments->answer = FakePayments::Answer::started;
  // The retry runs on the same page and brings back both the waiting state and the overlay.
  awaitTask(card->startPayment());
  EXPECT_TRUE(card->waiting());
  EXPECT_TRUE(world.saleSignals->visible);

  // A refused start goes back to the method cards.
  route_.reset();
  world.payments->answer = FakePayments::Answer::refused;
  choose(kCard);
  drainEvents();
  EXPECT_EQ(view().page(), "methods");
  // Leaving the page drops its model, so the card pointer above is not used past this point.
  EXPECT_FALSE(view().cardPageModel());
}

TEST_F(TabletPaymentTest, CardRetryWhileStartingDoesNothing) {
  world.payments->hold = true;
  choose(kCard);
  TabletCardPaymentPageModel* card = view().cardPageModel();
  ASSERT_TRUE(card);
  // The start is still held, so both retries are ignored and the single request remains the one
  // the page made itself.
  card->retry();
  card->retry();
  EXPECT_EQ(world.payments->requests.size(), 1u);
  world.payments->release();
  // Lets the released start finish while the route and the fakes still exist.
  drainEvents();
}

TEST_F(TabletPaymentTest, CardErrorTexts) {
  // This logic_error carries a message already meant for the cashier, and it comes through
  // unchanged.
  EXPECT_EQ(TabletCardPaymentPageModel::messageFor(std::logic_error("Bu sepet zaten ödenmiş. Sepet yenilendi.")),
            "Bu sepet zaten ödenmiş. Sepet yenilendi.");
  // Having the shape of an error code is not enough: an unknown one gives the same general text as
  // a message without a code.
  EXPECT_EQ(TabletCardPaymentPageModel::messageFor(std::runtime_error("x Error.NoSuchCodeAnywhere y")),
            "Bir hata oluştu. Lütfen tekrar deneyin.");
  EXPECT_EQ(TabletCardPaymentPageModel::messageFor(std::runtime_error("boom")), "Bir hata oluştu. Lütfen tekrar deneyin.");
  // The hub's web socket and plain socket errors: the device cannot be reached.
  const QString unreachable = QStringLiteral("POS cihazına ulaşılamıyor. POS cihazından çıkış yapıp tekrar giriniz.");
  EXPECT_EQ(TabletCardPaymentPageModel::messageFor(hub::HubError(QStringLiteral("SalesPersistentHub not connected, cannot send StartSale"))),
            unreachable);
  // These two are plain runtime errors, so they can be told apart only by the exception name in
  // their text.
  EXPECT_EQ(TabletCardPaymentPageModel::messageFor(std::runtime_error("WebSocketException: closed")), unreachable);
  EXPECT_EQ(TabletCardPaymentPageModel::messageFor(std::runtime_error("SocketException: Connection refused")), unreachable);
}

// Split payments on the same basket of 100, with the screen already in partial mode when a test
// begins.
class TabletSplitPaymentTest : public TabletPaymentTest {
 protected:
  void SetUp() override {
    // Set before the first view() call, because that call builds the route from world.services().
    world.policy = nullptr;
    view().onPaymentModeChanged(SalePaymentMode::partial);
  }
  // The panel exists in partial mode, so this must not be called in another mode. It is fetched
  // each time and therefore also works after the route is rebuilt.
  SplitPaymentPanelModel& split() { return *view().splitPanelModel(); }
  // With no parts yet, the remainder is the whole 100, so one part completes the plan. No method
  // is selected, so the part takes the one the panel starts with.
  void planWholeTotalByCard() {
    split().applyShare(int(PartialAmountShare::remainder));
    awaitTask(split().addPart());
  }
};

TEST_F(TabletSplitPaymentTest, OnePaymentForAllPartsAndTheWayBackWhenNoOutcomeArrives) {
  ASSERT_TRUE(view().splitPanelModel());
  // Half of 100 is 50 and the remainder is the other 50, so two parts cover the total and the plan
  // can be submitted.
  split().applyShare(int(PartialAmountShare::half));
  awaitTask(split().addPart());
  split().selectMethod(int(PaymentType::cash));
  split().applyShare(int(PartialAmountShare::remainder));
  awaitTask(split().addPart());
  ASSERT_TRUE(split().canSubmit());

  world.payments->hold = true;
  // Three ways to the same payment. The last one goes round the panel straight to the view, so the
  // view needs a guard of its own.
  auto first = split().submitPlan();
  split().submit();
  auto direct = view().onPartialPlanSubmitted(split().state());
  EXPECT_EQ(world.payments->requests.size(), 1u) << "one payment per confirmation";
  world.payments->release();
  awaitTask(std::move(first));
  awaitTask(std::move(direct));

  const PaymentRequest& r = world.payments->requests.front();
  EXPECT_EQ(r.paymentType, PaymentType::partial);
  ASSERT_TRUE(r.partialParts);
  ASSERT_EQ(r.partialParts->size(), 2u);
  EXPECT_DOUBLE_EQ((*r.partialParts)[0].amount, 50.0);
  EXPECT_EQ((*r.partialParts)[1].paymentType, PaymentType::cash);

  // Split payments dim the basket only, with no page.
  EXPECT_TRUE(world.saleSignals->visible);
  // An overlay without a modal is the mark of a split payment; cash sets both.
  EXPECT_FALSE(world.saleSignals->modal);
  // The device's progress report does not stop the wait.
  world.saleSignals->reportProgress(QStringLiteral("sale-1"), "POS");
  // For a cash payment a progress report stops the clock, but here the same 120 seconds still run
  // out.
  clock.advance(std::chrono::seconds(120));
  ASSERT_TRUE(view().noResponse());
  ASSERT_TRUE(route().hasModal());
  EXPECT_TRUE(route().modalCanRetry());
  // The way back closes the overlay and keeps the plan.
  route().retry();
  EXPECT_FALSE(world.saleSignals->visible);
  EXPECT_FALSE(view().processing());
  ASSERT_TRUE(view().splitPanelModel());
  // The two parts are still there, so the cashier can submit again without planning anew.
  EXPECT_EQ(split().state().parts.size(), 2u);
  EXPECT_TRUE(split().canSubmit());
}

TEST_F(TabletSplitPaymentTest, OutcomeForAnotherSaleOffersTheWayBack) {
  planWholeTotalByCard();
  awaitTask(split().submitPlan());
  // The route is already waiting for its own sale when this foreign outcome arrives.
  world.saleSignals->confirm(QStringLiteral("sale-7"), true);
  drainEvents();
  EXPECT_TRUE(world.saleSignals->value) << "left for the screen it belongs to";
  // Offered at once, without the clock being moved: the foreign outcome itself ends the waiting.
  EXPECT_TRUE(view().noResponse());
  EXPECT_TRUE(route().hasModal());
  // Our own confirmation still ends it.
  world.saleSignals->value.reset();
  // The modal is showing by now, yet the view still accepts the confirmation that matches its
  // sale.
  world.saleSignals->confirm(QStringLiteral("sale-1"), true);
  drainEvents();
  EXPECT_EQ(world.exits->toSales, 1);
}

TEST_F(TabletSplitPaymentTest, InvalidPlanAndCancelledPickerStartNothing) {
  // A plan without parts never reaches the payment, even when handed in directly.
  awaitTask(view().onPartialPlanSubmitted(split().state()));
  EXPECT_EQ(warnings, QStringList{"Plan en az bir parça içermelidir."});
  warnings.clear();
  planWholeTotalByCard();
  // The plan is valid this time; what is missing is the basket's id, and the check must refuse
  // that before a request is made.
  world.basket->id.reset();
  awaitTask(split().submitPlan());
  EXPECT_EQ(warnings, QStringList{"saleId boş olamaz."});
  EXPECT_TRUE(world.payments->requests.empty());

  world.basket->id = QStringLiteral("basket-1");
  route_.reset();
  // SetUp ran once for the first route, so the rebuilt one has to be put into partial mode again.
  view().onPaymentModeChanged(SalePaymentMode::partial);
  split().selectMethod(int(PaymentType::currentAccount));
  split().applyShare(int(PartialAmountShare::remainder));
  // An open-account part needs a customer, so adding it opens the picker. With no pick queued, no
  // part is added.
  awaitTask(split().addPart());
  EXPECT_TRUE(split().state().parts.empty()) << "picker cancelled: no open-account part";
  EXPECT_EQ(world.customers->pickCount, 1);
}

TEST_F(TabletSplitPaymentTest, ModeChangesAreRefusedWhileProcessing) {
  planWholeTotalByCard();
  awaitTask(split().submitPlan());
  // Ignored without a message: changing mode now would take away the panel whose payment is still
  // undecided.
  view().onPaymentModeChanged(SalePaymentMode::full);
  EXPECT_EQ(view().mode(), SalePaymentMode::partial);
  world.saleSignals->confirm(QStringLiteral("sale-1"), false);
  drainEvents();
  EXPECT_FALSE(view().processing());
  EXPECT_EQ(split().state().parts.size(), 1u) << "a refused split keeps its plan";
  view().onPaymentModeChanged(SalePaymentMode::full);
  // The same call works once the outcome is in, so it was the processing state that blocked it.
  EXPECT_EQ(view().mode(), SalePaymentMode::full);
}

TEST_F(TabletPaymentTest, PerLinePaymentStaysWhileLinesRemain) {
  view().onPaymentModeChanged(SalePaymentMode::product);
  ASSERT_TRUE(route().lineSelection());
  // Toggled through the route, read through the panel: both work on one selection, hence the 40,00
  // for 2 × 20.
  route().toggleLine("l1");
  LinePaymentPanelModel* panel = view().linePanelModel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->selectedText(), "₺40,00");
  awaitTask(panel->submitSelection());
  ASSERT_EQ(world.payments->requests.size(), 1u);
  EXPECT_EQ(world.payments->requests[0].lineIds, QStringList{"l1"});
  // The amount is that of the chosen line, 40, and not the basket's 100.
  EXPECT_DOUBLE_EQ(world.payments->requests[0].totalAmount, 40.0);
  // No method was chosen, so the panel's starting method is credit card.
  EXPECT_EQ(world.payments->requests[0].paymentType, PaymentType::creditCard);

  // The line is paid; one is left.
  world.basket->items[0].isPaid = true;
  // The basket must show the line as paid before the confirmation arrives, since the view looks
  // for payable lines to decide between staying and leaving.
  world.basket->update();
  world.saleSignals->confirm(QStringLiteral("sale-1"), true);
  drainEvents();
  EXPECT_EQ(world.exits->toSales, 0);
  EXPECT_FALSE(view().processing());
  EXPECT_FALSE(world.saleSignals->visible);
  EXPECT_EQ(route().lines().size(), 1);
  // The selection is emptied after success; otherwise the paid line would still be part of the
  // next payment.
  EXPECT_TRUE(route().linePlan().state().selectedLineIds.isEmpty());

  // The last line in table mode leaves to the table plan.
  world.basket->tableMode = true;
  // A new sale id for the second payment, so the confirmation of the first cannot be mistaken for
  // its outcome.
  world.basket->saleId = QStringLiteral("sale-2");
  route().toggleLine("l2");
  // The panel pointer is still good, as the route was not rebuilt and the mode did not change.
  awaitTask(panel->submitSelection());
  world.basket->items[1].isPaid = true;
  world.basket->update();
  world.saleSignals->confirm(QStringLiteral("sale-2"), true);
  drainEvents();
  // No payable line is left, so this time the view leaves, and table mode makes the table plan the
  // place to go.
  EXPECT_EQ(world.exits->toTablePlan, 1);
}

// Takes the rule by itself, without a screen: the active sale, whether the screen is concerned,
// and the confirmed sale decide together.
TEST(SaleConfirmedRuleTest, ConsumeTable) {
  struct Case {
    std::optional<QString> active;
    bool relevant;
    std::optional<QString> confirmed;
    bool take;
  };
  // A screen that is not concerned never takes a confirmation, even for the same id. A concerned
  // one refuses only when both ids are known and differ; a missing id on either side is accepted.
  const std::vector<Case> cases{
      {"a", false, "a", false}, {"a", true, "a", true},           {"a", true, "b", false},
      {std::nullopt, true, "b", true}, {"a", true, std::nullopt, true}, {std::nullopt, false, std::nullopt, false},
  };
  for (const Case& c : cases) EXPECT_EQ(shouldConsumeSaleConfirmed(c.active, c.relevant, c.confirmed), c.take);
}

}  // namespace
}  // namespace oklavo
