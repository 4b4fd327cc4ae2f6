// A linked till's payment run by the master's payment executor from the
// registry, over the till's own payment flow against the simulated back-end
// (a KPay till: cash needs no terminal): one sale started and booked once in
// the ledger, the answer that of THAT sale even when another sale's
// completion is published while it waits, and a second request meanwhile
// answered busy without a second sale.

#include "core/router/app_router.h"
#include "core/till_link/master/master_payment_request_handler.h"
#include "tests/app/payment_flow/payment_flow_world.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::waitUntil;

class MasterPaymentWiring : public testing::PaymentFlowWorld {
 protected:
  void SetUp() override {
    PaymentFlowWorld::SetUp();
    if (HasFatalFailure()) return;
    useIntegration(PosIntegrationType::kpay);
    const auto router = Locator::instance().get<AppRouter>();
    if (router->count() == 0) router->start();
    ASSERT_GT(router->count(), 0);
  }

  static std::shared_ptr<MasterPaymentRequestHandler> executor() {
    return Locator::instance().get<MasterPaymentRequestHandler>();
  }

  PaymentRequestPayload cashRequest(double total) {
    PaymentRequestPayload request;
    request.basketId = basketCubit()->state().basketId.value_or(QString());
    request.paymentType = wireValue(PaymentType::cash);
    request.totalAmount = total;
    request.cashAmount = 500.0;
    request.changeAmount = 500.0 - total;
    return request;
  }
};

TEST_F(MasterPaymentWiring, ALinkedTillsCashSaleIsBookedOnceAndAnsweredByItsOwnCompletion) {
  const double total = fillBasket();
  ASSERT_GT(total, 0);
  server.clearRequests();
  const QString commitPath = QStringLiteral("/App/Sale/CommitSale");
  server.script(commitPath, sim::ScriptedReply::held());

  std::optional<PaymentResultPayload> answer;
  auto first = [](std::shared_ptr<MasterPaymentRequestHandler> e, PaymentRequestPayload r,
                  std::optional<PaymentResultPayload>* out) -> QCoro::Task<void> { *out = co_await e->handle(r); };
  first(executor(), cashRequest(total), &answer);
  ASSERT_TRUE(waitUntil([&] { return server.heldCount(commitPath) == 1; }, std::chrono::seconds(10)));

  // Meanwhile: another sale's completion is published (not paid), and a
  // second linked till asks for a payment.
  SaleConfirmedNotifier::notifySaleConfirmed(
      true, SaleConfirmedFields{.isSuccessPayment = false, .saleId = QStringLiteral("another-sale")});
  QCoreApplication::processEvents();
  EXPECT_FALSE(answer) << "a completion of another sale answered this payment";
  const PaymentResultPayload second = awaitTask(executor()->handle(cashRequest(total)));
  EXPECT_EQ(second, (PaymentResultPayload{PaymentOutcome::busy, std::nullopt, false}));

  EXPECT_EQ(server.release(commitPath), 1u);
  ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, std::chrono::seconds(10)));
  EXPECT_EQ(*answer, (PaymentResultPayload{PaymentOutcome::completed, std::nullopt, true}));

  // One sale started and committed once for the basket.
  ASSERT_EQ(server.requestsTo(QStringLiteral("/App/Sale/StartSale")).size(), 1u);
  ASSERT_FALSE(book->sales().empty());
  const QString saleId = book->sales().back().id;
  const auto* commit = ledger->committed(saleId);
  ASSERT_NE(commit, nullptr);
  EXPECT_TRUE(commit->isSuccessPayment);
  EXPECT_EQ(commit->attempts, 1);
  EXPECT_TRUE(basketCubit()->state().items.empty());
  EXPECT_FALSE(handler()->paymentInFlight());

  // The slot is free again: the next request runs (and, with an empty
  // basket, the flow refuses it without a sale).
  server.clearRequests();
  const PaymentResultPayload third = awaitTask(executor()->handle(cashRequest(total)), std::chrono::seconds(10));
  EXPECT_NE(third.outcome, PaymentOutcome::completed);
  EXPECT_FALSE(third.isSuccessful);
}

}  // namespace
}  // namespace oklavo
