// The master's payment executor with its flow played by the test: which
// completion answers a payment (only that of the sale it started, also when
// it was published before the sale's id was known), the bound on the wait,
// and the answers of the steps before the payment starts.

#include <gtest/gtest.h>

#include "core/enum/payment_type.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/session_mode/relay_request_scope.h"
#include "core/till_link/master/master_payment_executor.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// Tests run a MasterPaymentExecutor against lambdas that stand for the screen, the basket and the
// payment flow, all reading the fixture's flags. A test sets those flags and a `flow`, which runs
// inside `pay` and publishes sale confirmations through a notifier shared by the whole process.
// The executor listens there, matches a completion to its sale and turns it into a
// PaymentResultPayload. Time moves only when a test advances the manual clock, so the wait for a
// completion can be measured to the millisecond.
void publishCompleted(const QString& saleId, bool paid) {
  SaleConfirmedNotifier::notifySaleConfirmed(true, SaleConfirmedFields{.isSuccessPayment = paid, .saleId = saleId});
}

class MasterPaymentExecutorTest : public ::testing::Test {
 protected:
  // The notifiers outlive a single test, so they are cleared on both sides; otherwise a
  // confirmation of "sale-1" from one test could answer a payment in the next.
  void SetUp() override { resetSaleOutcomeNotifiersForTesting(); }
  void TearDown() override { resetSaleOutcomeNotifiersForTesting(); }

  // The dependencies capture `this` and read the fixture's fields at call time, so a test can
  // change a flag after make() and the same executor sees it. The executor must not outlive the
  // fixture.
  std::shared_ptr<MasterPaymentExecutor> make() {
    MasterPaymentExecutorDeps d;
    // An empty function means there is no screen. Otherwise the returned probe reads `screenShown`
    // again at each call, so it can tell that the screen has gone since.
    d.screen = [this]() -> std::function<bool()> {
      if (!screenShown) return {};
      return [this] { return screenShown; };
    };
    d.basketOnScreen = [this] { return basketOnScreen; };
    d.loadBasket = [this](QString id) -> QCoro::Task<void> {
      loaded.push_back(id);
      // Loading also moves the basket onto the screen, so a later request for the same basket
      // finds it there and needs no second load.
      basketOnScreen = id;
      co_return;
    };
    d.pay = [this](std::function<bool()>, PaymentRequest request) -> QCoro::Task<bool> {
      // The request is recorded before the failure and the flow, so `seen` counts attempts to pay,
      // including those that throw or do not start.
      seen.push_back(request);
      relayedWhilePaying = RelayRequestScope::active();
      if (payFails) throw std::runtime_error("Exception: StartSale refused");
      // The flow runs before `pay` returns, so the sale's id and its completion can both arrive
      // while the executor is still waiting for the start of the payment.
      if (flow) flow(request);
      co_return payStarts;
    };
    // One manual clock serves as timer source and as time source, so advancing it moves both
    // together.
    d.timers = &clock;
    d.clock = &clock;
    return std::make_shared<MasterPaymentExecutor>(std::move(d));
  }

  // Defaults to a cash payment of 120.5 for basket b-1, which is also the fixture's basket on
  // screen, so no load happens unless a test changes one of them.
  PaymentRequestPayload request(int type = wireValue(PaymentType::cash)) {
    PaymentRequestPayload r;
    r.basketId = QStringLiteral("b-1");
    r.paymentType = type;
    r.totalAmount = 120.5;
    return r;
  }

  testing::ManualClock clock;
  bool screenShown = true;
  std::optional<QString> basketOnScreen = QStringLiteral("b-1");
  std::vector<QString> loaded;
  std::vector<PaymentRequest> seen;
  bool payStarts = true;
  bool payFails = false;
  bool relayedWhilePaying = false;
  std::function<void(const PaymentRequest&)> flow;
};

