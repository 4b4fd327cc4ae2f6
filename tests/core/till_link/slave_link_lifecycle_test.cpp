// The master link's lifecycle: switching masters through the one write
// chain, removal that spares a fresh pairing, forgetting, the order of
// saved masters, relay revocations held back while a pairing runs, wake
// polling after a disconnect, and the network watch.

#include <gtest/gtest.h>

#include "core/till_link/relay_pairing_forgetter.h"
#include "core/till_link/slave_relay_paths.h"
#include "tests/core/till_link/slave_link_test_peers.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::slave_peers;

class RecordingForgetter final : public relay::SlavePairingForgetter {
 public:
  std::vector<QString> forgotten;
  bool fail = false;
  QCoro::Task<void> forget(QString masterId) override {
    forgotten.push_back(masterId);
    if (fail) throw std::runtime_error("hub down");
    co_return;
  }
};

// A relay path that never reaches a hub, to hand the link revocations.
class IdleRelayPath final : public relay::SlaveRelayLinkPath {
 public:
  int closes = 0;
  QCoro::Task<std::shared_ptr<relay::RelayHubTransport>> open() override { co_return {}; }
  QCoro::Task<std::shared_ptr<relay::RelayHubClient>> ensureClient() override { co_return {}; }
  QCoro::Task<void> close() override {
    ++closes;
    co_return;
  }
  QCoro::Task<bool> hasIdentity() override { co_return false; }
  bool isConnected() const override { return false; }
};

TEST(SlaveLinkLifecycle, SwitchingMastersWaitsForTheWriteInFlightSoNoChangeIsLost) {
  SlaveLinkRig rig;
  TestMaster second(QStringLiteral("master-2"));
  second.pair(QStringLiteral("slave-1"), QStringLiteral("token-for-master-2-00000000000000000000000"));
  SlavePairingRecord record{QStringLiteral("master-2"), second.address().host, second.address().port};
  record.manuallyDisconnected = true;
  rig.store->add(record, QStringLiteral("token-for-master-2-00000000000000000000000"), false);
  rig.startConnected();
  ASSERT_TRUE(waitUntil([&] { return rig.store->record("master-1")->lastSeenAt.has_value(); }));
  const QDateTime firstSeen = *rig.store->record("master-1")->lastSeenAt;

  // The session drops; leaving "connected" stamps the last-seen time, and
  // that write is held half-way (read done, write not yet).
  rig.clock.advance(1000);
  rig.store->holdWrites = true;
  const std::size_t before = rig.store->operations.size();
  rig.master->closeSession(*rig.master->live(), 1000);
  ASSERT_TRUE(waitUntil([&] {
    return rig.store->operations.size() > before && rig.store->operations.back() == QStringLiteral("saveRecord master-1");
  }));
  auto switched = launch(rig.link->switchTo(QStringLiteral("master-2")));
  waitUntil([] { return false; }, 100ms);
  EXPECT_FALSE(*switched);
  EXPECT_EQ(rig.store->overlaps, 0) << "the switch wrote while another write was in flight";
  rig.store->releaseWrites();
  ASSERT_TRUE(waitUntil([&] { return *switched; }));
  ASSERT_TRUE(waitUntil([&] { return second.live() != nullptr; }));
  ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connected));
  EXPECT_EQ(rig.store->overlaps, 0);
  // Both changes are in the store.
  EXPECT_GT(*rig.store->record("master-1")->lastSeenAt, firstSeen);
  EXPECT_FALSE(rig.store->record("master-2")->manuallyDisconnected);
  EXPECT_EQ(rig.store->activeMaster, QStringLiteral("master-2"));
  EXPECT_EQ(rig.link->pairing()->record.masterId, QStringLiteral("master-2"));
  // The AUTH of a switch asks to resume; the switch told the old master.
  EXPECT_EQ(second.live()->authPayload.value("resume", false), true);
  EXPECT_EQ(rig.link->lastTransport(), SlaveLinkTransport::local);
}

