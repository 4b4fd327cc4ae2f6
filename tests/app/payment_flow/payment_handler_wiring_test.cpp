// Take payment through the registry against the simulated back-end, on a
// KPay till (cash and open account need no terminal there): basket, StartSale,
// the invoice check, the commit, the outcome, the basket cleared; and the
// refusals on the way.

#include "tests/app/payment_flow/payment_flow_world.h"
#include "tests/support/overlay_window.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;
using testing::PaymentFlowWorld;

class PaymentHandlerWiring : public testing::PaymentFlowWorld {
 protected:
  // The integration is chosen last because useIntegration stores it through tokens(), which needs
  // the session to be set up.
  void SetUp() override {
    PaymentFlowWorld::SetUp();
    useIntegration(PosIntegrationType::kpay);
  }
};

// Both payments run on one fixture, so the book, the ledger and the alerts carry over from the
// cash sale to the open account sale.
TEST_F(PaymentHandlerWiring, CashAndOpenAccountSalesRunFromBasketToCommittedSale) {
  const struct {
    PaymentType type;
    std::optional<double> cash;
    std::optional<QString> customer;
  } cases[] = {
      {PaymentType::cash, 500.0, std::nullopt},
      {PaymentType::currentAccount, std::nullopt, QStringLiteral("customer-1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.type).toStdString());
    // Only the outcomes and the recorded requests are reset, which lets each round expect exactly
    // one of each.
    outcomes.clear();
    server.clearRequests();
    const double total = fillBasket();
    ASSERT_GT(total, 0);
    PaymentRequest request;
    request.paymentType = c.type;
    request.totalAmount = total;
    request.cashAmount = c.cash;
    // With 500 handed over and a basket of, say, 120, the change is 380. The open account case has
    // no cash, so its change stays unset.
    if (c.cash) request.changeAmount = *c.cash - total;
    request.customerId = c.customer;
    const auto answer = pay(request);
    // The text is read only when the assertion fails; reading it from a variant that holds a bool
    // would throw.
    ASSERT_TRUE(std::holds_alternative<bool>(answer)) << std::get<QString>(answer).toStdString();
    EXPECT_TRUE(std::get<bool>(answer));

    // One sale started with its planned payment, checked, and committed once.
    const auto starts = server.requestsTo(QStringLiteral("/App/Sale/StartSale"));
    ASSERT_EQ(starts.size(), 1u);
    const Json planned = (*starts[0].json)["saleGroup"]["plannedPayments"];
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0]["paymentType"], wireValue(c.type));
    // The cash field must be present for cash and absent, not merely zero, for open account.
    EXPECT_EQ(planned[0].contains("cashReceivedAmount"), c.cash.has_value());
    ASSERT_FALSE(book->sales().empty());
    // The newest sale is this round's one, since the book still holds the first sale during the
    // second round.
    const QString saleId = book->sales().back().id;
    EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/ValidateSaleInvoice")).size(), 1u);
    const auto* commit = ledger->committed(saleId);
    // A sale that was not committed gives null here, so this has to stop the test before the
    // fields are read.
    ASSERT_NE(commit, nullptr);
    EXPECT_TRUE(commit->isSuccessPayment);
    EXPECT_EQ(commit->status, 6);
    EXPECT_EQ(commit->attempts, 1);

    // The outcome: published once for the sale, shown, and the basket cleared.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0]->saleId, saleId);
    EXPECT_EQ(outcomes[0]->isSuccessPayment, true);
    EXPECT_EQ(outcomes[0]->origin, SaleConfirmedOrigin::local);
    // The next round depends on this too: fillBasket waits for exactly two items, and leftovers
    // would satisfy that wait too early or spoil the count.
    EXPECT_TRUE(basketCubit()->state().items.empty());
    const auto [kind, message] = topAlert();
    EXPECT_EQ(kind, AppAlert::Kind::Success);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Ödemeniz başarıyla tamamlandı.\nFatura: "))) << message.toStdString();
    EXPECT_TRUE(kpay->calls().empty()) << "no terminal for a payment without one";
    EXPECT_FALSE(handler()->paymentInFlight());
    // The back-end closed that basket; the next sale gets a new one.
    const sim::SimBasket* sold = book->find(book->sales().back().basketId);
    // The sold basket is looked up through the sale's own basketId, as the till's cubit has
    // already let go of it.
    ASSERT_NE(sold, nullptr);
    EXPECT_EQ(sold->status, sim::SimBasketStatus::completed);
  }
  // The ledger is not cleared between rounds, so one cash and one open account sale add up to 2.
  EXPECT_EQ(ledger->bookedCount(), 2);
}

