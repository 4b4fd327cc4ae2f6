// The master link over the simulated back-end's relay hub: a master not
// found on the LAN is reached through the relay, frames the relay loses or
// delivers out of order are survived without a request running twice, and
// a master that comes back on the LAN is used again (the relay session
// replaced without a gap).

#include <gtest/gtest.h>

#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/core/till_link/slave_link_test_peers.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::slave_peers;

struct RelayRig {
  relay::testworld::RelayWorld world;
  relay::testworld::Paired paired;
  std::shared_ptr<relay::RelayHubClient> masterClient;
  std::shared_ptr<relay::RelayHubClient> slaveClient;
  std::shared_ptr<ClientRelayPath> path;
  SlaveLinkRig rig;

  explicit RelayRig(SlaveLinkTimings timings = {}) : rig(timings) {
    world.reassembleChunks = true;
    paired = world.pair(QStringLiteral("slave-1"));
    masterClient = world.master();
    rig.master->serveRelay(*masterClient);
    masterClient->start();
    slaveClient = world.slave(paired);
    slaveClient->start();
    awaitTask(masterClient->waitConnected(10s));
    awaitTask(slaveClient->waitConnected(10s));
    EXPECT_TRUE(waitUntil([&] { return masterClient->joinedPairingIds().contains(paired.pairingId); }, 10s));
    path = std::make_shared<ClientRelayPath>(slaveClient, paired.pairingId);
    rig.link->setRelayPath(path);
    // The master is not where the record says.
    rig.store->records[0].port = 1;
  }
};

std::size_t countOf(const TestMaster& master, LocalMessageType type, const std::string& requestId) {
  std::size_t n = 0;
  for (const auto& session : master.sessions) {
    for (const auto& envelope : session->received) {
      if (envelope.type == type && envelope.requestId == requestId) ++n;
    }
  }
  return n;
}

TEST(SlaveLinkRelay, AMasterNotOnTheLanIsReachedThroughTheRelayAndSurvivesLostAndReorderedFrames) {
  RelayRig r;
  SlaveLinkRig& rig = r.rig;
  awaitTask(rig.link->start());
  ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connected, 20s));
  EXPECT_EQ(rig.link->transport(), SlaveLinkTransport::relay);

  // The relay loses the master's first answer: the request polls on the
  // same session and the master answers the repeat from its record.
  std::map<std::string, int> served;
  bool reorderNext = false;
  rig.master->onRequest = [&](TestMaster::Session& s, const LocalMessageEnvelope& e) {
    const int n = ++served[*e.requestId];
    if (*e.requestId == "lost" && n == 1) return;
    if (reorderNext) {
      // Two frames delivered out of order: the later counter first.
      reorderNext = false;
      const std::string early = rig.master->signedFrame(*s.deviceId, LocalMessageType::salesEvent,
                                                        Json{{"n", 1}}, std::string("event-1"));
      const std::string late = rig.master->signedFrame(*s.deviceId, LocalMessageType::apiResponse,
                                                       Json{{"marker", "reordered"}}, e.requestId);
      rig.master->sendRaw(s, late);
      rig.master->sendRaw(s, early);
      return;
    }
    rig.master->send(s, LocalMessageType::apiResponse, Json{{"marker", "ok"}}, e.requestId);
  };
  LinkRequestOptions polled;
  polled.requestId = "lost";
  polled.responseType = LocalMessageType::apiResponse;
  polled.pollAfter = 20s;
  polled.pollInterval = 5s;
  auto lost = launch(rig.link->request(LocalMessageType::apiRequest, Json::object(), polled));
  ASSERT_TRUE(waitUntil([&] { return served["lost"] == 1; }, 10s));
  // Keep-alive answered on the relay while time passes.
  for (int k = 0; k < 4 && !lost->has_value(); ++k) {
    rig.clock.advance(5000);
    waitUntil([&] { return lost->has_value(); }, 2s);
  }
  ASSERT_TRUE(lost->has_value());
  ASSERT_TRUE(std::holds_alternative<LinkRequestResponse>(**lost));
  EXPECT_EQ(served["lost"], 2);

  // A reordered pair: the older frame is refused, the session ends and the
  // request (sent once, answered first) keeps its answer; the link comes
  // back over the relay.
  reorderNext = true;
  LinkRequestOptions once;
  once.requestId = "sale-1";
  once.responseType = LocalMessageType::apiResponse;
  once.maxAttempts = 3;
  once.connectTimeout = 30s;
  once.timeout = 30s;
  auto sale = launch(rig.link->request(LocalMessageType::apiRequest, Json::object(), once));
  ASSERT_TRUE(waitUntil([&] { return sale->has_value(); }, 10s));
  ASSERT_TRUE(std::holds_alternative<LinkRequestResponse>(**sale));
  EXPECT_EQ(std::get<LinkRequestResponse>(**sale).envelope.payload.value("marker", ""), "reordered");
  ASSERT_TRUE(waitUntil([&] { return rig.link->status() != SlaveLinkStatus::connected; }, 10s));
  EXPECT_EQ(countOf(*rig.master, LocalMessageType::apiRequest, "sale-1"), 1u);
  ASSERT_TRUE(rig.reconnect());
  EXPECT_EQ(rig.link->transport(), SlaveLinkTransport::relay);
}

