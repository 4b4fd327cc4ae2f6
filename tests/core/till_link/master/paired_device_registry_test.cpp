// The master's paired tills over its local database: registration and
// re-pairing with the earlier tokens kept, the credentials that verify a
// till, counters that only rise (also across a kill -9 of the process), and
// a database that cannot be used (corrupt, locked, read-only, full) failing
// every operation without dropping a paired till or letting a counter fall.

#include <gtest/gtest.h>

#include <QFile>

#include "tests/core/till_link/master/master_test_world.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// Drives the registry through MasterTestWorld and checks its effects at their source: the row in
// world.devices, the tokens in world.secrets and the hold in world.settings. A till's credentials
// depend on all of these places, since a key is derived from device id, master id and token, and
// the token must fit the fingerprint in the row. keyFor repeats that derivation so that a test can
// name the key it expects. Calling world.reopen replaces the database handle and the registry but
// keeps the file, the secrets and the settings, which separates what was stored from what was only
// in memory.
LinkKey keyFor(const QString& deviceId, const QString& masterId, const QString& token) {
  return MessageSigner::deriveKey(deviceId.toStdString(), masterId.toStdString(), token.toStdString());
}

class PairedDeviceRegistryTest : public ::testing::Test {
 protected:
  // The first load creates the master id and later loads return the same one, so keys derived at
  // different moments of a test agree.
  QString masterId() { return awaitTask(world.settings->load()).masterId; }
  std::optional<QString> secret(const QString& key) { return awaitTask(world.secrets->readToken(key)); }

  testing::MasterTestWorld world;
};

// Re-pairing keeps an earlier token under the device id plus ".previous". A till with the id
// "till.previous" would therefore share a secret key with the earlier token of "till", so the id
// is refused before a row or token exists.
TEST_F(PairedDeviceRegistryTest, AReservedDeviceIdIsRefusedAndNothingIsWritten) {
  EXPECT_THROW(awaitTask(world.registry->registerDevice(QStringLiteral("till.previous"), QStringLiteral("Kasa"),
                                                        QStringLiteral("t1"))),
               std::invalid_argument);
  EXPECT_FALSE(awaitTask(world.devices->find(QStringLiteral("till.previous"))).has_value());
  EXPECT_FALSE(secret(QStringLiteral("till.previous")).has_value());
  EXPECT_FALSE(awaitTask(world.registry->hasPairedDevices()));
}