// The refusal comes at StartSale, before there is a sale to close. That is why nothing is
// committed or published, and why the handler throws instead of answering.
TEST_F(PaymentHandlerWiring, ARefusedStartSaleIsShownAndNothingIsCommitted) {
  const double total = fillBasket();
  PaymentRequest request;
  request.paymentType = PaymentType::cash;
  request.totalAmount = total + 10;  // the back-end refuses a plan that does not match the basket
  const auto answer = pay(request);
  ASSERT_TRUE(std::holds_alternative<QString>(answer));
  const auto [kind, message] = topAlert();
  EXPECT_EQ(kind, AppAlert::Kind::Error);
  EXPECT_EQ(message, QStringLiteral("Hata: ") + basketCubit()->state().startSaleState.message());
  // The expected alert above is built from this same message, so an empty one would let a bare
  // "Hata: " pass.
  EXPECT_FALSE(basketCubit()->state().startSaleState.message().isEmpty());
  EXPECT_EQ(ledger->bookedCount(), 0);
  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(basketCubit()->state().items.size(), 2u) << "the basket is kept for another try";
}

// Here StartSale succeeds and only the next step fails, so a sale already exists and has to be
// closed with a failed commit, unlike a refused StartSale.
TEST_F(PaymentHandlerWiring, AnInvoiceRefusalClosesTheStartedSaleAsFailed) {
  const double total = fillBasket();
  // The scripted 503 takes the place of the endpoint's normal answer; the other endpoints keep
  // working, so the failed commit can still reach the ledger.
  server.script(QStringLiteral("/App/Sale/ValidateSaleInvoice"),
                sim::ScriptedReply::respond(sim::SimBasketBook::refuse(QStringLiteral("Error.InvoiceValidationUnavailable"),
                                                                       503, QStringLiteral("Fatura servisi kapalı."))));
  PaymentRequest request;
  request.paymentType = PaymentType::cash;
  request.totalAmount = total;
  const auto answer = pay(request);
  // This shows that the handler returned and did not throw; the outcome is judged by the commit
  // and the published record.
  ASSERT_TRUE(std::holds_alternative<bool>(answer));
  const QString saleId = book->sales().back().id;
  const auto* commit = ledger->committed(saleId);
  ASSERT_NE(commit, nullptr);
  EXPECT_FALSE(commit->isSuccessPayment);
  ASSERT_EQ(outcomes.size(), 1u);
  // A failed sale is published as well, so listeners learn of it once, just as they do for a paid
  // one.
  EXPECT_EQ(outcomes[0]->isSuccessPayment, false);
  const auto [kind, message] = topAlert();
  EXPECT_EQ(kind, AppAlert::Kind::Error);
  EXPECT_FALSE(message.isEmpty());
  EXPECT_EQ(basketCubit()->state().items.size(), 2u) << "a refused invoice keeps the basket";
}

