// The persistent hubs as the start-up registers them: the starter opens all
// three against the simulated back-end, a renewed token makes every hub
// check its connection, and a registry reset takes them down.

#include <gtest/gtest.h>

#include "core/config/locator.h"
#include "core/http/http_client.h"
#include "core/hub/hub_connectivity_coordinator.h"
#include "core/hub/persistent_hub_service.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/service/hub_connection_starter.h"
#include "feature/basket/service/basket_persistent_hub_events.h"
#include "feature/sale_cancel/service/sales_hub_cancel_channel.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;
using oklavo::testing::waitUntil;
using sim::SimHub;

class HubWiringTest : public oklavo::testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    sim::registerLoginEndpoints(server);
    hubs = &sim::registerHubEndpoints(server, sim::registerBasketEndpoints(server));
    const auto session = sim::SimSessions::of(server).issueUserSession(server.data().users.front().id);
    // The stored expiry says the token is good for an hour.
    ASSERT_NO_FATAL_FAILURE(storeSessionTokens(session));
  }

  bool allConnected(int count) const {
    for (SimHub hub : {SimHub::sales, SimHub::basket, SimHub::collection}) {
      if (hubs->connectionCount(hub) != count) return false;
    }
    return true;
  }

  sim::SimHubs* hubs = nullptr;
};

TEST_F(HubWiringTest, TheStarterOpensTheThreeHubsAndTheirMessageLayers) {
  auto& r = Locator::instance();
  awaitTask(startAllPersistentHubs(r.get<HubConnectionStarter>(), HubStartOrigin::login), 10s);
  EXPECT_TRUE(allConnected(1));
  EXPECT_TRUE(r.get<hub::HubConnectivityCoordinator>()->isStarted());
  EXPECT_TRUE(r.get<BasketPersistentHubEvents>()->isReady());
  EXPECT_TRUE(r.get<hub::SalesPersistentHubEvents>()->isConnected());
  // The reset stops the coordinator and takes the hubs down; the new
  // services start disconnected.
  awaitTask(Locator::reset(), 10s);
  ASSERT_TRUE(waitUntil([&] { return allConnected(0); }));
  EXPECT_FALSE(r.get<hub::SalesPersistentHubService>()->isConnected());
  EXPECT_FALSE(r.get<hub::HubConnectivityCoordinator>()->isStarted());
}

TEST_F(HubWiringTest, ARenewedTokenMakesEveryHubCheckItsConnection) {
  // A request meets 401 once: the token is renewed and the call repeated,
  // and the hubs, never started, connect with the new token.
  server.script(QStringLiteral("/App/Basket/GetActiveBasket"),
                sim::ScriptedReply::respond(sim::SimBasketBook::refuse(QStringLiteral("Error.Unauthorized"), 401)));
  const QString before = *tokens()->userToken();
  auto client = Locator::instance().get<http::HttpClient>();
  const auto answer = awaitTask(client->get(QStringLiteral("/App/Basket/GetActiveBasket")), 10s);
  EXPECT_EQ(answer.statusCode, 200);
  EXPECT_NE(*tokens()->userToken(), before);
  ASSERT_TRUE(waitUntil([&] { return allConnected(1); }, 10s));
  EXPECT_EQ(hubs->upgradeAuthorizations().back(), QStringLiteral("Bearer ") + *tokens()->userToken());
}

TEST_F(HubWiringTest, TheSaleCancelSpeaksOverTheRegisteredSalesHub) {
  auto& r = Locator::instance();
  SalesHubCancelChannel channel(r.get<hub::SalesPersistentHubEvents>());
  EXPECT_FALSE(channel.isConnected());
  // Down: the send fails with the hub's own text and nothing goes out.
  EXPECT_THROW(awaitTask(channel.cancelSale(QStringLiteral("1003"), 12.5, std::nullopt), 10s), std::exception);

  awaitTask(startAllPersistentHubs(r.get<HubConnectionStarter>(), HubStartOrigin::login), 10s);
  ASSERT_TRUE(channel.isConnected());
  awaitTask(channel.cancelSale(QStringLiteral("1003"), 12.5, QStringLiteral("c-1")), 10s);
  // The original sale id, when one is given, is the one committed.
  awaitTask(channel.commitCancelSale(QStringLiteral("1003"), QStringLiteral("c-1"), true, QStringLiteral("s-77")), 10s);
  EXPECT_FALSE(awaitTask(channel.commitCancelSaleViaRelay(QStringLiteral("1003"), std::nullopt, true, std::nullopt), 10s));

  const auto sent = hubs->invocationsOf(SimHub::sales, QStringLiteral("SendDeviceMessage"));
  ASSERT_EQ(sent.size(), 2u);
  const Json& cancel = sent[0].arguments.at(0);
  EXPECT_EQ(cancel.at("type").get<std::string>(), "CancelSale");
  const Json& commit = sent[1].arguments.at(0);
  EXPECT_EQ(commit.at("type").get<std::string>(), "CommitCancelSale");
  EXPECT_EQ(commit.at("payload").at("saleId").get<std::string>(), "s-77");
  EXPECT_EQ(commit.at("payload").at("isSuccess").get<bool>(), true);
  EXPECT_EQ(commit.at("payload").at("correlationId").get<std::string>(), "c-1");
}

}  // namespace
}  // namespace oklavo
