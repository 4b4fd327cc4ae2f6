// The sale messages the sales hub sends: the sale-result time-out of a
// linked till bridged over the relay, and a forced confirm that gets no
// answer.

#include <gtest/gtest.h>

#include "core/hub/sales_persistent_hub_events.h"
#include "tests/core/hub/hub_test_world.h"

namespace oklavo::hub {
namespace {

// A till with its own hub connection and a manual clock. It starts without a bridge, so a test
// that wants the result timer has to switch bridgedOverRelay on.
class SaleMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString token = world.token;
    service = std::make_shared<SalesPersistentHubService>(
        world.environment([token]() -> std::optional<QString> { return token; }));
    events = std::make_shared<SalesPersistentHubEvents>(service, [] { return ClientType::ExternalDevice; }, &clock, &clock);
    // Counted and not just flagged, so that a time-out reported twice would be seen.
    events->onSaleResultTimeout = [this] { ++timeouts; };
    awaitTask(service->connect(), 5s);
    ASSERT_TRUE(service->isConnected());
  }
  void startSale() {
    Json record = {{"basketId", "basket-1"}};
    awaitTask(events->startSale(record), 5s);
  }

  HubWorld world;
  ManualClock clock;
  std::shared_ptr<SalesPersistentHubService> service;
  std::shared_ptr<SalesPersistentHubEvents> events;
  int timeouts = 0;
};

TEST_F(SaleMessagesTest, OnlyABridgedLinkedTillWaitsForTheResultAndOnlyOnce) {
  startSale();
  EXPECT_FALSE(events->saleResultTimerActive()) << "an ordinary till arms no timer";

  events->bridgedOverRelay = [] { return true; };
  startSale();
  ASSERT_TRUE(events->saleResultTimerActive());
  // One second short of the 300 s limit.
  clock.advance(299s);
  EXPECT_EQ(timeouts, 0);
  // The outcome cancels it.
  events->cancelSaleResultTimeout();
  // Brings the total to 309 s, past the limit the cancelled timer had.
  clock.advance(10s);
  EXPECT_EQ(timeouts, 0);

  // No answer at all: once, after 300 s; a new StartSale re-arms it.
  startSale();
  clock.advance(150s);
  startSale();
  // The second StartSale came at 150 s and moved the end from 300 to 450. These 299 s reach 449,
  // past the first limit, and one more second fires it.
  clock.advance(299s);
  EXPECT_EQ(timeouts, 0);
  clock.advance(1s);
  EXPECT_EQ(timeouts, 1);
  EXPECT_FALSE(events->saleResultTimerActive());
  clock.advance(600s);
  EXPECT_EQ(timeouts, 1);
  const auto sent = world.hubs->invocationsOf(SimHub::sales, QStringLiteral("SendDeviceMessage"));
  // One StartSale before the bridge was on and three after it: the timer does not change what is
  // sent.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].arguments[0]["type"], "StartSale");
}

// The hub holds its completion back, so the confirm is sent but stays open until its own limit
// ends it.
TEST_F(SaleMessagesTest, AForcedConfirmWithoutAnAnswerTimesOutAndEmptiesItsAttempt) {
  world.hubs->delayNextCompletion(QStringLiteral("SendDeviceMessage"), 60s);
  CommitSaleRequest request;
  request.saleId = QStringLiteral("s-41");
  request.isSuccessPayment = false;
  std::optional<QString> failure;
  // The arguments are taken by value because the coroutine outlives the call. The out value has
  // three states: unset while running, an empty text for success, the error's text for a failure.
  auto run = [](std::shared_ptr<SalesPersistentHubEvents> e, CommitSaleRequest r,
                std::optional<QString>* out) -> QCoro::Task<void> {
    try {
      co_await e->confirmSale(std::move(r), true);
      *out = QString();
    } catch (const std::exception& error) {
      *out = QString::fromUtf8(error.what());
    }
  };
  // Not awaited, as the test has to move the clock while the confirm is still waiting.
  run(events, request, &failure);
  ASSERT_TRUE(oklavo::testing::waitUntil([&] {
    return !world.hubs->invocationsOf(SimHub::sales, QStringLiteral("SendDeviceMessage")).empty();
  }, 5s));
  ASSERT_TRUE(events->pendingConfirmAttempt().has_value());
  EXPECT_EQ(events->pendingConfirmAttempt()->saleId, QStringLiteral("41"));
  EXPECT_EQ(events->pendingConfirmAttempt()->expectedSuccess, false);
  // The limit lies at exactly 10000: 9999 leaves the confirm open, and one more ends it.
  clock.advance(9999);
  oklavo::testing::drainEvents();
  EXPECT_FALSE(failure.has_value());
  clock.advance(1);
  ASSERT_TRUE(oklavo::testing::waitUntil([&] { return failure.has_value(); }, 5s));
  EXPECT_FALSE(failure->isEmpty());
  EXPECT_FALSE(events->pendingConfirmAttempt().has_value());
}

}  // namespace
}  // namespace oklavo::hub
