// The linked till's device message channel over the simulated back-end's
// relay hub: it attaches to the relay's hub client while the link runs over
// the relay and detaches when the link is back on the LAN; the master's
// device messages reach every registration that wants their type, the
// till's own reach the hub, and a halted relay or a missing client leave it
// unconnected.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/till_link/slave/slave_device_message_channel.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/core/till_link/slave_link_test_peers.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using relay::testworld::RelayWorld;
using testing::awaitTask;
using testing::waitUntil;

// A relay path without a client, halted or not.
class NoClientPath final : public relay::SlaveRelayLinkPath {
 public:
  std::optional<relay::RelayHaltReason> halted;
  QCoro::Task<std::shared_ptr<relay::RelayHubTransport>> open() override { co_return std::shared_ptr<relay::RelayHubTransport>(); }
  QCoro::Task<std::shared_ptr<relay::RelayHubClient>> ensureClient() override {
    ++asked;
    co_return std::shared_ptr<relay::RelayHubClient>();
  }
  int asked = 0;
  QCoro::Task<void> close() override { co_return; }
  QCoro::Task<bool> hasIdentity() override { co_return false; }
  bool isConnected() const override { return false; }
  std::optional<relay::RelayHaltReason> haltReason() const override { return halted; }
};

struct ChannelRig {
  RelayWorld world;
  relay::testworld::Paired paired = world.pair();
  std::shared_ptr<relay::RelayHubClient> master = world.master();
  std::shared_ptr<relay::RelayHubClient> slave = world.slave(paired);
  testing::SlaveLinkRig link;
  std::shared_ptr<SlaveDeviceMessageChannel> channel;
  std::vector<bool> changes;
  std::unique_ptr<EventSubscription> watching;

  ChannelRig() {
    master->start();
    slave->start();
    awaitTask(master->waitConnected(10s));
    awaitTask(slave->waitConnected(10s));
    channel = std::make_shared<SlaveDeviceMessageChannel>(
        std::make_shared<testing::ClientRelayPath>(slave, paired.pairingId), link.link);
    watching = channel->connectionChanges().listen([this](const bool& up) { changes.push_back(up); });
  }
  void switchTo(SlaveLinkTransport transport) { link.link->transportChanges().emit(transport); }
};

TEST(SlaveDeviceMessageChannel, TheMastersDeviceMessagesReachEveryRegistrationThatWantsTheirType) {
  ChannelRig rig;
  ASSERT_TRUE(awaitTask(rig.channel->connect()));
  EXPECT_TRUE(rig.channel->isConnected());
  std::vector<std::pair<QString, Json>> got;
  const auto keep = [&](const char* name) {
    return [&got, name](const Json& arguments) { got.push_back({QString::fromLatin1(name), arguments}); };
  };
  rig.channel->registerHandler(QStringLiteral("sales"), {QStringLiteral("SaleConfirmed")}, keep("first sales"));
  // The same name again replaces the registration.
  rig.channel->registerHandler(QStringLiteral("sales"), {QStringLiteral("SaleConfirmed")}, keep("sales"));
  rig.channel->registerHandler(QStringLiteral("basket"),
                               {QStringLiteral("SaleConfirmed"), QStringLiteral("BasketChanged")}, keep("basket"));

  const std::vector<Json> sent = {
      Json{{"type", "SaleConfirmed"}, {"messageId", "m-1"}},
      Json{{"type", 7}, {"messageId", "m-2"}},
      Json{{"messageId", "m-3"}},
      Json{{"type", "BasketChanged"}, {"messageId", "m-4"}},
      Json{{"type", "Unwanted"}, {"messageId", "m-5"}},
  };
  for (const Json& message : sent) {
    awaitTask(rig.master->sendMasterDeviceMessage(rig.paired.pairingId, message));
  }
  // The last one anybody wants has come when m-4 reached the basket.
  ASSERT_TRUE(waitUntil([&] { return got.size() == 3; }, 10s));
  testing::drainEvents();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].first, QStringLiteral("sales"));
  EXPECT_EQ(got[0].second, Json::array({sent[0]})) << "a registration gets a one-item argument list";
  EXPECT_EQ(got[1].first, QStringLiteral("basket"));
  EXPECT_EQ(got[1].second, Json::array({sent[0]}));
  EXPECT_EQ(got[2].first, QStringLiteral("basket"));
  EXPECT_EQ(got[2].second, Json::array({sent[3]}));

  // The till's own messages and receipts go to the hub.
  awaitTask(rig.channel->send(Json{{"type", "StartSale"}, {"messageId", "s-1"}}));
  ASSERT_TRUE(waitUntil([&] { return rig.world.relay->slaveDeviceMessages().size() == 1; }, 10s));
  EXPECT_EQ(rig.world.relay->slaveDeviceMessages()[0].value("messageId", ""), "s-1");
  awaitTask(rig.channel->confirmReceipt(QStringLiteral("m-1")));
  ASSERT_TRUE(waitUntil([&] { return rig.world.relay->confirmedReceipts().size() == 1; }, 10s));
  EXPECT_EQ(rig.world.relay->confirmedReceipts(), QStringList{QStringLiteral("m-1")});
}

