// The pairing flow over the LAN against masters on loopback: the QR it
// shows, the first grant adopted and saved (token in the secret store, the
// master's address in the record), the link started, masters that refuse or
// announce another id skipped, the QR running out, a new start superseding
// the old QR, and a save that keeps failing cleaned up after three tries.
// Time moves only on the test's clock.

#include <gtest/gtest.h>

#include "core/till_link/relay_sources.h"
#include "core/till_link/slave/slave_pairing_flow.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "tests/core/till_link/relay_hub_test_world.h"
#include "tests/core/till_link/slave/fake_slave_link.h"
#include "tests/core/till_link/slave/pairing_test_master.h"
#include "tests/core/till_link/slave/slave_link_test_stores.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::PairingTestMaster;
using testing::waitUntil;

struct PairFlowWorld {
  testing::ManualClock clock{QDateTime(QDate(2026, 12, 19), QTime(12, 0), Qt::LocalTime)};
  std::shared_ptr<CacheService> settings = testing::slaveLinkSettings();
  std::shared_ptr<testing::YieldingSecretStore> secrets = std::make_shared<testing::YieldingSecretStore>();
  std::shared_ptr<SlaveIdentityStore> identity;
  std::shared_ptr<SlavePairingStore> store;
  std::shared_ptr<testing::FakeSlaveLink> link;
  std::vector<std::unique_ptr<PairingTestMaster>> masters;
  // What discovery announces for each master (its own id unless changed).
  std::vector<QString> announced;
  int scans = 0;
  std::shared_ptr<SlavePairingFlow> flow;
  std::vector<SlavePairingState> seen;
  std::unique_ptr<EventSubscription> subscription;
  QCoro::Task<void> starting;

  PairFlowWorld() {
    SlaveIdentityNameSources names;
    names.deviceModelName = [] { return QString(); };
    names.hostname = [] { return QStringLiteral("bar-kasasi"); };
    identity = std::make_shared<SlaveIdentityStore>(settings, names);
    store = std::make_shared<SlavePairingStore>(settings, secrets, identity);
    link = std::make_shared<testing::FakeSlaveLink>(store);
    auto credentials = std::make_shared<relay::SecureSlaveRelayCredentialSource>(relay::SlavePairingAccess{}, secrets);
    SlavePairingFlowOptions options;
    options.clock = &clock;
    options.timers = &clock;
    auto client = std::make_shared<SlavePairingClient>(
        SlavePairingClient::Options{std::chrono::milliseconds(10000), &clock, {}});
    flow = std::make_shared<SlavePairingFlow>(
        identity, store,
        [this]() -> QCoro::Task<std::vector<SlavePairingCandidate>> {
          ++scans;
          std::vector<SlavePairingCandidate> found;
          for (std::size_t i = 0; i < masters.size(); ++i) found.push_back({announced[i], masters[i]->address()});
          co_return found;
        },
        client, link, credentials, options);
    subscription = flow->states().listen([this](const SlavePairingState& s) { seen.push_back(s); });
  }
  PairingTestMaster& addMaster(const std::string& id) {
    masters.push_back(std::make_unique<PairingTestMaster>(id));
    announced.push_back(QString::fromStdString(id));
    return *masters.back();
  }
  // Starts the flow and waits for its QR.
  PairingQrPayload start() {
    const std::size_t before = seen.size();
    starting = flow->start();
    EXPECT_TRUE(waitUntil([&] {
      return seen.size() > before && std::holds_alternative<SlavePairingWaiting>(seen.back());
    }));
    return std::get<SlavePairingWaiting>(seen.back()).qr;
  }
  // A LAN pass ends when discovery is asked again at the next tick; a tick
  // that finds a pass still running skips. Waits until every master has
  // seen its connection end.
  void waitForPassEnd() {
    EXPECT_TRUE(waitUntil([&] {
      for (auto& m : masters) {
        if (m->openSessions() > 0) return false;
      }
      return true;
    }));
    testing::drainEvents();
  }
  bool succeeded() const { return std::holds_alternative<SlavePairingSucceeded>(flow->state()); }
  QString storedToken(const QString& masterId) {
    const auto it = secrets->entries.find(SlavePairingStore::tokenKey(
        awaitTask(identity->load()).deviceId, masterId));
    return it == secrets->entries.end() ? QString() : it->second;
  }
};

class SlavePairingFlowTest : public relay::testworld::RelayLogTest {};

