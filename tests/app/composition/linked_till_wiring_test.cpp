// What the registry wires toward the till link where a till runs the master
// relay: the sales hub's answers and the collection hub's confirm of a
// linked till's collection go over the registered relay, through the real
// registry.

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace oklavo