TEST(SlaveDeviceMessageChannel, ItFollowsTheLinkFromTheRelayToTheLanAndBack) {
  ChannelRig rig;
  ASSERT_TRUE(awaitTask(rig.channel->connect()));
  rig.changes.clear();

  rig.switchTo(SlaveLinkTransport::local);
  ASSERT_TRUE(waitUntil([&] { return !rig.channel->attached(); }));
  testing::drainEvents();
  EXPECT_EQ(rig.changes, std::vector<bool>{false});
  EXPECT_FALSE(rig.channel->isConnected());
  try {
    awaitTask(rig.channel->send(Json{{"type", "StartSale"}}));
    ADD_FAILURE() << "sent without a relay connection";
  } catch (const relay::RelaySendException& error) {
    EXPECT_EQ(error.failure(), relay::RelaySendFailure::notConnected);
  }
  EXPECT_TRUE(rig.world.relay->slaveDeviceMessages().empty());
  // A receipt without a connection is dropped, not an error.
  awaitTask(rig.channel->confirmReceipt(QStringLiteral("m-9")));
  // Detached already: a second LAN change says nothing more.
  rig.switchTo(SlaveLinkTransport::local);
  testing::drainEvents();
  EXPECT_EQ(rig.changes, std::vector<bool>{false});

  rig.switchTo(SlaveLinkTransport::relay);
  ASSERT_TRUE(waitUntil([&] { return rig.changes.size() == 2; }, 10s));
  EXPECT_EQ(rig.changes, (std::vector<bool>{false, true}));
  EXPECT_TRUE(rig.channel->isConnected());
  // Attached again, the master's messages flow again.
  std::vector<Json> got;
  rig.channel->registerHandler(QStringLiteral("sales"), {QStringLiteral("SaleConfirmed")},
                               [&](const Json& arguments) { got.push_back(arguments); });
  awaitTask(rig.master->sendMasterDeviceMessage(rig.paired.pairingId, Json{{"type", "SaleConfirmed"}}));
  ASSERT_TRUE(waitUntil([&] { return got.size() == 1; }, 10s));

  // The relay hub connection drops: the channel repeats it.
  awaitTask(rig.slave->stop());
  ASSERT_TRUE(waitUntil([&] { return rig.changes.size() == 3; }, 10s));
  EXPECT_EQ(rig.changes.back(), false);
  EXPECT_FALSE(rig.channel->isConnected());
}

TEST(SlaveDeviceMessageChannel, WithoutARelayClientOrOnTheLanItStaysUnconnected) {
  // The link is not up yet, and the relay has no client: halted or not.
  testing::SlaveLinkRig waiting;
  auto path = std::make_shared<NoClientPath>();
  auto channel = std::make_shared<SlaveDeviceMessageChannel>(path, waiting.link);
  EXPECT_FALSE(awaitTask(channel->connect()));
  path->halted = relay::RelayHaltReason::pairingRevoked;
  EXPECT_FALSE(awaitTask(channel->connect()));
  EXPECT_EQ(path->asked, 2);
  EXPECT_FALSE(channel->attached());

  // On the LAN it does not even ask the relay.
  testing::SlaveLinkRig lan;
  lan.startConnected();
  auto onLan = std::make_shared<NoClientPath>();
  auto local = std::make_shared<SlaveDeviceMessageChannel>(onLan, lan.link);
  EXPECT_FALSE(awaitTask(local->connect()));
  EXPECT_EQ(onLan->asked, 0);
  EXPECT_FALSE(local->isConnected());
}

}  // namespace
}  // namespace oklavo