TEST_F(SlavePairingFlowTest, AMasterThatScansTheQrIsPairedOverTheLan) {
  PairFlowWorld w;
  PairingTestMaster& master = w.addMaster("master-1");
  const PairingQrPayload qr = w.start();
  const auto& waiting = std::get<SlavePairingWaiting>(w.flow->state());
  EXPECT_EQ(waiting.expiresAt, w.clock.now().addSecs(120));
  EXPECT_EQ(qr.deviceId, awaitTask(w.identity->load()).deviceId.toStdString());
  EXPECT_EQ(qr.name, "bar-kasasi");
  EXPECT_FALSE(qr.secret.empty());
  EXPECT_EQ(w.link->flowsRunning, 1);  // the QR holds the link

  // The first pass finds the master before it has scanned the QR: refused.
  // It scans, and the next tick pairs.
  ASSERT_TRUE(waitUntil([&] { return master.pairsReceived == 1; }));
  master.scan(qr);
  w.waitForPassEnd();
  w.clock.advance(2000);
  ASSERT_TRUE(waitUntil([&] { return w.succeeded(); }));

  ASSERT_EQ(master.grantedTokens.size(), 1u);
  const auto pairing = awaitTask(w.store->load());
  ASSERT_TRUE(pairing);
  EXPECT_EQ(pairing->record.host, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(pairing->record.port, master.address().port);
  EXPECT_EQ(pairing->record.masterName, QStringLiteral("Ana Kasa"));
  EXPECT_EQ(pairing->record.masterNumber, QStringLiteral("0001234"));
  EXPECT_FALSE(pairing->record.lastSeenAt);
  EXPECT_EQ(w.link->starts, 1);
  EXPECT_EQ(w.link->flowsRunning, 0);
  EXPECT_EQ(w.link->status(), SlaveLinkStatus::connected);

  // Nothing runs on afterwards: no more passes, no expiry.
  const int scans = w.scans;
  w.clock.advance(130000);
  testing::drainEvents();
  EXPECT_EQ(w.scans, scans);
  EXPECT_TRUE(w.succeeded());
  // The log names the adoption with the token's fingerprint, never the token.
  const QString log = logText();
  EXPECT_TRUE(log.contains(QStringLiteral("SlavePairingFlow: eşleşme tamamlanıyor masterId=\"master-1\"")));
  EXPECT_FALSE(log.contains(QString::fromStdString(master.grantedTokens.front())));
  EXPECT_FALSE(log.contains(QString::fromStdString(qr.secret)));
}

TEST_F(SlavePairingFlowTest, RefusingAndMisnamedMastersAreSkippedInTheSamePass) {
  PairFlowWorld w;
  PairingTestMaster& refusing = w.addMaster("master-a");
  PairingTestMaster& misnamed = w.addMaster("master-b");
  PairingTestMaster& granting = w.addMaster("master-c");
  w.announced[1] = QStringLiteral("master-b-announced");  // grants as another id than it announced
  refusing.answer = PairingTestMaster::Answer::refuse;
  // All three scan the QR before the first pass.
  w.flow->states().listen([&](const SlavePairingState& s) {
    if (const auto* waiting = std::get_if<SlavePairingWaiting>(&s)) {
      for (auto& m : w.masters) m->scan(waiting->qr);
    }
  }).release();
  w.start();
  ASSERT_TRUE(waitUntil([&] { return w.succeeded(); }));
  EXPECT_EQ(refusing.pairsReceived, 1);
  EXPECT_EQ(misnamed.pairsReceived, 1);
  EXPECT_EQ(granting.pairsReceived, 1);
  EXPECT_EQ(w.scans, 1);
  const auto records = awaitTask(w.store->loadAll());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.front().masterId, QStringLiteral("master-c"));
  EXPECT_EQ(w.storedToken(QStringLiteral("master-b")), QString());
}

TEST_F(SlavePairingFlowTest, TheQrRunsOutAfterTwoMinutesAndANewStartMakesANewOne) {
  PairFlowWorld w;
  const PairingQrPayload first = w.start();
  w.clock.advance(119999);
  testing::drainEvents();
  EXPECT_TRUE(std::holds_alternative<SlavePairingWaiting>(w.flow->state()));
  w.clock.advance(1);
  testing::drainEvents();
  EXPECT_TRUE(std::holds_alternative<SlavePairingExpired>(w.flow->state()));
  EXPECT_EQ(w.link->flowsRunning, 0);
  const int scans = w.scans;
  w.clock.advance(10000);
  testing::drainEvents();
  EXPECT_EQ(w.scans, scans);
  // Cancelling an expired flow publishes nothing.
  const std::size_t published = w.seen.size();
  w.flow->cancel();
  EXPECT_EQ(w.seen.size(), published);

  const PairingQrPayload second = w.start();
  EXPECT_NE(second.secret, first.secret);
  EXPECT_EQ(second.deviceId, first.deviceId);
  // A start while a QR shows: Idle, then a new QR; the old one's expiry no longer counts.
  w.clock.advance(60000);
  const std::size_t before = w.seen.size();
  const PairingQrPayload third = w.start();
  ASSERT_GE(w.seen.size(), before + 2);
  EXPECT_TRUE(std::holds_alternative<SlavePairingIdle>(w.seen[before]));
  EXPECT_NE(third.secret, second.secret);
  w.clock.advance(60000);
  testing::drainEvents();
  EXPECT_TRUE(std::holds_alternative<SlavePairingWaiting>(w.flow->state()));
  EXPECT_EQ(w.link->flowsRunning, 1);
  w.clock.advance(60000);
  testing::drainEvents();
  EXPECT_TRUE(std::holds_alternative<SlavePairingExpired>(w.flow->state()));
}

