/*
 * Drives a BasketCubit through LiveBasketHubEvents against the simulated back-end, whose hub and
 * REST endpoints work on the same book. A command from the cubit goes over the hub once
 * events->initialize() has run and otherwise, or when the send fails, over REST. A hub command is
 * answered by a separate push, which the fixture's first target feeds back into the cubit. Tests
 * therefore await the call and then poll with waitUntil before they read the state that the push
 * should have changed.
 */
#include "feature/basket/service/live_basket_hub_events.h"

#include <gtest/gtest.h>

#include "core/hub/pinging_web_socket_transport.h"
#include "tests/feature/basket/cubit/basket_fixture.h"
#include "tests/feature/basket/service/basket_hub_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;

using basket_test::FakeSales;
using oklavo::testing::awaitTask;
using oklavo::testing::waitUntil;
using sim::SimHub;

// The basket engine over the real basket hub of the simulated back-end.
class BasketOverHubTest : public testing::BasketHubSessionTest {
 protected:
  void SetUp() override {
    // A fatal assertion in the base SetUp ends that function alone; the wrapper makes this one
    // return too, so nothing below runs with a service that was not created.
    ASSERT_NO_FATAL_FAILURE(BasketHubSessionTest::SetUp());
    // Built before the cubit, which takes it in its constructor. The push target looks up `cubit`
    // when it is called, so it may still be null here.
    events = std::make_shared<LiveBasketHubEvents>(
        service, [] { return false; }, [this] { return bypassed; },
        LiveBasketHubEvents::Targets{[this](const Json& basket) {
                                       // Counts baskets handed to the cubit, not messages the hub
                                       // sent: an ignored page or a null payload leaves it
                                       // unchanged.
                                       ++pushes;
                                       cubit->updateStateFromBasketPayload(basket);
                                     },
                                     [this] { sales->syncWithBasket(); }});
    // Both clock pointers are the manual clock, so these waits run on time the test advances; the
    // 60ms is what the quantity test steps over.
    cubit = std::make_unique<BasketCubit>(std::make_shared<TransactionService>(client), session.tokens,
                                          std::make_shared<SilentSoundService>(), events,
                                          BasketCubitTimings{60ms, 200ms, 400ms, &clock, &clock});
  }
  void TearDown() override { cubit.reset(); }

  // Commands of every type share the hub method SendDeviceMessage, so they are told apart by the
  // "type" of the first argument; the comparison adds 0 or 1.
  std::size_t hubCommands(const char* type) const {
    std::size_t n = 0;
    for (const auto& i : world.hubs->invocationsOf(SimHub::basket, "SendDeviceMessage")) n += i.arguments[0]["type"] == type;
    return n;
  }
  Product product(int index) const { return testing::tillProduct(world.book->catalogue().at(std::size_t(index))); }

  std::shared_ptr<LiveBasketHubEvents> events;
  std::shared_ptr<FakeSales> sales = std::make_shared<FakeSales>();
  std::unique_ptr<BasketCubit> cubit;
  // Read through `this` whenever the events object asks, so a test can switch it after SetUp.
  bool bypassed = false;
  int pushes = 0;
};

