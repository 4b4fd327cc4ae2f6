// The parked-receipt list over the real basket hub of the simulated
// back-end: the list, the next page, a deletion and an activation answered
// by pushes.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "feature/basket/service/live_basket_hub_events.h"
#include "feature/receipt_park/cubit/parking_baskets_cubit.h"
#include "testing/backend/parked_receipt_endpoints.h"
#include "tests/feature/basket/cubit/basket_fixture.h"
#include "tests/feature/basket/service/basket_hub_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;
using oklavo::testing::waitUntil;
using sim::SimHub;

// Runs the real list cubit, basket engine and hub events against the simulated server, so the
// pushes come from the back-end instead of being called by the test.
class ParkedOverHub : public testing::BasketHubSessionTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base setup would not stop this function by itself; the macro makes it
    // return before half-built members are used.
    ASSERT_NO_FATAL_FAILURE(BasketHubSessionTest::SetUp());
    // The target lambda reads basket_ when a push arrives, not now, while it is still null. So the
    // engine must be created before initialize() is called below.
    events = std::make_shared<LiveBasketHubEvents>(
        service, [] { return false; }, [] { return false; },
        LiveBasketHubEvents::Targets{[this](const Json& basket) { basket_->updateStateFromBasketPayload(basket); },
                                     [] {}});
    transactions = std::make_shared<TransactionService>(client);
    basket_ = std::make_shared<BasketCubit>(transactions, session.tokens, std::make_shared<SilentSoundService>(), events,
                                            BasketCubitTimings{60ms, 200ms, 400ms, &clock, &clock});
    store = sim::parkedReceiptsOf(world.server);
    awaitTask(events->initialize(), 5s);
    ASSERT_TRUE(events->isReady());
  }

  QString park(const QString& name) {
    sim::SimBasket& b = world.book->activeBasketOf(world.owner());
    // EXPECT is needed because this function returns a value, while GoogleTest's ASSERT macros
    // work only in void functions. The added line gives the receipt content.
    EXPECT_FALSE(world.book->addLine(b, world.book->catalogue().at(0), 1, true));
    const QString id = b.id;
    EXPECT_FALSE(store->park(world.owner(), std::nullopt, name, std::nullopt, std::nullopt));
    return id;
  }
  std::shared_ptr<ParkingBasketsCubit> newList() {
    // Shares the engine and the events with the fixture, so an activation can see the basket push
    // that the engine receives.
    return std::make_shared<ParkingBasketsCubit>(transactions, session.tokens, basket_, events,
                                                 ParkingBasketsTimings{10s, &clock});
  }
  std::shared_ptr<LiveBasketHubEvents> events;
  std::shared_ptr<TransactionService> transactions;
  std::shared_ptr<BasketCubit> basket_;
  std::shared_ptr<sim::SimParkedReceipts> store;
};

TEST_F(ParkedOverHub, ListDeleteAndActivateAnsweredByPushes) {
  // 21 receipts are one more than a page of 20, which gives the second page a single entry.
  for (int i = 1; i <= 21; ++i) park(QStringLiteral("Hub %1").arg(i));
  auto list = newList();
  awaitTask(list->loadParkingBaskets(), 5s);
  // The load returns once its command is sent, so the page has to be waited for separately.
  ASSERT_TRUE(waitUntil([&] { return list->state().baskets.size() == 20; }));
  EXPECT_EQ(list->state().totalPageCount, 2);
  awaitTask(list->loadNextPage(), 5s);
  ASSERT_TRUE(waitUntil([&] { return list->state().baskets.size() == 21; }));
  // Shows that both pages came over the hub and not through the silent fallback to REST.
  EXPECT_EQ(rest(QStringLiteral("/App/Basket/ListParkingBaskets")), 0u);

  const QString gone = *list->state().baskets[0].id;
  awaitTask(list->deleteParkingBasket(gone), 5s);
  EXPECT_EQ(list->state().errorMessage, std::nullopt);
  // 21 - 1 = 20, so the reloaded first page is full again.
  ASSERT_TRUE(waitUntil([&] { return !list->state().isLoading && list->state().baskets.size() == 20; }));
  EXPECT_EQ(rest(QStringLiteral("/App/Basket/DeleteParkingBasket")), 0u);
  // A deleted receipt stays in the back-end's book, marked as cancelled.
  EXPECT_EQ(world.book->find(gone)->status, sim::SimBasketStatus::cancelled);

  const QString taken = *list->state().baskets[0].id;
  awaitTask(list->activateParkingBasket(taken), 5s);
  EXPECT_EQ(basket_->state().basketId, taken);
  // The one line is the one park() added.
  EXPECT_EQ(basket_->state().items.size(), 1u);
  EXPECT_EQ(rest(QStringLiteral("/App/Basket/ActivateParkingBasket")), 0u);
}

}  // namespace
}  // namespace oklavo
