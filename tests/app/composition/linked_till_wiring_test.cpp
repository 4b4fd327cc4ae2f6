// What the registry wires toward the till link where a till runs the master
// relay: the sales hub's answers and the collection hub's confirm of a
// linked till's collection go over the registered relay, through the real
// registry.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/composition/till_link_master_wiring.h"
#include "core/hub/collection_persistent_hub_events.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "tests/support/fake_master_relay.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;

class LinkedTillWiringTest : public oklavo::testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    signIn();
  }
  std::shared_ptr<oklavo::testing::FakeMasterRelay> relay = std::make_shared<oklavo::testing::FakeMasterRelay>();
};

TEST_F(LinkedTillWiringTest, TheHubsAnswerOverTheRegisteredMasterRelayAndNotWithoutOne) {
  auto& registry = Locator::instance();
  auto sales = registry.get<hub::SalesPersistentHubEvents>();
  auto collections = registry.get<hub::CollectionPersistentHubEvents>();
  EXPECT_FALSE(awaitTask(sales->commitCancelSaleViaRelay(QStringLiteral("5"), std::nullopt, true, std::nullopt), 5s));

  registry.registerSingleton<MasterRelayCoordinator>([relay = relay] { return relay; });
  EXPECT_TRUE(awaitTask(sales->commitCancelSaleViaRelay(QStringLiteral("5"), std::nullopt, true, std::nullopt), 5s));
  ASSERT_EQ(relay->sentOfType("CommitCancelSale").size(), 1u);

  // A linked till's collection goes back over its own pairing.
  awaitTask(collections->store().setCollectionPairingId(QStringLiteral("c-1"), QStringLiteral("p2")), 5s);
  awaitTask(collections->confirmCollection(CommitInvoiceCollectionRequest{QStringLiteral("c-1"), true}), 5s);
  ASSERT_EQ(relay->sentOfType("ConfirmCollection").size(), 1u);
  EXPECT_EQ(relay->sent.back().first, QStringLiteral("p2"));
  EXPECT_FALSE(collections->store().storedCollectionPairingId().has_value());
  registry.unregister<MasterRelayCoordinator>();
}

// The master runtime registers its relay after the hubs were made: from then
// on both hubs take the linked tills' messages over it (each acknowledges
// it), and the close of a pairing ends the collection that ran for it.
TEST_F(LinkedTillWiringTest, TheHubsListenToTheMasterRelayOnceTheRuntimeRegisteredIt) {
  auto& registry = Locator::instance();
  auto collections = registry.get<hub::CollectionPersistentHubEvents>();
  registry.get<hub::SalesPersistentHubEvents>();
  registry.registerSingleton<MasterRelayCoordinator>([relay = relay] { return relay; });
  const QString before = relay->deliver(QStringLiteral("NotForEitherHub"), Json::object());
  oklavo::testing::drainEvents();
  EXPECT_EQ(std::count(relay->confirmed.begin(), relay->confirmed.end(), before), 0) << "no hub listened before the runtime's call";

  till_link_master_wiring::attachHubsToMasterRelay();
  const QString after = relay->deliver(QStringLiteral("NotForEitherHub"), Json::object());
  ASSERT_TRUE(oklavo::testing::waitUntil([&] { return std::count(relay->confirmed.begin(), relay->confirmed.end(), after) == 2; }, 5s));

  awaitTask(collections->store().setCollectionPairingId(QStringLiteral("c-7"), QStringLiteral("p1")), 5s);
  relay->close(QStringLiteral("p2"));
  oklavo::testing::drainEvents();
  EXPECT_EQ(collections->store().pairingIdFor(QStringLiteral("c-7")), QStringLiteral("p1"));
  relay->close(QStringLiteral("p1"));
  ASSERT_TRUE(oklavo::testing::waitUntil(
      [&] { return !collections->store().storedCollectionPairingId().has_value(); }, 5s));
  registry.unregister<MasterRelayCoordinator>();
}

}  // namespace
}  // namespace oklavo