TEST_F(BasketOverHubTest, CommandsGoOverTheHubOnceItIsReadyAndPushesReachTheBasket) {
  // Not initialised yet: REST.
  EXPECT_FALSE(events->isReady());
  awaitTask(cubit->getActiveBasket(), 5s);
  EXPECT_EQ(rest("/App/Basket/GetActiveBasket"), 1u);

  awaitTask(events->initialize(), 5s);
  ASSERT_TRUE(events->isReady());
  awaitTask(cubit->getActiveBasket(), 5s);
  // The push arrives apart from the completed send, hence the wait. The count is 1 and not 2
  // because the earlier REST answer did not pass through the push target.
  ASSERT_TRUE(waitUntil([&] { return pushes == 1; }));
  EXPECT_EQ(rest("/App/Basket/GetActiveBasket"), 1u);
  EXPECT_EQ(hubCommands("GetActiveBasket"), 1u);
  EXPECT_TRUE(cubit->state().basketId.has_value());

  awaitTask(cubit->addProduct(product(0), 2), 5s);
  ASSERT_TRUE(waitUntil([&] { return cubit->state().items.size() == 1; }));
  EXPECT_EQ(rest("/App/Basket/AddBasketItem"), 0u);
  EXPECT_EQ(hubCommands("AddBasketItem"), 1u);
  // Two hub commands have been answered by now, so at least two syncs are due; the lower bound
  // tolerates extra ones.
  EXPECT_GE(sales->synced, 2);
  EXPECT_TRUE(cubit->state().addProductState.isIdle());
  // The basket the REST endpoints keep is the one the hub changed.
  EXPECT_EQ(world.book->currentBasketOf(world.owner())->lines.size(), 1u);
}

TEST_F(BasketOverHubTest, EveryLineAndBasketCommandTakesTheHubAndItsPushSettlesIt) {
  awaitTask(events->initialize(), 5s);
  awaitTask(cubit->getActiveBasket(), 5s);
  ASSERT_TRUE(waitUntil([&] { return pushes == 1; }));
  const QString id = world.book->catalogue().at(0).id;
  awaitTask(cubit->addProduct(product(0), 1), 5s);
  ASSERT_TRUE(waitUntil([&] { return cubit->state().items.size() == 1; }));

  cubit->updateQuantity(id, 3);
  // updateQuantity is not awaited: its command is held back by the 60ms timing from SetUp, and the
  // manual clock stands still until it is advanced.
  clock.advance(60ms);
  ASSERT_TRUE(waitUntil([&] {
    const auto item = cubit->state().getProductItem(id);
    // The quantity alone would not show that the command has settled, so the idle state is
    // required as well.
    return item && item->quantity == 3 && cubit->state().updateQuantityState.isIdle();
  }));
  EXPECT_EQ(hubCommands("UpdateQuantityBasketItem"), 1u);

  // Discounts on a product address the basket line, while updateQuantity and removeProduct take
  // the product id; the line id has to be read from the state.
  const QString line = cubit->state().getProductItem(id)->lineId;
  awaitTask(cubit->applyDiscountProduct(line, 10.0), 5s);
  ASSERT_TRUE(waitUntil([&] { return cubit->state().applyDiscountProductState.isIdle(); }));
  EXPECT_EQ(hubCommands("ApplyProductDiscount"), 1u);
  awaitTask(cubit->applyDiscount(5, true), 5s);
  ASSERT_TRUE(waitUntil([&] { return cubit->state().applyDiscountState.isIdle(); }));
  EXPECT_EQ(hubCommands("ApplyDiscount"), 1u);

  cubit->removeProduct(id);
  ASSERT_TRUE(waitUntil([&] { return cubit->state().items.empty(); }));
  EXPECT_EQ(hubCommands("DeleteBasketItem"), 1u);

  // The removal left the basket empty, so a product is added again to give clear() something to
  // cancel.
  awaitTask(cubit->addProduct(product(1), 1), 5s);
  ASSERT_TRUE(waitUntil([&] { return cubit->state().items.size() == 1; }));
  awaitTask(cubit->clear(), 5s);
  ASSERT_TRUE(waitUntil([&] { return cubit->state().items.empty() && cubit->state().cancelBasketState.isIdle(); }));
  EXPECT_EQ(hubCommands("CancelBasket"), 1u);

  // None of it went over REST.
  for (const char* path : {"/App/Basket/AddBasketItem", "/App/Basket/UpdateQuantity", "/App/Basket/ApplyDiscount",
                           "/App/Basket/ApplyProductDiscount"}) {
    EXPECT_EQ(rest(path), 0u) << path;
  }
  // Deleting a line over REST carries the ids in its path, which the fixed paths above cannot
  // match, so the method is checked instead.
  for (const auto& request : world.server.requests()) EXPECT_NE(request.method, QStringLiteral("DELETE")) << request.path.toStdString();
}

