// The linked-till side's start and stop: only a till whose role is slave
// starts its link, with the relay parts handed over; the stop runs in
// order and leaves the link disposed.

#include <gtest/gtest.h>

#include "core/till_link/slave/local_network_slave_runtime.h"
#include "tests/core/till_link/slave_link_test_peers.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::SlaveLinkRig;

class CountingOpener final : public relay::SavedMasterRelayOpener {
 public:
  std::vector<std::string>* order = nullptr;
  QCoro::Task<std::shared_ptr<relay::RelayHubTransport>> open(QString, QString) override {
    co_return std::shared_ptr<relay::RelayHubTransport>();
  }
  QCoro::Task<void> close() override {
    order->push_back("opener closed");
    co_return;
  }
};

TEST(LocalNetworkSlaveRuntime, OnlyASlaveStartsItsLinkAndTheStopRunsInOrder) {
  for (LocalNetworkRole role : {LocalNetworkRole::master, LocalNetworkRole::slave}) {
    SCOPED_TRACE(localNetworkRoleName(role).toStdString());
    SlaveLinkRig rig;
    std::vector<std::string> order;
    auto opener = std::make_shared<CountingOpener>();
    opener->order = &order;
    auto path = std::make_shared<testing::ClientRelayPath>(nullptr, QString());
    path->available = false;
    LocalNetworkSlaveRuntime::Parts parts;
    parts.role = [role]() -> QCoro::Task<LocalNetworkRole> { co_return role; };
    parts.link = rig.link;
    parts.relayPath = path;
    parts.savedOpener = opener;
    parts.startSalesRelay = [&] { order.push_back("sales relay started"); };
    parts.stopSalesRelay = [&]() -> QCoro::Task<void> {
      order.push_back("sales relay stopped");
      co_return;
    };
    LocalNetworkSlaveRuntime runtime(parts);
    awaitTask(runtime.startIfConfigured());
    if (role == LocalNetworkRole::master) {
      EXPECT_FALSE(runtime.started());
      EXPECT_EQ(rig.link->status(), SlaveLinkStatus::unpaired);
      EXPECT_TRUE(order.empty());
      continue;
    }
    EXPECT_TRUE(runtime.started());
    ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connected));
    EXPECT_TRUE(bool(path->onRevoked)) << "the revocation handler was not installed";
    // A second start (after a registry reset that did not shut down) does
    // not start the link again.
    awaitTask(runtime.startIfConfigured());
    EXPECT_EQ(rig.sessionCount(), 1u);
    awaitTask(runtime.shutdown());
    EXPECT_EQ(order, (std::vector<std::string>{"sales relay started", "sales relay stopped", "opener closed"}));
    EXPECT_TRUE(rig.link->statuses().isClosed());
    ASSERT_TRUE(testing::waitUntil([&] { return rig.master->sessions[0]->ended; }));
  }
}

}  // namespace
}  // namespace oklavo