// Each case publishes its completions from within the flow, and `paid` differs from the misleading
// event where there is one. In the first case, taking sale-2's completion would give false instead
// of the expected true. That case also starts the sale as "s-sale-1" and completes it as "sale-1",
// so the two spellings must match.
TEST_F(MasterPaymentExecutorTest, OnlyTheCompletionOfTheSaleItStartedAnswersIt) {
  struct Case {
    const char* name;
    std::function<void(const PaymentRequest&)> flow;
    bool expected;
  };
  const std::vector<Case> cases = {
      // Another sale's completion comes first, then this sale's.
      {"another sale first", [](const PaymentRequest& r) {
         r.onSaleStarted(QStringLiteral("s-sale-1"));
         publishCompleted(QStringLiteral("sale-2"), false);
         publishCompleted(QStringLiteral("sale-1"), true);
       }, true},
      // This sale's completion published before its id was known (a hub
      // sale named by its SaleStarted after the confirmation).
      {"completion before the id", [](const PaymentRequest&) {
         // The id comes from ActiveSaleIdHolder here, not from onSaleStarted. An unpaid sale still
         // gives the outcome `completed`; only the success flag is false.
         publishCompleted(QStringLiteral("sale-1"), false);
         ActiveSaleIdHolder::set(QStringLiteral("sale-1"));
       }, false},
      // A sale not completed yet, then completed.
      {"not completed first", [](const PaymentRequest& r) {
         r.onSaleStarted(QStringLiteral("sale-1"));
         // The first argument is false, so this event names the right sale but must not end the
         // wait. The completion that follows has spaces around its id and must match all the same.
         SaleConfirmedNotifier::notifySaleConfirmed(false, SaleConfirmedFields{.saleId = QStringLiteral("sale-1")});
         publishCompleted(QStringLiteral(" sale-1 "), true);
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases all use sale-1, so state left by one case could answer the next before its own
    // flow has run.
    resetSaleOutcomeNotifiersForTesting();
    flow = c.flow;
    const auto executor = make();
    const PaymentResultPayload answer = awaitTask(executor->handle(request()));
    EXPECT_EQ(answer, (PaymentResultPayload{PaymentOutcome::completed, std::nullopt, c.expected}));
    EXPECT_FALSE(executor->busy());
    EXPECT_EQ(SaleConfirmedNotifier::value().listenerCount(), 0) << "the listener stays after the answer";
  }
  // The payment runs inside a relay scope, and that scope must be closed again once the answer is
  // out.
  EXPECT_TRUE(relayedWhilePaying);
  EXPECT_FALSE(RelayRequestScope::active());
}

TEST_F(MasterPaymentExecutorTest, WithoutItsSalesCompletionItAnswersUnknownAfterTheBoundAndFreesTheSlot) {
  flow = [](const PaymentRequest& r) {
    r.onSaleStarted(QStringLiteral("sale-1"));
    publishCompleted(QStringLiteral("sale-9"), true);
  };
  const auto executor = make();
  std::optional<PaymentResultPayload> answer;
  // The lambda captures nothing and takes its arguments as parameters, so they live in the
  // coroutine frame and do not depend on the closure. `out` points to a local of the test, which
  // has to exist until the run ends.
  auto run = [](std::shared_ptr<MasterPaymentExecutor> e, PaymentRequestPayload r,
                std::optional<PaymentResultPayload>* out) -> QCoro::Task<void> { *out = co_await e->handle(r); };
  // The task is started and not awaited, because it can finish only after the clock has been
  // advanced further down.
  run(executor, request(), &answer);
  testing::drainEvents();
  ASSERT_FALSE(answer);
  EXPECT_TRUE(executor->busy());
  // Another request meanwhile is busy and starts nothing.
  EXPECT_EQ(awaitTask(executor->handle(request())).outcome, PaymentOutcome::busy);
  EXPECT_EQ(seen.size(), 1u);
  // One millisecond short of the bound there must be no answer; the next advance of 1 reaches it
  // exactly. The completion of sale-9 must not have shortened the wait.
  clock.advance(MasterPaymentExecutor::kCompletionBoundMs - 1);
  testing::drainEvents();
  EXPECT_FALSE(answer);
  clock.advance(1);
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  // The payment did start, so its result is reported as unknown and not as an ordinary failure;
  // stateUnknown() is how a caller tells the two apart.
  EXPECT_EQ(*answer, (PaymentResultPayload{PaymentOutcome::failed, QStringLiteral("request_state_unknown"), false}));
  EXPECT_TRUE(answer->stateUnknown());
  EXPECT_FALSE(executor->busy());
}

TEST_F(MasterPaymentExecutorTest, AnswersOfTheStepsBeforeAndAroundThePayment) {
  const auto executor = make();
  // No screen.
  screenShown = false;
  EXPECT_EQ(awaitTask(executor->handle(request())),
            (PaymentResultPayload{PaymentOutcome::failed, QStringLiteral("Master ekranı hazır değil"), false}));
  screenShown = true;
  // Unknown type, unknown part method.
  EXPECT_EQ(awaitTask(executor->handle(request(999))).outcome, PaymentOutcome::badRequest);
  PaymentRequestPayload badPart = request(wireValue(PaymentType::partial));
  // The parts add up to the total, 60 + 60.5 = 120.5, so the method 77 is what gets the request
  // refused.
  badPart.parts = {{60, wireValue(PaymentType::cash), std::nullopt}, {60.5, 77, std::nullopt}};
  EXPECT_EQ(awaitTask(executor->handle(badPart)).outcome, PaymentOutcome::badRequest);
  // Refused requests must be turned away before `pay` is called.
  EXPECT_TRUE(seen.empty());
  // The flow does not start: busy.
  payStarts = false;
  EXPECT_EQ(awaitTask(executor->handle(request())), (PaymentResultPayload{PaymentOutcome::busy, std::nullopt, false}));
  // The flow fails: failed, with its text.
  payFails = true;
  // `payStarts` is still false here, but the throw comes first. The "Exception: " prefix of the
  // thrown text does not reach the answer.
  EXPECT_EQ(awaitTask(executor->handle(request())),
            (PaymentResultPayload{PaymentOutcome::failed, QStringLiteral("StartSale refused"), false}));
  payFails = false;
  payStarts = true;
  // Another basket on the screen is loaded first; the same one is not.
  loaded.clear();
  flow = [](const PaymentRequest& r) {
    r.onSaleStarted(QStringLiteral("sale-3"));
    publishCompleted(QStringLiteral("sale-3"), true);
  };
  basketOnScreen = QStringLiteral("b-other");
  PaymentRequestPayload split = request(wireValue(PaymentType::partial));
  split.parts = {{60, wireValue(PaymentType::cash), 100.0}, {60.5, wireValue(PaymentType::creditCard), std::nullopt}};
  EXPECT_EQ(awaitTask(executor->handle(split)).outcome, PaymentOutcome::completed);
  EXPECT_EQ(loaded, std::vector<QString>{QStringLiteral("b-1")});
  // An assertion that stops the test, since the lines below dereference the optional.
  ASSERT_TRUE(seen.back().partialParts);
  EXPECT_EQ(seen.back().partialParts->size(), 2u);
  // The cash part is 60 with 100 given; the given amount has to reach the flow unchanged beside
  // the part's own amount.
  EXPECT_EQ(seen.back().partialParts->at(0).givenAmount, 100.0);
  // The load for the split payment left b-1 on the screen, so this request adds no second entry to
  // `loaded`.
  EXPECT_EQ(awaitTask(executor->handle(request())).outcome, PaymentOutcome::completed);
  EXPECT_EQ(loaded.size(), 1u);
  EXPECT_FALSE(executor->busy());
}

}  // namespace
}  // namespace oklavo