TEST_F(BasketOverHubTest, AFailedHubSendFallsBackToRest) {
  awaitTask(events->initialize(), 5s);
  awaitTask(cubit->getActiveBasket(), 5s);
  ASSERT_TRUE(waitUntil([&] { return pushes == 1; }));
  // The hub refuses the command: the same request goes over REST.
  world.hubs->failNextCompletion("SendDeviceMessage", "HubException: boom");
  awaitTask(cubit->addProduct(product(0), 1), 5s);
  EXPECT_EQ(rest("/App/Basket/AddBasketItem"), 1u);
  // No waitUntil here: the REST answer is applied by the time addProduct finishes, without a push.
  EXPECT_EQ(cubit->state().items.size(), 1u);
  // The hub dropped after it was initialised: still ready, the send fails
  // with "not connected", and REST takes over.
  world.hubs->dropAll();
  // The client notices the drop with a delay; sending earlier would not test the "not connected"
  // case.
  ASSERT_TRUE(waitUntil([&] { return !service->isConnected(); }));
  EXPECT_TRUE(events->isReady());
  awaitTask(cubit->addProduct(product(1), 1), 5s);
  // The count runs on from the first fallback: 1 + 1 = 2.
  EXPECT_EQ(rest("/App/Basket/AddBasketItem"), 2u);
  EXPECT_EQ(cubit->state().items.size(), 2u);
}

TEST_F(BasketOverHubTest, BypassedHubsAreNeverReady) {
  bypassed = true;
  awaitTask(events->initialize(), 5s);
  // Bypassing does not stop the connection from being made; it changes what isReady() reports.
  EXPECT_TRUE(service->isConnected());
  EXPECT_FALSE(events->isReady());
}

TEST_F(BasketOverHubTest, PushesOfParkedReceiptsAndOddPayloads) {
  awaitTask(events->initialize(), 5s);
  std::vector<Json> pages;
  int reloads = 0;
  // Before the list asked for a page, a page push is ignored.
  const Json basket = world.book->basketJson(world.book->activeBasketOf(world.owner()));
  world.hubs->push(SimHub::basket, world.owner(), "ParkingBasketsLoaded", {{"items", Json::array()}});
  // A null payload changes nothing; a type never seen before with a basket
  // is applied like any basket push.
  world.hubs->push(SimHub::basket, world.owner(), "SomeNewType", nullptr);
  world.hubs->push(SimHub::basket, world.owner(), "SomeOtherNewType", basket);
  ASSERT_TRUE(waitUntil([&] { return pushes == 1; }));
  events->setParkingListHandler(this, [&](const Json& page) { pages.push_back(page); });
  awaitTask(events->listParkingBaskets(std::nullopt, 1), 5s);
  ASSERT_TRUE(waitUntil([&] { return pages.size() == 1; }));
  const auto sent = world.hubs->invocationsOf(SimHub::basket, "SendDeviceMessage").back().arguments[0]["payload"];
  // The call passed page 1 and no size, so the 20 is filled in on the way to the hub.
  EXPECT_EQ(sent.dump(), R"({"page":1,"pageSize":20})");
  events->setDeleteHandler(this, [&] { ++reloads; });
  world.hubs->push(SimHub::basket, world.owner(), "DeletedParkingBasket", basket);
  world.hubs->push(SimHub::basket, world.owner(), "DeletedParkingBasket", basket);
  // Both deletions carry a basket and are applied as such: 1 + 2 = 3 pushes. The delete handler
  // still runs once for the pair.
  ASSERT_TRUE(waitUntil([&] { return pushes == 3; }));
  EXPECT_EQ(reloads, 1);
  // The one page is the answer to listParkingBaskets; the page pushed before it was not kept for
  // later delivery.
  EXPECT_EQ(pages.size(), 1u);
}

}  // namespace
}  // namespace oklavo
