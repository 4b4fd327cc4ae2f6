// The master link's session against a protocol-level master: AUTH and its
// nonce, what the master may end a session with and when, rejections in a
// row, the pong time-out and the back-off of reconnects.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "core/config/diagnostic_switches.h"
#include "core/diagnostics/relay_file_log.h"
#include "tests/core/till_link/slave_link_test_peers.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::SlaveLinkRig;
using testing::TestMaster;
using testing::waitUntil;

// Sends the same kind of frame twice on one session, before and after AUTH is answered. Only the
// second may change the stored pairing or end the link.
TEST(SlaveLinkSession, DisconnectAndRemovalAreObeyedOnlyFromAnAuthenticatedSession) {
  for (LocalMessageType type : {LocalMessageType::deviceRemoved, LocalMessageType::disconnect}) {
    SCOPED_TRACE(std::string(messageTypeWire(type)));
    SlaveLinkRig rig;
    // A frame the master really sent to this till in an earlier session,
    // recorded by someone on the LAN: it verifies on a fresh session,
    // whose counter check starts from 0.
    const std::string recorded = rig.master->signedFrame("slave-1", type, Json::object(), std::nullopt);
    // Set before start(), so the master takes the AUTH but leaves the session unauthenticated
    // while the recorded frame is delivered.
    rig.master->authAnswer = TestMaster::AuthAnswer::silent;
    awaitTask(rig.link->start());
    // A non-empty nonce shows that the master has received the AUTH. The nonce is also needed
    // further down to build a matching answer.
    ASSERT_TRUE(waitUntil([&] { return rig.sessionCount() == 1 && !rig.master->sessions[0]->nonce.empty(); }));
    TestMaster::Session& session = *rig.master->sessions[0];
    rig.master->sendRaw(session, recorded);
    testing::drainEvents();
    // Nothing observable happens when a frame is ignored, so this simply gives it 200 ms of real
    // time to arrive and be wrongly obeyed.
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(rig.link->status(), SlaveLinkStatus::connecting);
    EXPECT_FALSE(session.ended) << "the session was ended by an unauthenticated frame";
    ASSERT_NE(rig.store->record("master-1"), nullptr);
    EXPECT_FALSE(rig.store->record("master-1")->manuallyDisconnected);

    // The master answers AUTH; from now on the same kind of frame counts.
    session.authenticated = true;
    // The answer has to carry the nonce of this session's own AUTH; the link drops a session whose
    // AUTH_OK carries another.
    rig.master->send(session, LocalMessageType::authOk, Json{{"nonce", session.nonce}}, std::nullopt);
    ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connected));
    rig.master->send(session, type, Json::object(), std::nullopt);
    // Removal deletes the record, the token and the pairing. A disconnect keeps the record and
    // only marks it as manually disconnected.
    if (type == LocalMessageType::deviceRemoved) {
      ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::removed));
      EXPECT_EQ(rig.store->record("master-1"), nullptr);
      EXPECT_EQ(rig.store->tokens.count("master-1"), 0u);
      EXPECT_FALSE(rig.link->pairing().has_value());
    } else {
      ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::disconnectedByUser));
      ASSERT_NE(rig.store->record("master-1"), nullptr);
      EXPECT_TRUE(rig.store->record("master-1")->manuallyDisconnected);
    }
    // Nothing reconnects by itself.
    rig.clock.advance(60'000);
    testing::drainEvents();
    EXPECT_EQ(rig.sessionCount(), 1u);
  }
}

TEST(SlaveLinkSession, AWrongNonceDropsTheSessionAndTheNextOneHasAFreshNonce) {
  SlaveLinkRig rig;
  rig.master->authAnswer = TestMaster::AuthAnswer::wrongNonce;
  awaitTask(rig.link->start());
  // The link itself must end the session on the wrong nonce, and it keeps trying: the status stays
  // connecting and the pairing is not given up.
  ASSERT_TRUE(waitUntil([&] { return rig.sessionCount() == 1 && rig.master->sessions[0]->ended; }));
  EXPECT_EQ(rig.link->status(), SlaveLinkStatus::connecting);
  EXPECT_EQ(rig.link->consecutiveRejects(), 0) << "a wrong nonce is no rejection";
  rig.master->authAnswer = TestMaster::AuthAnswer::accept;
  ASSERT_TRUE(rig.reconnect());
  ASSERT_EQ(rig.sessionCount(), 2u);
  // With a nonce reused between sessions, an AUTH_OK recorded in one would also fit the next.
  EXPECT_NE(rig.master->sessions[0]->nonce, rig.master->sessions[1]->nonce);
  EXPECT_EQ(rig.master->sessions[1]->nonce.size(), 22u);
  // A second AUTH_OK changes nothing.
  auto& session = *rig.master->sessions[1];
  rig.master->send(session, LocalMessageType::authOk, Json{{"nonce", session.nonce}}, std::nullopt);
  waitUntil([] { return false; }, 100ms);
  EXPECT_EQ(rig.link->status(), SlaveLinkStatus::connected);
  EXPECT_FALSE(session.ended);
}