// Holding the StartSale reply keeps the first payment suspended midway, which gives the second
// press a fixed moment to arrive in.
TEST_F(PaymentHandlerWiring, ASecondTakePaymentWhileTheFirstWaitsStartsNoSecondSale) {
  testing::OverlayWindow overlay(QSize(400, 800));
  ASSERT_TRUE(overlay.exposed());
  const double total = fillBasket();
  server.script(QStringLiteral("/App/Sale/StartSale"), sim::ScriptedReply::held());
  PaymentRequest request;
  request.paymentType = PaymentType::cash;
  request.totalAmount = total;
  // Empty means the first payment is still running. The task writes through a pointer to this
  // variable, so it must outlive the task.
  std::optional<bool> first;
  auto run = [](std::shared_ptr<PaymentHandlerService> s, PaymentRequest r, std::optional<bool>* out) -> QCoro::Task<void> {
    *out = co_await s->handlePayment({}, std::move(r));
  };
  // Not awaited on purpose: a QCoro task starts at once and carries on after its Task object is
  // dropped, so the test can go on while the reply is held.
  run(handler(), request, &first);
  // Without this wait the second press could come before the first payment has reached the
  // back-end, and the test would prove nothing.
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(QStringLiteral("/App/Sale/StartSale")) == 1; }, 5s));

  const auto second = pay(request);
  ASSERT_TRUE(std::holds_alternative<bool>(second));
  // The second press answers false and does not throw, and it does so while the first is still
  // held.
  EXPECT_FALSE(std::get<bool>(second));
  // The press that could not act says why, and stays until it is closed.
  const QString running = QStringLiteral("Bir ödeme zaten sürüyor. Sonucu ekranda görünene kadar bekleyin.");
  ASSERT_TRUE(waitUntil([&] { return overlay.shown("alertMessage").contains(running); }, 5s));
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/StartSale")).size(), 1u);
  QQuickItem* close = nullptr;
  // The predicate stores the button it finds, so close is set once the wait succeeds and is not
  // clicked while null.
  ASSERT_TRUE(waitUntil([&] { return (close = overlay.button(QStringLiteral("Kapat"))) != nullptr; }, 5s));
  EXPECT_TRUE(overlay.shown("alertMessage").contains(running));
  ASSERT_TRUE(overlay.click(close));
  // Only this message has to go; the check does not mind other alerts, as the first payment is
  // still running.
  ASSERT_TRUE(waitUntil([&] { return !overlay.shown("alertMessage").contains(running); }, 5s));

  // Exactly one reply is let go, which confirms that no second StartSale was waiting behind the
  // first.
  EXPECT_EQ(server.release(QStringLiteral("/App/Sale/StartSale")), 1u);
  ASSERT_TRUE(waitUntil([&] { return first.has_value(); }, 10s));
  EXPECT_TRUE(*first);
  // Counted again after the first payment has ended, to catch a second sale that was merely put
  // off until then.
  EXPECT_EQ(server.requestsTo(QStringLiteral("/App/Sale/StartSale")).size(), 1u);
  EXPECT_EQ(ledger->bookedCount(), 1);
  EXPECT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(overlay.warnings().isEmpty()) << overlay.warnings().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace oklavo

namespace oklavo {
namespace {

// No integration is chosen here, unlike in the fixture above, and a card payment then goes to the
// registered PartnerPaymentLauncher.
class PartnerAppRoad : public testing::PaymentFlowWorld {
 protected:
  struct RecordingPartner : PartnerPaymentLauncher {
    std::vector<std::pair<QString, PaymentType>> launched;
    // Notes the call, raises the loading state and finishes at once without committing, so the
    // test can see how the till stands while the partner app has the payment.
    QCoro::Task<void> launchPaymentApp(QString saleId, PaymentType type) override {
      launched.emplace_back(saleId, type);
      PaymentHandlerService::showPaymentLoading();
      co_return;
    }
    QCoro::Task<void> launchPaymentAppWithoutContext(QString) override { co_return; }
  };
};

TEST_F(PartnerAppRoad, ThePartnerAppIsFoundInTheRegistryWhenThePaymentNeedsIt) {
  // Nothing installed (the registry's own launcher taken out): the cashier
  // is told, the basket stays.
  Locator::instance().unregister<PartnerPaymentLauncher>();
  const double total = fillBasket();
  const auto refused = pay(payment(PaymentType::creditCard, total));
  ASSERT_TRUE(std::holds_alternative<QString>(refused));
  EXPECT_TRUE(alertShown(AppAlert::Kind::Error, QStringLiteral("Hata: Ödeme uygulaması bu kasada açılamıyor.")));
  // The kept basket is also what the second try pays for, with the same total and no refill.
  EXPECT_EQ(basketCubit()->state().items.size(), 2u);

  // The launcher is registered only after one payment was refused, so the second try passes only
  // if the registry is asked again.
  auto partner = std::make_shared<RecordingPartner>();
  Locator::instance().registerSingleton<PartnerPaymentLauncher>(
      [partner]() -> std::shared_ptr<PartnerPaymentLauncher> { return partner; });
  const auto answer = pay(payment(PaymentType::creditCard, total));
  ASSERT_TRUE(std::holds_alternative<bool>(answer));
  EXPECT_TRUE(std::get<bool>(answer));
  ASSERT_EQ(partner->launched.size(), 1u);
  // The partner must get the id of the sale just started, which is the newest one in the book.
  EXPECT_EQ(partner->launched[0].first, book->sales().back().id);
  EXPECT_TRUE(PaymentHandlerService::paymentLoadingActive());
  EXPECT_EQ(ledger->bookedCount(), 0) << "the partner app's return commits the sale";
}

}  // namespace
}  // namespace oklavo