TEST_F(PairedDeviceRegistryTest, RePairingKeepsTheRowAndTheOldestAndLatestEarlierTokens) {
  const QString id = QStringLiteral("slave-1");
  // The hold is set first so that the registration can be seen to clear it.
  awaitTask(world.settings->setHeld(id, true));
  awaitTask(world.registry->registerDevice(id, QStringLiteral("Kasa 2"), QStringLiteral("token-1")));
  EXPECT_FALSE(awaitTask(world.settings->isHeld(id)));
  EXPECT_TRUE(world.registry->cachedHasPairedDevices());
  const PairedDevice first = *awaitTask(world.devices->find(id));
  awaitTask(world.registry->recordInboundCounter(id, 500));
  (void)awaitTask(world.registry->reserveOutboundCounter(id, 700));
  // The minute between pairing and touchLastSeen makes lastSeenAt differ from pairedAt, so a
  // mix-up of the two would show below.
  world.clock.advance(60'000);
  awaitTask(world.registry->touchLastSeen(id));

  for (const char* token : {"token-2", "token-3", "token-4"}) {
    world.clock.advance(1000);
    awaitTask(world.registry->registerDevice(id, QStringLiteral("Kasa 2b"), QString::fromLatin1(token)));
  }
  // After four tokens, token-4 is current, ".previous" still has the oldest, token-1, and
  // ".previous.previous" has the one just before the current, token-3. Nothing is left of token-2
  // under these keys.
  EXPECT_EQ(secret(id), QStringLiteral("token-4"));
  EXPECT_EQ(secret(id + ".previous"), QStringLiteral("token-1"));
  EXPECT_EQ(secret(id + ".previous.previous"), QStringLiteral("token-3"));

  const PairedDevice row = *awaitTask(world.devices->find(id));
  EXPECT_EQ(row.name, QStringLiteral("Kasa 2b"));
  EXPECT_EQ(row.pairedAt, first.pairedAt);
  // Each of the three re-pairings advanced the clock by 1000 ms and none of them touched
  // lastSeenAt, so it lies 3000 ms back.
  EXPECT_EQ(row.lastSeenAt, world.clock.now().addMSecs(-3000));
  EXPECT_EQ(row.lastInboundCounter, 500);
  // The row holds a ceiling and not the last counter given: reserving 700 stored 700 plus the
  // reserve, and re-pairing left that as it was.
  EXPECT_EQ(row.lastOutboundCounter, 700 + SqlitePairedDeviceStore::kOutboundReserve);
  EXPECT_EQ(row.tokenFingerprint, QString::fromStdString(MessageSigner::tokenFingerprint("token-4")));

  const auto credentials = awaitTask(world.registry->credentialsFor(id));
  ASSERT_TRUE(credentials.has_value());
  EXPECT_EQ(credentials->currentKey, keyFor(id, masterId(), QStringLiteral("token-4")));
  EXPECT_EQ(credentials->lastInboundCounter, 500);
  // The order matters in this comparison: the oldest token's key comes first, then the latest
  // earlier one.
  const std::vector<LinkKey> previous{keyFor(id, masterId(), QStringLiteral("token-1")),
                                      keyFor(id, masterId(), QStringLiteral("token-3"))};
  EXPECT_EQ(credentials->previousKeys(), previous);

  awaitTask(world.registry->retirePreviousToken(id));
  // One call retires both earlier tokens, while the credentials for the current token stay
  // available.
  EXPECT_TRUE(awaitTask(world.registry->credentialsFor(id))->previousKeys().empty());
}

TEST_F(PairedDeviceRegistryTest, CredentialsNeedARowAndATokenThatMatchesItsFingerprint) {
  const QString id = QStringLiteral("slave-2");
  EXPECT_FALSE(awaitTask(world.registry->credentialsFor(id)).has_value());
  awaitTask(world.registry->registerDevice(id, QStringLiteral("Kasa"), QStringLiteral("token-a")));
  EXPECT_TRUE(awaitTask(world.registry->credentialsFor(id)).has_value());
  // This writes the token past the registry, so the row still has the fingerprint of token-a. The
  // mismatch gives no credentials at all, not a key derived from token-b.
  awaitTask(world.secrets->writeToken(id, QStringLiteral("token-b")));
  EXPECT_FALSE(awaitTask(world.registry->credentialsFor(id)).has_value());
  awaitTask(world.secrets->deleteToken(id));
  EXPECT_FALSE(awaitTask(world.registry->credentialsFor(id)).has_value());
}

TEST_F(PairedDeviceRegistryTest, ARemovedTillHasNoCredentialsAndNoTokenLeft) {
  const QString id = QStringLiteral("slave-3");
  awaitTask(world.registry->registerDevice(id, QStringLiteral("Kasa"), QStringLiteral("token-a")));
  // The second registration moves token-a to ".previous", so the removal has more than the current
  // token to delete.
  awaitTask(world.registry->registerDevice(id, QStringLiteral("Kasa"), QStringLiteral("token-b")));
  EXPECT_TRUE(awaitTask(world.registry->remove(id)));
  EXPECT_FALSE(awaitTask(world.registry->credentialsFor(id)).has_value());
  for (const QString& key : {id, id + ".previous", id + ".previous.previous"}) EXPECT_FALSE(secret(key)) << key.toStdString();
  EXPECT_FALSE(awaitTask(world.registry->hasPairedDevices()));
}

TEST_F(PairedDeviceRegistryTest, CountersOnlyRiseAndSurviveAReopenedDatabase) {
  const QString id = QStringLiteral("slave-4");
  constexpr qint64 reserve = SqlitePairedDeviceStore::kOutboundReserve;
  awaitTask(world.registry->registerDevice(id, QStringLiteral("Kasa"), QStringLiteral("t")));
  // A counter can only be reserved for a till that has a row; an unknown id throws and does not
  // create one.
  EXPECT_THROW(awaitTask(world.registry->reserveOutboundCounter(QStringLiteral("nobody"), 5)),
               UnknownPairedDeviceError);
  (void)awaitTask(world.registry->reserveOutboundCounter(id, 1'700'000'000'500));
  // The cases run in order on one registry and build on each other. The answer is the larger of
  // the candidate and the last counter plus one: after ...500, the candidate ...000 gives ...501,
  // then ...900 gives ...900, and ...900 again gives ...901. The last candidate lies past the
  // ceiling of ...500 + reserve, so it is given as it is and the ceiling becomes candidate +
  // reserve, which is ...500 + 3 * reserve.
  struct Case {
    qint64 candidate;
    qint64 expected;
    qint64 stored;  // the row's ceiling afterwards
  };
  // Within the reserve the row is not written again; a candidate past it
  // raises the row before it is answered.
  for (const Case c : {Case{1'700'000'000'000, 1'700'000'000'501, 1'700'000'000'500 + reserve},
                       Case{1'700'000'000'900, 1'700'000'000'900, 1'700'000'000'500 + reserve},
                       Case{1'700'000'000'900, 1'700'000'000'901, 1'700'000'000'500 + reserve},
                       Case{1'700'000'000'500 + 2 * reserve, 1'700'000'000'500 + 2 * reserve,
                            1'700'000'000'500 + 3 * reserve}}) {
    EXPECT_EQ(awaitTask(world.registry->reserveOutboundCounter(id, c.candidate)), c.expected) << c.candidate;
    EXPECT_EQ(awaitTask(world.devices->find(id))->lastOutboundCounter, c.stored) << c.candidate;
  }
  awaitTask(world.registry->recordInboundCounter(id, 900));
  // A lower inbound counter is accepted without an error but must not bring the stored 900 down.
  awaitTask(world.registry->recordInboundCounter(id, 899));
  world.reopen();
  // The new registry knows only the stored ceiling, not the last counter given. With a candidate
  // of 1 it therefore goes on at the ceiling plus one and skips the unused rest of the reserve.
  const PairedDevice row = *awaitTask(world.devices->find(id));
  EXPECT_EQ(row.lastInboundCounter, 900);
  // After a restart the next counter lies above every one given before.
  EXPECT_EQ(awaitTask(world.registry->reserveOutboundCounter(id, 1)), 1'700'000'000'500 + 3 * reserve + 1);
}

TEST_F(PairedDeviceRegistryTest, AMasterKilledBetweenReserveAndSendNeverReusesACounter) {
  const QString id = QStringLiteral("slave-5");
  awaitTask(world.registry->registerDevice(id, QStringLiteral("Kasa"), QStringLiteral("t")));
  // The master: the slave's frame 5000 accepted, a counter reserved for the
  // answer, then kill -9 before anything is sent.
  const qint64 reserved = world.killedMasterReserving(id, 5000, 2'000'000'000'000);
  // The helper returns -1 when the child did not end by SIGKILL, so this also proves that the kill
  // took place.
  EXPECT_EQ(reserved, 2'000'000'000'000);

  world.reopen();
  // The child wrote 5000 through its own handle, and it is found here because it had reached the
  // file before the kill.
  EXPECT_EQ(awaitTask(world.registry->credentialsFor(id))->lastInboundCounter, 5000);
  // The clock went back meanwhile: the counter still rises past the one
  // that was reserved and never sent.
  EXPECT_GT(awaitTask(world.registry->reserveOutboundCounter(id, 1'000)), reserved);
}

// A database the master cannot use: every operation fails, and once the
// fault is gone the paired till and its counters are as they were.
TEST_F(PairedDeviceRegistryTest, ADatabaseThatCannotBeUsedFailsEveryOperationAndLosesNothing) {
  const QString id = QStringLiteral("slave-6");
  awaitTask(world.registry->registerDevice(id, QStringLiteral("Kasa"), QStringLiteral("t")));
  // These two calls set the state each fault must leave alone: inbound 100 and an outbound ceiling
  // of 200 + reserve.
  awaitTask(world.registry->recordInboundCounter(id, 100));
  (void)awaitTask(world.registry->reserveOutboundCounter(id, 200));

  // The apply function breaks the database and returns the closure that repairs it. Where
  // readsFail is false, the test makes no claim about reads during the fault.
  struct Fault {
    const char* name;
    std::function<std::function<void()>(testing::MasterTestWorld&)> apply;  // gives the undo
    bool readsFail;
  };
  const std::vector<Fault> faults{
      {"locked",
       [](testing::MasterTestWorld& w) -> std::function<void()> {
         // A second connection holds an exclusive transaction, so the world's own handle cannot
         // get the write lock until the undo rolls it back.
         sqlite3* other = sqlite::openFile(w.databasePath());
         sqlite::exec(other, "BEGIN EXCLUSIVE");
         return [other] {
           sqlite::exec(other, "ROLLBACK");
           sqlite3_close(other);
         };
       },
       false},
      {"read-only",
       [](testing::MasterTestWorld& w) -> std::function<void()> {
         sqlite::exec(w.database->handle(), "PRAGMA query_only = ON");
         return [&w] { sqlite::exec(w.database->handle(), "PRAGMA query_only = OFF"); };
       },
       false},
      {"corrupt",
       [](testing::MasterTestWorld& w) -> std::function<void()> {
         // Reopening lets go of the handle used so far before the file beneath it is overwritten.
         w.reopen();
         QFile file(w.databasePath());
         EXPECT_TRUE(file.open(QIODevice::ReadOnly));
         const QByteArray good = file.readAll();
         file.close();
         // A write-ahead log left beside the file could bring old pages back into it, so both side
         // files go before the damage is done.
         QFile::remove(w.databasePath() + "-wal");
         QFile::remove(w.databasePath() + "-shm");
         EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         // A block of 'x' has no SQLite header, so the file can no longer be read as a database.
         file.write(QByteArray(4096, 'x'));
         file.close();
         // The good bytes are captured by value because the closure runs after apply has returned.
         return [&w, good] {
           QFile restored(w.databasePath());
           EXPECT_TRUE(restored.open(QIODevice::ReadOnly));
           // The damaged file was never replaced or emptied.
           EXPECT_EQ(restored.readAll(), QByteArray(4096, 'x'));
           restored.close();
           EXPECT_TRUE(restored.open(QIODevice::WriteOnly | QIODevice::Truncate));
           restored.write(good);
           restored.close();
           w.reopen();
         };
       },
       true},
  };
  // All faults run on the same world and till, so each undo must restore everything the next round
  // relies on.
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // A clean checkpoint first, so that the main file holds everything.
    sqlite::exec(world.database->handle(), "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::function<void()> undo = fault.apply(world);
    // A counter past the stored reserve has to be written first.
    EXPECT_ANY_THROW(awaitTask(world.registry->reserveOutboundCounter(id, 200 + 2 * SqlitePairedDeviceStore::kOutboundReserve)));
    // 150 lies above the stored 100 and so needs a write; the check for 100 after the undo shows
    // that the failed value was not kept.
    EXPECT_ANY_THROW(awaitTask(world.registry->recordInboundCounter(id, 150)));
    EXPECT_ANY_THROW(awaitTask(world.registry->registerDevice(QStringLiteral("slave-new"), QStringLiteral("Yeni"),
                                                              QStringLiteral("n"))));
    // A registration that failed leaves no token behind.
    EXPECT_FALSE(secret(QStringLiteral("slave-new")).has_value());
    if (fault.readsFail) {
      EXPECT_ANY_THROW(awaitTask(world.registry->credentialsFor(id)));
    }
    undo();
    const auto credentials = awaitTask(world.registry->credentialsFor(id));
    ASSERT_TRUE(credentials.has_value());
    EXPECT_EQ(credentials->lastInboundCounter, 100);
    // The failed reservation asked for 200 + 2 * reserve, yet the ceiling is still the one from
    // before the faults.
    EXPECT_EQ(awaitTask(world.devices->find(id))->lastOutboundCounter, 200 + SqlitePairedDeviceStore::kOutboundReserve);
  }
}

TEST_F(PairedDeviceRegistryTest, AFullDiskRefusesTheRegistrationAndPutsTheFormerTokenBack) {
  const QString id = QStringLiteral("slave-7");
  awaitTask(world.registry->registerDevice(id, QStringLiteral("Kasa"), QStringLiteral("old-token")));
  sqlite3* db = world.database->handle();
  sqlite::exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite::Statement pages(db, "PRAGMA page_count");
  ASSERT_TRUE(pages.step());
  // The limit is the present page count, so the file cannot grow. Free room in existing pages may
  // still take some rows, which is why the loop below registers fillers with long names until one
  // is refused.
  const std::string limit = "PRAGMA max_page_count = " + std::to_string(pages.integer(0));
  sqlite::exec(db, limit.c_str());
  bool refused = false;
  for (int i = 0; i < 40 && !refused; ++i) {
    const QString other = QStringLiteral("filler-%1").arg(i);
    try {
      awaitTask(world.registry->registerDevice(other, QString(2000, QLatin1Char('n')), QStringLiteral("f%1").arg(i)));
    } catch (const sqlite::Error& e) {
      refused = true;
      EXPECT_EQ(e.code(), SQLITE_FULL);
      EXPECT_FALSE(secret(other).has_value());
    }
  }
  // Without a refusal the file would not be known to be full, and the steps below would prove
  // nothing.
  ASSERT_TRUE(refused);
  // The 4000-character name makes the till's existing row too large for the room left, so the
  // re-pairing fails on the row while a new token is at stake.
  EXPECT_THROW(awaitTask(world.registry->registerDevice(id, QString(4000, QLatin1Char('k')), QStringLiteral("new"))),
               sqlite::Error);
  EXPECT_EQ(secret(id), QStringLiteral("old-token"));
  // Credentials need the token to match the row's fingerprint, so this shows that the token and
  // the row both stayed at the old pairing.
  EXPECT_TRUE(awaitTask(world.registry->credentialsFor(id)).has_value());
}

TEST_F(PairedDeviceRegistryTest, TheSlaveLimitIsAtLeastOne) {
  for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{0, 1}, {-2, 1}, {3, 3}}) {
    MasterSettings s = awaitTask(world.settings->load());
    s.maxSlaves = stored;
    // Writes the record through the cache, past the repository's own updates, to get values below
    // one into the store.
    ASSERT_TRUE(awaitTask(world.cache->cacheObject(MasterSettingsRepository::kSettingsKey, s.toJson())));
    // The limit follows the stored value without a reopen: 0 and -2 are both raised to 1, and 3 is
    // returned unchanged.
    EXPECT_EQ(awaitTask(world.registry->maxConnectedSlaves()), expected) << stored;
  }
}

}  // namespace
}  // namespace oklavo