// The first block traces the count as 1, 2, back to 0 after a good session, then 1, 2 and removal
// at the third rejection in a row. The second block shows that a 4403 on an authenticated session
// removes the pairing at once, without counting.
TEST(SlaveLinkSession, RejectionsCountOnlyInARowAndAClose4403AfterAuthRemoves) {
  {
    SlaveLinkRig rig;
    rig.master->authAnswer = TestMaster::AuthAnswer::close4403;
    awaitTask(rig.link->start());
    ASSERT_TRUE(waitUntil([&] { return rig.link->consecutiveRejects() == 1; }));
    // Moves the manual clock exactly to its next due timer, here the scheduled reconnect, whatever
    // the back-off delay is.
    rig.clock.advance(rig.clock.nextDueIn());
    ASSERT_TRUE(waitUntil([&] { return rig.link->consecutiveRejects() == 2; }));
    EXPECT_EQ(rig.link->status(), SlaveLinkStatus::connecting);
    // A session that authenticates in between resets the count.
    rig.master->authAnswer = TestMaster::AuthAnswer::accept;
    ASSERT_TRUE(rig.reconnect());
    EXPECT_EQ(rig.link->consecutiveRejects(), 0);
    // Switches to the other rejection code, which counts in the same way as 4403. It is set before
    // the live session is closed so that the next AUTH already meets it.
    rig.master->authAnswer = TestMaster::AuthAnswer::close4401;
    // An ordinary close with 1000 is no rejection, so the count below starts from 1 and not from
    // 2.
    rig.master->closeSession(*rig.master->live(), 1000);
    ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connecting));
    rig.clock.advance(rig.clock.nextDueIn());
    for (int expected = 1; expected <= 2; ++expected) {
      ASSERT_TRUE(waitUntil([&] { return rig.link->consecutiveRejects() == expected; }, 10s)) << expected;
      // After the second rejection this advance starts the third attempt, whose rejection removes
      // the pairing.
      rig.clock.advance(rig.clock.nextDueIn());
    }
    ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::removed));
    EXPECT_EQ(rig.store->record("master-1"), nullptr);
  }
  {
    SlaveLinkRig rig;
    rig.startConnected();
    rig.master->closeSession(*rig.master->live(), 4403);
    ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::removed));
    EXPECT_EQ(rig.store->record("master-1"), nullptr);
  }
}

TEST(SlaveLinkSession, AnUnansweredPingDropsTheSessionAfterThePongTimeOut) {
  SlaveLinkRig rig;
  rig.startConnected();
  rig.master->answerPings = false;
  // Five seconds bring the first ping. The test waits until the master has it before moving the
  // clock on, so that the pong wait is already running.
  rig.clock.advance(5'000);
  ASSERT_TRUE(waitUntil([&] {
    const auto& received = rig.master->sessions[0]->received;
    return std::any_of(received.begin(), received.end(),
                       [](const LocalMessageEnvelope& e) { return e.type == LocalMessageType::ping; });
  }));
  // The pong time-out is 4 s: at 3,999 ms the session must still stand, and one more millisecond
  // drops it.
  rig.clock.advance(3'999);
  testing::drainEvents();
  EXPECT_EQ(rig.link->status(), SlaveLinkStatus::connected);
  rig.clock.advance(1);
  ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connecting));
  ASSERT_TRUE(waitUntil([&] { return rig.master->sessions[0]->ended; }));
  // Without answers to pings again, the second session would run into the same time-out.
  rig.master->answerPings = true;
  ASSERT_TRUE(rig.reconnect());
  EXPECT_EQ(rig.sessionCount(), 2u);
  // The first frames of a session: AUTH, then DEVICE_STATUS idle.
  const auto& received = rig.master->sessions[1]->received;
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received[0].type, LocalMessageType::auth);
  EXPECT_EQ(received[1].type, LocalMessageType::deviceStatus);
  EXPECT_EQ(received[1].payload, (Json{{"status", "idle"}}));
}

