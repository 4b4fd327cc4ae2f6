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
#include "tests/core/till_link/slave/slave_pairing_world.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::PairFlowWorld;
using testing::PairingTestMaster;
using testing::waitUntil;

// No scan in the 10 s after `scans` were counted, and a cancel then
// publishes nothing.
void expectQuietAfter(PairFlowWorld& w, int scans) {
  w.clock.advance(10000);
  testing::drainEvents();
  EXPECT_EQ(w.scans, scans);
  const std::size_t published = w.seen.size();
  w.flow->cancel();
  EXPECT_EQ(w.seen.size(), published);
}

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
  // No more scans; cancelling an expired flow publishes nothing.
  expectQuietAfter(w, w.scans);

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

TEST_F(SlavePairingFlowTest, AStartDuringAnAdoptionWaitsForItAndMakesNoNewQrAfterASuccess) {
  PairFlowWorld w;
  PairingTestMaster& master = w.addMaster("master-1");
  w.flow->states().listen([&](const SlavePairingState& s) {
    if (const auto* waiting = std::get_if<SlavePairingWaiting>(&s)) master.scan(waiting->qr);
  }).release();
  // The first save fails: the adoption waits 2 s on the clock before its second try.
  w.secrets->failWrites = true;
  w.start();
  ASSERT_TRUE(waitUntil([&] { return logText().contains(QStringLiteral("deneme=1")); }));
  w.secrets->failWrites = false;
  const std::size_t published = w.seen.size();
  bool restarted = false;
  auto again = [](std::shared_ptr<SlavePairingFlow> flow, bool* done) -> QCoro::Task<void> {
    co_await flow->start();
    *done = true;
  }(w.flow, &restarted);
  testing::drainEvents();
  EXPECT_FALSE(restarted);  // waits for the adoption
  w.clock.advance(2000);
  ASSERT_TRUE(waitUntil([&] { return restarted; }));
  EXPECT_TRUE(w.succeeded());
  // Succeeded, and no Idle or new QR after it.
  ASSERT_EQ(w.seen.size(), published + 1);
  EXPECT_TRUE(std::holds_alternative<SlavePairingSucceeded>(w.seen.back()));
  EXPECT_EQ(w.link->flowsRunning, 0);
}

TEST_F(SlavePairingFlowTest, ACancelStopsThePassesAndAFailedSaveKeepsAMasterSavedBefore) {
  PairFlowWorld w;
  PairingTestMaster& master = w.addMaster("master-1");
  // "master-1" was paired before, with another token.
  SlavePairingRecord before;
  before.masterId = QStringLiteral("master-1");
  before.host = QStringLiteral("10.0.0.7");
  before.port = 9000;
  awaitTask(w.store->save(SlavePairing{awaitTask(w.identity->load()).deviceId, before, QStringLiteral("old-token")}));

  const PairingQrPayload qr = w.start();
  w.waitForPassEnd();
  const int scans = w.scans;
  w.flow->cancel();
  EXPECT_TRUE(std::holds_alternative<SlavePairingIdle>(w.flow->state()));
  EXPECT_EQ(w.link->flowsRunning, 0);
  // No more scans; a cancel when nothing is shown publishes nothing.
  expectQuietAfter(w, scans);

  // A new QR; every save of the grant fails, and the clean-up leaves the old pairing alone.
  const PairingQrPayload next = w.start();
  EXPECT_NE(next.secret, qr.secret);
  master.scan(next);
  w.secrets->failWrites = true;
  w.clock.advance(2000);
  for (int attempt = 1; attempt <= 3; ++attempt) {
    ASSERT_TRUE(waitUntil([&] { return logText().contains(QStringLiteral("deneme=%1").arg(attempt)); }));
    if (attempt < 3) w.clock.advance(2000);
  }
  w.secrets->failWrites = false;
  ASSERT_TRUE(waitUntil([&] { return w.link->flowsRunning == 1; }));  // the QR holds the link again
  const auto records = awaitTask(w.store->loadAll());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.front().host, QStringLiteral("10.0.0.7"));
  EXPECT_FALSE(logText().contains(QStringLiteral("yarım kayıt temizleme başarısız")));
}

}  // namespace
}  // namespace oklavo
