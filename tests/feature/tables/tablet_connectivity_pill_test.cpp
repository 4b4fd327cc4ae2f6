// The tablet table plan's connectivity pill over three real hub services
// talking to the simulated hubs on loopback: online only while all three
// are connected, following their connection events, and absent while the
// session mode bypasses the hubs.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "feature/tables/view/tablet_connectivity_pill_model.h"
#include "tests/core/hub/hub_test_world.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using hub::PersistentHubConnectionState;
using testing::awaitTask;
using testing::waitUntil;

class TabletConnectivityPill : public ::testing::Test {
 protected:
  void SetUp() override {
    auto env = [this] { return world.environment([this] { return std::optional<QString>(world.token); }, &clock, &clock); };
    sales = std::make_unique<hub::SalesPersistentHubService>(env());
    basket = std::make_unique<hub::BasketPersistentHubService>(env());
    collection = std::make_unique<hub::CollectionPersistentHubService>(env());
  }

  TabletConnectivityPillModel::Hubs hubs() { return {sales.get(), basket.get(), collection.get()}; }
  std::vector<hub::PersistentHubService*> all() { return {sales.get(), basket.get(), collection.get()}; }
  void connectAll() {
    for (hub::PersistentHubService* h : all()) awaitTask(h->connect(), 10s);
    for (hub::PersistentHubService* h : all()) ASSERT_EQ(h->connectionState(), PersistentHubConnectionState::connected);
  }

  testing::HubWorld world;
  testing::ManualClock clock;
  std::unique_ptr<hub::SalesPersistentHubService> sales;
  std::unique_ptr<hub::BasketPersistentHubService> basket;
  std::unique_ptr<hub::CollectionPersistentHubService> collection;
};

TEST_F(TabletConnectivityPill, OnlineOnlyWhileAllThreeHubsAreConnected) {
  TabletConnectivityPillModel pill(hubs(), [] { return false; });
  EXPECT_TRUE(pill.shown());
  EXPECT_FALSE(pill.online());
  EXPECT_EQ(pill.text(), QStringLiteral("Çevrimdışı"));

  // Two of three connected is still offline; the third one's event turns it.
  awaitTask(sales->connect(), 10s);
  awaitTask(basket->connect(), 10s);
  EXPECT_FALSE(pill.online());
  QCoro::Task<void> third = collection->connect();
  ASSERT_EQ(collection->connectionState(), PersistentHubConnectionState::connecting);
  EXPECT_FALSE(pill.online());  // connecting is not connected
  awaitTask(std::move(third), 10s);
  EXPECT_TRUE(pill.online());
  EXPECT_EQ(pill.text(), QStringLiteral("Çevrimiçi"));

  // Any one of them going away, by our hand or the back-end's, is offline.
  awaitTask(basket->disconnect(), 10s);
  EXPECT_FALSE(pill.online());
  awaitTask(basket->connect(), 10s);
  EXPECT_TRUE(pill.online());
  world.hubs->closeAll(sim::SimHub::collection, QStringLiteral("server going down"));
  ASSERT_TRUE(waitUntil([&] { return collection->connectionState() != PersistentHubConnectionState::connected; }, 10s));
  EXPECT_FALSE(pill.online());
  EXPECT_EQ(pill.text(), QStringLiteral("Çevrimdışı"));
}

TEST_F(TabletConnectivityPill, StartsFromTheCurrentStatesAndChangesOnlyOnHubEvents) {
  connectAll();
  bool bypassed = false;
  auto pill = std::make_unique<TabletConnectivityPillModel>(hubs(), [&] { return bypassed; });
  EXPECT_TRUE(pill->online());
  QSignalSpy changes(pill.get(), &TabletConnectivityPillModel::changed);

  // The session mode is read again with the next hub event, not before.
  bypassed = true;
  EXPECT_TRUE(pill->shown());
  awaitTask(sales->disconnect(), 10s);
  EXPECT_FALSE(pill->shown());
  EXPECT_EQ(changes.count(), 1);
  // An event that changes nothing shown tells nothing.
  awaitTask(sales->connect(), 10s);  // connecting, then connected
  bypassed = false;
  awaitTask(basket->disconnect(), 10s);
  EXPECT_TRUE(pill->shown());
  EXPECT_FALSE(pill->online());

  // Removed: the hubs' later events reach nothing.
  pill.reset();
  awaitTask(basket->connect(), 10s);
}

TEST_F(TabletConnectivityPill, AHubMissingFromTheRegistryCountsAsNotConnected) {
  connectAll();
  TabletConnectivityPillModel pill({sales.get(), nullptr, collection.get()}, [] { return false; });
  EXPECT_FALSE(pill.online());
  // Bypassed hubs: no pill, however the hubs stand.
  TabletConnectivityPillModel standalone(hubs(), [] { return true; });
  EXPECT_FALSE(standalone.shown());
  EXPECT_TRUE(standalone.online());
}

}  // namespace
}  // namespace oklavo