TEST(SlaveLinkRelay, AMasterBackOnTheLanReplacesTheRelaySessionWhenNothingIsInFlight) {
  // Pings out of the way: the clock jumps 20 s at once.
  SlaveLinkTimings timings;
  timings.pingInterval = std::chrono::hours(1);
  RelayRig r(timings);
  SlaveLinkRig& rig = r.rig;
  std::vector<std::optional<SlaveLinkTransport>> changes;
  auto watching = rig.link->transportChanges().listen([&](const std::optional<SlaveLinkTransport>& t) { changes.push_back(t); });
  awaitTask(rig.link->start());
  ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connected, 20s));
  ASSERT_EQ(rig.link->transport(), SlaveLinkTransport::relay);

  // The master is announced on the LAN again, but a payment is in flight:
  // the link stays on the relay.
  rig.locator->masters = {{"master-1", rig.master->address().host, rig.master->address().port}};
  Completer<bool> payment;
  auto paying = launch(rig.link->activity().track(payment.task()));
  rig.clock.advance(rig.link->timings().localReturnInterval);
  waitUntil([] { return false; }, 300ms);
  EXPECT_EQ(rig.link->transport(), SlaveLinkTransport::relay);
  EXPECT_EQ(rig.locator->calls, 1) << "the return was tried while busy";

  // Nothing in flight any more: the next return goes to the LAN.
  payment.complete(true);
  ASSERT_TRUE(waitUntil([&] { return paying->has_value(); }));
  rig.clock.advance(rig.link->timings().localReturnInterval);
  ASSERT_TRUE(waitUntil([&] { return rig.link->transport() == SlaveLinkTransport::local; }, 10s));
  EXPECT_EQ(rig.link->status(), SlaveLinkStatus::connected);
  const auto lan = rig.master->live();
  ASSERT_NE(lan, nullptr);
  EXPECT_EQ(lan->authPayload.value("replacing", false), true);
  EXPECT_EQ(rig.store->record("master-1")->port, rig.master->address().port) << "the LAN address was not adopted";
  // Requests go over the LAN session now.
  auto r1 = launch(rig.link->request(LocalMessageType::apiRequest, Json::object(), [] {
    LinkRequestOptions o;
    o.requestId = "after-return";
    o.timeout = 10s;
    return o;
  }()));
  ASSERT_TRUE(waitUntil([&] { return r1->has_value(); }, 10s));
  ASSERT_TRUE(std::holds_alternative<LinkRequestResponse>(**r1));
  EXPECT_EQ(lan->received.back().requestId, "after-return");
  EXPECT_EQ(changes.front(), SlaveLinkTransport::relay);
  EXPECT_EQ(changes.back(), SlaveLinkTransport::local);
  EXPECT_EQ(std::count(changes.begin(), changes.end(), std::nullopt), 0) << "the return left a gap";
}

}  // namespace
}  // namespace oklavo