TEST(SlaveLinkLifecycle, RemovalSparesAPairingMadeMeanwhileAndForgettingAlwaysReachesTheHub) {
  {
    SlaveLinkRig rig;
    rig.startConnected();
    // The master was paired again meanwhile: a new token is stored.
    rig.store->tokens["master-1"] = QStringLiteral("fresh-token");
    awaitTask(rig.link->markRemoved(QStringLiteral("master-1")));
    EXPECT_EQ(rig.link->status(), SlaveLinkStatus::removed);
    ASSERT_NE(rig.store->record("master-1"), nullptr);
    EXPECT_EQ(rig.store->tokens["master-1"], QStringLiteral("fresh-token"));
  }
  {
    SlaveLinkRig rig;
    rig.startConnected();
    awaitTask(rig.link->markRemoved(QStringLiteral("master-1")));
    EXPECT_EQ(rig.link->status(), SlaveLinkStatus::removed);
    EXPECT_EQ(rig.store->record("master-1"), nullptr);
  }
  {
    SlaveLinkRig rig;
    auto forgetter = std::make_shared<RecordingForgetter>();
    forgetter->fail = true;
    rig.link->setPairingForgetter(forgetter);
    rig.store->add({QStringLiteral("master-3"), QStringLiteral("10.0.0.3"), 8080}, QStringLiteral("t3"), false);
    rig.startConnected();
    awaitTask(rig.link->forgetSaved(QStringLiteral("master-3")));
    EXPECT_EQ(forgetter->forgotten, std::vector<QString>{QStringLiteral("master-3")});
    EXPECT_EQ(rig.store->record("master-3"), nullptr) << "a failing hub kept the record";
    EXPECT_EQ(rig.link->status(), SlaveLinkStatus::connected);
    awaitTask(rig.link->forgetSaved(QStringLiteral("master-1")));
    EXPECT_EQ(rig.link->status(), SlaveLinkStatus::unpaired);
    EXPECT_EQ(rig.store->record("master-1"), nullptr);
    EXPECT_FALSE(rig.link->lastTransport().has_value());
    // Without a pairing, connect and disconnect do nothing.
    awaitTask(rig.link->connect());
    awaitTask(rig.link->disconnect());
    EXPECT_EQ(rig.link->status(), SlaveLinkStatus::unpaired);
  }
}

TEST(SlaveLinkLifecycle, SavedMastersAreListedMostRecentlySeenFirstAndNeverSeenLast) {
  SlaveLinkRig rig;
  rig.store->records.clear();
  const QDateTime base(QDate(2026, 3, 1), QTime(9, 0), Qt::LocalTime);
  SlavePairingRecord a{QStringLiteral("a"), {}, 0};
  SlavePairingRecord b{QStringLiteral("b"), {}, 0};
  b.lastSeenAt = base;
  SlavePairingRecord c{QStringLiteral("c"), {}, 0};
  c.lastSeenAt = base.addDays(2);
  rig.store->records = {a, b, c};
  const auto listed = awaitTask(rig.link->savedPairings());
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].masterId, QStringLiteral("c"));
  EXPECT_EQ(listed[1].masterId, QStringLiteral("b"));
  EXPECT_EQ(listed[2].masterId, QStringLiteral("a"));
}

TEST(SlaveLinkLifecycle, ARelayRevocationDuringAPairingIsAppliedWhenTheLastPairingEnds) {
  SlaveLinkRig rig;
  auto path = std::make_shared<IdleRelayPath>();
  rig.link->setRelayPath(path);
  rig.startConnected();
  rig.link->pairingFlowStarted();
  rig.link->pairingFlowStarted();
  path->onRevoked(QStringLiteral("master-1"), QStringLiteral("another-token"));
  path->onRevoked(QStringLiteral("master-1"), rig.token);
  testing::drainEvents();
  EXPECT_EQ(rig.link->status(), SlaveLinkStatus::connected);
  rig.link->pairingFlowEnded();
  testing::drainEvents();
  EXPECT_EQ(rig.link->status(), SlaveLinkStatus::connected);
  rig.link->pairingFlowEnded();
  ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::removed));
  EXPECT_EQ(rig.store->record("master-1"), nullptr);
  // A revocation of a token that is not the active one changes nothing.
  rig.link->pairingFlowEnded();
  EXPECT_EQ(rig.link->status(), SlaveLinkStatus::removed);
}

TEST(SlaveLinkWake, ADisconnectedTillPollsForAWakeAndComesBackResuming) {
  SlaveLinkRig rig;
  rig.startConnected();
  awaitTask(rig.link->disconnect());
  EXPECT_EQ(rig.link->status(), SlaveLinkStatus::disconnectedByUser);
  EXPECT_TRUE(rig.store->record("master-1")->manuallyDisconnected);
  const auto& first = rig.master->sessions[0]->received;
  ASSERT_TRUE(waitUntil([&] {
    return std::any_of(first.begin(), first.end(),
                       [](const LocalMessageEnvelope& e) { return e.type == LocalMessageType::disconnect; });
  })) << "the master was not told";

  // The master does not want it back yet.
  rig.clock.advance(4000);
  ASSERT_TRUE(waitUntil([&] { return rig.master->wakeCalls == 1; }));
  waitUntil([] { return false; }, 100ms);
  EXPECT_EQ(rig.link->status(), SlaveLinkStatus::disconnectedByUser);
  EXPECT_EQ(rig.sessionCount(), 1u);

  // Now it does.
  rig.master->wake = true;
  rig.clock.advance(4000);
  ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connected));
  ASSERT_EQ(rig.sessionCount(), 2u);
  EXPECT_EQ(rig.master->sessions[1]->authPayload.value("resume", false), true);
  EXPECT_FALSE(rig.store->record("master-1")->manuallyDisconnected);
  // A later AUTH no longer asks to resume.
  rig.master->closeSession(*rig.master->live(), 1000);
  ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connecting));
  ASSERT_TRUE(rig.reconnect());
  EXPECT_FALSE(rig.master->sessions[2]->authPayload.contains("resume"));
}

