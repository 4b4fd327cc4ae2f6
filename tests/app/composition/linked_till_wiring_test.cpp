// What the registry wires toward the till link where a till runs the master
// relay: the sales hub's answers and the collection hub's confirm of a
// linked till's collection go over the registered relay, through the real
// registry.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/composition/till_link_master_wiring.h"
#include "core/hub/collection_persistent_hub_events.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/session_mode/relay_request_scope.h"
#include "core/till_link/master/master_sales_event_publisher.h"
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

// A master that runs a linked till's payment tells its linked tills that the
// payment is in progress as a sales event over its session server, and the
// back-end's hub hears nothing of it.
TEST_F(LinkedTillWiringTest, APaymentInProgressOnAMasterGoesToItsLinkedTillsAsASalesEvent) {
  auto& registry = Locator::instance();
  auto sales = registry.get<hub::SalesPersistentHubEvents>();
  auto publisher = registry.get<MasterSalesEventPublisher>();
  std::vector<Json> broadcast;
  publisher->attach([&broadcast](Json event) -> QCoro::Task<void> {
    broadcast.push_back(std::move(event));
    co_return;
  });
  {
    const RelayRequestScope forALinkedTill;
    awaitTask(sales->sendPaymentInProgress(QStringLiteral("sale-9"), QStringLiteral("TerminalBusy"), QString()), 5s);
  }
  ASSERT_TRUE(oklavo::testing::waitUntil([&] { return broadcast.size() == 1; }, 5s));
  EXPECT_EQ(broadcast[0].value("type", ""), "PaymentInProgress") << broadcast[0].dump();
  EXPECT_NE(broadcast[0].dump().find("sale-9"), std::string::npos) << broadcast[0].dump();
  publisher->detach();
}

}  // namespace
}  // namespace oklavo