TEST_F(SlavePairingFlowTest, ASaveThatKeepsFailingIsTriedThreeTimesThenCleanedUp) {
  PairFlowWorld w;
  PairingTestMaster& master = w.addMaster("master-1");
  const PairingQrPayload qr = w.start();
  master.scan(qr);
  w.secrets->failWrites = true;
  w.clock.advance(2000);
  ASSERT_TRUE(waitUntil([&] { return logText().contains(QStringLiteral("deneme=1")); }));
  w.clock.advance(2000);
  ASSERT_TRUE(waitUntil([&] { return logText().contains(QStringLiteral("deneme=2")); }));
  w.clock.advance(2000);
  ASSERT_TRUE(waitUntil([&] { return logText().contains(QStringLiteral("deneme=3")); }));
  const QString log = logText();
  EXPECT_TRUE(log.contains(QStringLiteral("SlavePairingFlow: eşleşme kaydedilemedi LinkSecretStoreError deneme=1")));
  // The clean-up's own deletes fail too here: that is logged and swallowed.
  ASSERT_TRUE(waitUntil([&] { return logText().contains(QStringLiteral("yarım kayıt temizleme başarısız")); }));
  EXPECT_TRUE(std::holds_alternative<SlavePairingWaiting>(w.flow->state()));
  EXPECT_EQ(w.link->starts, 0);
  EXPECT_TRUE(awaitTask(w.store->loadAll()).empty());

  // The QR stays valid: once the store works again the next grant is adopted.
  w.secrets->failWrites = false;
  w.clock.advance(2000);
  ASSERT_TRUE(waitUntil([&] { return w.succeeded(); }));
  EXPECT_EQ(master.grantedTokens.size(), 2u);
  EXPECT_EQ(w.storedToken(QStringLiteral("master-1")).toStdString(), master.grantedTokens.back());
}

TEST_F(SlavePairingFlowTest, ALinkThatFailsToStartIsTriedOnceMoreAndThePairingStands) {
  PairFlowWorld w;
  PairingTestMaster& master = w.addMaster("master-1");
  w.link->failStarts = 1;
  const PairingQrPayload qr = w.start();
  master.scan(qr);
  w.clock.advance(2000);
  ASSERT_TRUE(waitUntil([&] { return w.link->starts == 1; }));
  EXPECT_FALSE(w.succeeded());
  w.clock.advance(2000);
  ASSERT_TRUE(waitUntil([&] { return w.succeeded(); }));
  EXPECT_EQ(w.link->starts, 2);
  EXPECT_TRUE(logText().contains(QStringLiteral("SlavePairingFlow: bağlantı başlatma başarısız")));
}

TEST_F(SlavePairingFlowTest, AGrantInFlightAtTheExpiryIsStillAdopted) {
  PairFlowWorld w;
  PairingTestMaster& master = w.addMaster("master-1");
  master.answer = PairingTestMaster::Answer::refuse;
  w.flow->states().listen([&](const SlavePairingState& s) {
    if (const auto* waiting = std::get_if<SlavePairingWaiting>(&s)) master.scan(waiting->qr);
  }).release();
  w.start();
  w.waitForPassEnd();
  for (int t = 2; t < 118; t += 2) {
    w.clock.advance(2000);
    w.waitForPassEnd();
  }
  // The pass of 118 s sends a PAIR that the master answers only after the expiry.
  master.answer = PairingTestMaster::Answer::held;
  const int pairs = master.pairsReceived;
  w.clock.advance(2000);
  ASSERT_TRUE(waitUntil([&] { return master.pairsReceived == pairs + 1; }));
  w.clock.advance(2000);
  testing::drainEvents();
  EXPECT_TRUE(std::holds_alternative<SlavePairingExpired>(w.flow->state()));
  EXPECT_EQ(w.link->flowsRunning, 0);
  master.releaseHeld();
  ASSERT_TRUE(waitUntil([&] { return w.succeeded(); }));
  ASSERT_TRUE(awaitTask(w.store->load()));
  EXPECT_EQ(w.link->starts, 1);
  EXPECT_EQ(w.link->flowsRunning, 0);
}

}  // namespace
}  // namespace oklavo