TEST(SlaveLinkWake, AnotherSavedMasterThatAsksForTheTillGetsIt) {
  SlaveLinkRig rig;
  TestMaster second(QStringLiteral("master-2"));
  const QString secondToken = QStringLiteral("token-for-master-2-00000000000000000000000");
  second.pair(QStringLiteral("slave-1"), secondToken);
  rig.store->add({QStringLiteral("master-2"), second.address().host, second.address().port}, secondToken, false);
  rig.startConnected();
  awaitTask(rig.link->disconnect());
  // The active master is gone from the LAN and no relay is set up; the
  // other saved master wants the till.
  rig.master->vanish();
  second.wake = true;
  rig.clock.advance(4000);
  ASSERT_TRUE(waitUntil([&] { return second.live() != nullptr; }));
  ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connected));
  EXPECT_EQ(second.wakeCalls, 1);
  EXPECT_EQ(rig.link->activeMasterId(), QStringLiteral("master-2"));
  EXPECT_EQ(rig.store->activeMaster, QStringLiteral("master-2"));
  EXPECT_EQ(second.live()->authPayload.value("resume", false), true);
  // The first master keeps its manual-disconnect mark; the second has none.
  EXPECT_TRUE(rig.store->record("master-1")->manuallyDisconnected);
  EXPECT_FALSE(rig.store->record("master-2")->manuallyDisconnected);
}

TEST(SlaveLinkLifecycle, OfTwoStartsInARowOnlyTheSecondSetsTheStatus) {
  SlaveLinkRig rig;
  rig.store->holdWrites = true;
  std::vector<SlaveLinkStatus> seen;
  auto watching = rig.link->statuses().listen([&](SlaveLinkStatus s) { seen.push_back(s); });
  auto first = launch(rig.link->start());
  testing::drainEvents();
  // Meanwhile the pairing is gone: the second start finds none.
  rig.store->activeMaster.reset();
  auto second = launch(rig.link->start());
  rig.store->releaseWrites();
  ASSERT_TRUE(waitUntil([&] { return *first && *second; }));
  waitUntil([] { return false; }, 100ms);
  EXPECT_EQ(rig.link->status(), SlaveLinkStatus::unpaired);
  EXPECT_TRUE(seen.empty()) << "the first start's result was used";
  EXPECT_EQ(rig.sessionCount(), 0u);
}

TEST(SlaveLinkNetwork, ANetworkChangeKeepsAnAnsweringSessionAndRenewsASilentOne) {
  SlaveLinkRig rig;
  rig.startConnected();
  const quint64 generation = rig.link->generation();
  // Three changes within the debounce make one check, which the master
  // answers.
  rig.networkChanged();
  rig.clock.advance(200);
  rig.networkChanged();
  rig.clock.advance(200);
  rig.networkChanged();
  rig.clock.advance(400);
  const auto pings = [&] {
    const auto& received = rig.master->sessions[0]->received;
    return std::count_if(received.begin(), received.end(),
                         [](const LocalMessageEnvelope& e) { return e.type == LocalMessageType::ping; });
  };
  ASSERT_TRUE(waitUntil([&] { return pings() == 1; }));
  waitUntil([] { return false; }, 100ms);
  EXPECT_EQ(pings(), 1);
  EXPECT_EQ(rig.link->generation(), generation);
  EXPECT_EQ(rig.sessionCount(), 1u);

  // The master stops answering: the check fails after 3 s and the link
  // connects again from scratch.
  rig.master->answerPings = false;
  rig.networkChanged();
  rig.clock.advance(400);
  ASSERT_TRUE(waitUntil([&] { return pings() == 2; }));
  rig.master->answerPings = true;
  rig.clock.advance(3000);
  ASSERT_TRUE(waitUntil([&] { return rig.sessionCount() == 2u; }));
  ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connected));
  EXPECT_GT(rig.link->generation(), generation);
  EXPECT_EQ(rig.link->attempt(), 0);
}

}  // namespace
}  // namespace oklavo