TEST(SlaveLinkSession, AMasterFoundNowhereIsRetriedWithTheBackOff) {
  SlaveLinkRig rig;
  rig.master->vanish();
  awaitTask(rig.link->start());
  ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::masterNotFound));
  std::vector<qint64> delays;
  for (int k = 0; k < 7; ++k) {
    // The attempt number shows that the next retry has been scheduled. Its delay must be read
    // before the advance, which uses it up.
    ASSERT_TRUE(waitUntil([&] { return rig.link->attempt() == k + 1; })) << k;
    delays.push_back(rig.clock.nextDueIn());
    rig.clock.advance(rig.clock.nextDueIn());
  }
  // The delay doubles from 1 s; after 16 s the next would be 32 s, but it is capped at 30 s and
  // stays there.
  EXPECT_EQ(delays, (std::vector<qint64>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
  EXPECT_EQ(rig.link->status(), SlaveLinkStatus::masterNotFound);
  EXPECT_FALSE(rig.link->masterConfirmedOffline()) << "found nowhere is not the relay saying it is offline";
}

// The relay diagnostics file, while switched on, names the key each session
// signs with: the ids, the token's fingerprint and a short hash of the key,
// never the token or the key.
TEST(SlaveLinkSession, TheSessionsSigningKeyIsNamedInTheRelayFileByItsFingerprintsOnly) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  RelayFileLog::setFolder(folder.path());
  // Flushes the log's pending lines before reading. A file that cannot be opened reads as empty
  // text, which suits the switched-off run, where it may not exist.
  const auto fileText = [] {
    RelayFileLog::flushPending();
    QFile file(RelayFileLog::filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };
  // Switched off has to run first: both runs share the folder, and a line left by the switched-on
  // run would fail the check for none.
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "switched on" : "switched off");
    DiagnosticSwitches::setRelayFileLog(on);
    SlaveLinkRig rig;
    awaitTask(rig.link->start());
    ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connected));
    const QString written = fileText();
    if (!on) {
      EXPECT_FALSE(written.contains(QStringLiteral("SignDiag"))) << written.toStdString();
      continue;
    }
    // Worked out here from what the till holds.
    const QByteArray token = rig.token.toUtf8();
    // Twelve hex digits are the first 6 bytes of the token's SHA-256; the key hash below keeps
    // eight digits, 4 bytes.
    const QString fingerprint =
        QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex().left(12));
    const LinkKey key = MessageSigner::deriveKey("slave-1", "master-1", token.toStdString());
    const QString keyHash = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(key.data()), int(key.size())),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(8));
    const QString expected = QStringLiteral("SignDiag[slave-local]: masterId=\"master-1\" deviceId=\"slave-1\" token=") +
                             fingerprint + QStringLiteral(" key=") + keyHash;
    QStringList lines;
    for (const QString& line : written.split(QLatin1Char('\n'))) {
      // Drops everything up to the first space, so the comparison does not depend on what the log
      // puts in front of the message.
      if (line.contains(QStringLiteral("SignDiag"))) lines << line.section(QLatin1Char(' '), 1);
    }
    // Comparing whole lists also demands that the session writes the line exactly once.
    EXPECT_EQ(lines, QStringList{expected}) << written.toStdString();
    EXPECT_FALSE(written.contains(rig.token)) << "the token itself reached the file";
    const QByteArray keyHex = QByteArray(reinterpret_cast<const char*>(key.data()), int(key.size())).toHex();
    // Looks for only the first 16 hex digits, 8 bytes of the key, so that a shortened key in the
    // file would be caught as well.
    EXPECT_FALSE(written.contains(QString::fromLatin1(keyHex.left(16)))) << "the key itself reached the file";
  }
  // The switches and the log folder are static state that outlives this test, so both are reset
  // before the temporary folder is deleted at the end of the scope.
  DiagnosticSwitches::setAllOff();
  RelayFileLog::setFolder(std::nullopt);
}

}  // namespace
}  // namespace oklavo
