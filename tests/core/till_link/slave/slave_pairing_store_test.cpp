// The linked till's saved masters and identity: which pairing counts, what a
// save, an activation and a removal change and in which secret entries, how
// the stored list is read (all or nothing), and that changes through the
// write chain never interleave.

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/service/cache_service.h"
#include "core/till_link/slave/slave_identity_store.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "tests/core/till_link/slave/slave_link_test_stores.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// The first id the world hands out. Its first four characters come back in the made-up till name
// "Oklavo-4f1c" in the name rules test, so changing one means changing the other.
const QString kPstDevice = QStringLiteral("4f1c2d3e-1111-4222-8333-444455556666");

// One till whose stored state outlives its objects: kv and secrets stay for the life of the world,
// while settings, identity and store are rebuilt over them. The name sources capture this, so a
// world must not be copied or moved once it is built.
struct PairingStoreWorld {
  std::shared_ptr<InMemoryKeyValueStore> kv = std::make_shared<InMemoryKeyValueStore>();
  // Members are initialised in the order they are declared, so kv has to stay above this line,
  // which passes it on.
  std::shared_ptr<CacheService> settings = testing::slaveLinkSettings(kv);
  std::shared_ptr<testing::YieldingSecretStore> secrets = std::make_shared<testing::YieldingSecretStore>();
  QString computerName;
  QString hostName = QStringLiteral("kasa-2");
  // Counts how often a device id was asked for. Tests compare it with 1 to show that a kept id was
  // read back and not made again.
  int idsMade = 0;
  std::shared_ptr<SlaveIdentityStore> identity;
  std::shared_ptr<SlavePairingStore> store;

  PairingStoreWorld() { reopen(); }
  // A new process on the same settings and secrets.
  void reopen() {
    // The sources read the world's members when they are called, not now, so a test can still
    // change computerName and hostName after construction as long as it does so before the first
    // identity load.
    SlaveIdentityNameSources sources;
    sources.deviceModelName = [this] { return computerName; };
    sources.hostname = [this] { return hostName; };
    sources.newDeviceId = [this] {
      ++idsMade;
      // A second id would be 99999999-0000-4000-8000-000000000002, plainly different from the
      // first, so an id made twice shows up in the comparison as well as in the count.
      return idsMade == 1 ? kPstDevice : QStringLiteral("99999999-0000-4000-8000-00000000000%1").arg(idsMade);
    };
    settings = testing::slaveLinkSettings(kv);
    identity = std::make_shared<SlaveIdentityStore>(settings, sources);
    store = std::make_shared<SlavePairingStore>(settings, secrets, identity);
  }
  // Writes the raw text past the store, which lets a test plant values the store itself would not
  // write, such as a broken list or an active id without a record.
  void putSetting(const QString& key, const QString& value) {
    awaitTask(settings->init());
    awaitTask(settings->cacheString(key, value));
  }
  QString deviceId() { return awaitTask(identity->load()).deviceId; }
  // Also loads the identity, so the first call makes the device id if there is none yet. Nothing
  // is saved here; the caller passes the result to the store.
  SlavePairing pairing(const QString& masterId, const QString& token, const QString& host = QStringLiteral("10.0.0.5")) {
    SlavePairingRecord record;
    record.masterId = masterId;
    record.host = host;
    record.port = 8765;
    record.masterName = QStringLiteral("Kasa ") + masterId;
    return SlavePairing{deviceId(), record, token};
  }
  // Gives the ids in their stored order. An empty result can mean no masters or an unreadable
  // list, since loadAll gives an empty list for both.
  std::vector<QString> masterIds() {
    std::vector<QString> ids;
    for (const auto& r : awaitTask(store->loadAll())) ids.push_back(r.masterId);
    return ids;
  }
  // Reads the stored key instead of asking store->load(), which gives nothing when the record or
  // token is missing. This way a test sees which id is marked active even when that pairing does
  // not count.
  std::optional<QString> active() {
    awaitTask(settings->init());
    return settings->getString(SlavePairingStore::kActiveMasterKey);
  }
};

TEST(SlavePairingRecordJson, WritesEveryMemberInOrderAndReadsItBack) {
  SlavePairingRecord record;
  record.masterId = QStringLiteral("m-1");
  record.host = QStringLiteral("192.168.1.20");
  record.port = 8765;
  record.lastSeenAt = QDateTime(QDate(2026, 12, 19), QTime(14, 5, 6, 789), Qt::LocalTime);
  record.masterNumber = QStringLiteral("0001234");
  const Json json = record.toJson();
  // The text is compared as a whole, so the order of the members matters as well as their values.
  // The unset name is written as null and not left out, and the time is local, with milliseconds
  // and no offset.
  EXPECT_EQ(json.dump(),
            R"({"masterId":"m-1","host":"192.168.1.20","port":8765,"manuallyDisconnected":false,)"
            R"("lastSeenAt":"2026-12-19T14:05:06.789","masterName":null,"masterNumber":"0001234"})");
  EXPECT_EQ(SlavePairingRecord::fromJson(json), record);
}

TEST(SlavePairingRecordJson, ReadingRulesDecideEveryMember) {
  struct Case {
    const char* name;
    const char* json;
    bool readable;
    int port = 0;
    bool manual = false;
  };
  // The first row carries just masterId, host and port, so the other members may be absent. Absent
  // or null is accepted for manuallyDisconnected, but a value of the wrong type makes the record
  // unreadable instead of falling back to a default. The port and manual columns count for
  // readable rows alone.
  const Case cases[] = {
      {"fraction of the port dropped", R"({"masterId":"m","host":"h","port":8765.9})", true, 8765},
      {"manual disconnect null is false", R"({"masterId":"m","host":"h","port":1,"manuallyDisconnected":null})", true, 1},
      {"manual disconnect true", R"({"masterId":"m","host":"h","port":1,"manuallyDisconnected":true})", true, 1, true},
      {"microseconds read", R"({"masterId":"m","host":"h","port":1,"lastSeenAt":"2026-12-19T14:05:06.789123"})", true, 1},
      {"no host", R"({"masterId":"m","port":1})", false},
      {"host not a text", R"({"masterId":"m","host":5,"port":1})", false},
      {"port as text", R"({"masterId":"m","host":"h","port":"1"})", false},
      {"master id missing", R"({"host":"h","port":1})", false},
      {"last seen not a date", R"({"masterId":"m","host":"h","port":1,"lastSeenAt":"dün"})", false},
      {"name not a text", R"({"masterId":"m","host":"h","port":1,"masterName":7})", false},
      {"manual as text", R"({"masterId":"m","host":"h","port":1,"manuallyDisconnected":"yes"})", false},
      {"port beyond an integer", R"({"masterId":"m","host":"h","port":1e300})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json json = Json::parse(c.json);
    if (!c.readable) {
      // Wrong types and missing members must surface as std::invalid_argument. The JSON library's
      // own exceptions do not derive from it, so one that slipped through fromJson would fail
      // here.
      EXPECT_THROW(SlavePairingRecord::fromJson(json), std::invalid_argument);
      continue;
    }
    const SlavePairingRecord record = SlavePairingRecord::fromJson(json);
    EXPECT_EQ(record.port, c.port);
    EXPECT_EQ(record.manuallyDisconnected, c.manual);
  }
  // The table does not compare lastSeenAt, so its value is checked here: .789123 seconds becomes
  // 789 milliseconds and the last three digits are dropped, as QDateTime holds no finer step.
  const auto seen = SlavePairingRecord::fromJson(
      Json::parse(R"({"masterId":"m","host":"h","port":1,"lastSeenAt":"2026-12-19T14:05:06.789123"})"));
  EXPECT_EQ(seen.lastSeenAt, QDateTime(QDate(2026, 12, 19), QTime(14, 5, 6, 789), Qt::LocalTime));
}

TEST(SlavePairingStore, OneBrokenRecordMakesTheWholeListUnreadableUntilTheNextWrite) {
  PairingStoreWorld w;
  // Record "a" is complete and "b" has no host. The good record is not salvaged: the result is an
  // empty list, not a list with "a" alone.
  w.putSetting(SlavePairingStore::kPairingsKey,
               QStringLiteral(R"([{"masterId":"a","host":"h","port":1},{"masterId":"b","port":2}])"));
  EXPECT_TRUE(awaitTask(w.store->loadAll()).empty());
  w.putSetting(SlavePairingStore::kPairingsKey, QStringLiteral("not json"));
  EXPECT_TRUE(awaitTask(w.store->loadAll()).empty());
  // Saving over unreadable text does not fail. It starts from an empty list, so "c" ends up as the
  // sole record.
  awaitTask(w.store->save(w.pairing(QStringLiteral("c"), QStringLiteral("tok-c"))));
  EXPECT_EQ(w.masterIds(), std::vector<QString>{QStringLiteral("c")});
}

TEST(SlavePairingStore, SaveSplitsRecordAndTokenAndReplacesAMasterInPlace) {
  PairingStoreWorld w;
  const QString device = w.deviceId();
  awaitTask(w.store->save(w.pairing(QStringLiteral("a"), QStringLiteral("tok-a"))));
  awaitTask(w.store->save(w.pairing(QStringLiteral("b"), QStringLiteral("tok-b"))));
  // An API session of the old pairing with "a" is dropped before the new token goes in.
  w.secrets->entries[SlavePairingStore::apiSessionKey(device, QStringLiteral("a"))] = QStringLiteral("session");
  awaitTask(w.store->save(w.pairing(QStringLiteral("a"), QStringLiteral("tok-a2"), QStringLiteral("10.0.0.9"))));

  // Had the second save of "a" removed and appended it, the order would be b, a. The new host
  // below shows that the record was really replaced.
  EXPECT_EQ(w.masterIds(), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(awaitTask(w.store->loadAll()).front().host, QStringLiteral("10.0.0.9"));
  // A save also makes its master the active one: saving "b" had moved the mark there, and saving
  // "a" again brings it back.
  EXPECT_EQ(w.active(), QStringLiteral("a"));
  EXPECT_EQ(w.secrets->entries.count(SlavePairingStore::apiSessionKey(device, QStringLiteral("a"))), 0u);
  // The key is spelled out as device id, underscore, master id, so a change of the format in the
  // store fails here. Tokens already stored under the former keys would no longer be found.
  EXPECT_EQ(w.secrets->entries.at(device + QStringLiteral("_a")), QStringLiteral("tok-a2"));
  EXPECT_EQ(w.secrets->entries.at(device + QStringLiteral("_b")), QStringLiteral("tok-b"));
  // The settings file never holds a token.
  awaitTask(w.settings->init());
  // A missing key would become an empty text and pass the check below without proof, but the list
  // was read back with two masters above. Both test tokens start with "tok-", so one search covers
  // them.
  const QString stored = w.settings->getString(SlavePairingStore::kPairingsKey).value_or(QString());
  EXPECT_FALSE(stored.contains(QStringLiteral("tok-")));

  // The loaded pairing is put together from three places: the device id from the identity, the
  // record from the settings and the token from the secret store.
  const auto loaded = awaitTask(w.store->load());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->deviceId, device);
  EXPECT_EQ(loaded->token, QStringLiteral("tok-a2"));
  EXPECT_EQ(loaded->record.masterName, QStringLiteral("Kasa a"));
}

TEST(SlavePairingStore, SaveRecordNeverAddsAMaster) {
  PairingStoreWorld w;
  awaitTask(w.store->save(w.pairing(QStringLiteral("a"), QStringLiteral("tok-a"))));
  SlavePairingRecord stranger = w.pairing(QStringLiteral("x"), QStringLiteral("t")).record;
  // An unknown master id is passed over without an error. Otherwise a late update for a master
  // that was just removed would bring its record back without a token.
  awaitTask(w.store->saveRecord(stranger));
  EXPECT_EQ(w.masterIds(), std::vector<QString>{QStringLiteral("a")});
  const QDateTime seen(QDate(2026, 12, 19), QTime(9, 0), Qt::LocalTime);
  awaitTask(w.store->saveRecord(awaitTask(w.store->loadAll()).front().withLastSeenAt(seen)));
  EXPECT_EQ(awaitTask(w.store->loadAll()).front().lastSeenAt, seen);
}

TEST(SlavePairingStore, APairingCountsOnlyWithItsRecordAndItsToken) {
  PairingStoreWorld w;
  const QString device = w.deviceId();
  awaitTask(w.store->save(w.pairing(QStringLiteral("a"), QStringLiteral("tok-a"))));
  awaitTask(w.store->save(w.pairing(QStringLiteral("b"), QStringLiteral("tok-b"))));

  // Token of "a" gone: activating it fails and "b" stays active.
  w.secrets->entries.erase(device + QStringLiteral("_a"));
  // The record alone is not enough. The refusal must leave the active mark as it was, so a failed
  // switch does not cost the till its working master.
  EXPECT_FALSE(awaitTask(w.store->activate(QStringLiteral("a"))));
  EXPECT_EQ(w.active(), QStringLiteral("b"));
  // An empty token counts as none.
  w.secrets->entries[device + QStringLiteral("_a")] = QString();
  EXPECT_FALSE(awaitTask(w.store->activate(QStringLiteral("a"))));
  w.secrets->entries[device + QStringLiteral("_a")] = QStringLiteral("tok-a");
  const auto activated = awaitTask(w.store->activate(QStringLiteral("a")));
  ASSERT_TRUE(activated);
  EXPECT_EQ(activated->token, QStringLiteral("tok-a"));
  EXPECT_EQ(w.active(), QStringLiteral("a"));
  EXPECT_FALSE(awaitTask(w.store->activate(QStringLiteral("nobody"))));
  EXPECT_EQ(w.active(), QStringLiteral("a"));

  // An active id that names no record, or an empty one, loads nothing.
  w.putSetting(SlavePairingStore::kActiveMasterKey, QStringLiteral("ghost"));
  // There is no fallback to another master: "a" and "b" both still have a record and a token here,
  // yet nothing is loaded.
  EXPECT_FALSE(awaitTask(w.store->load()));
  w.putSetting(SlavePairingStore::kActiveMasterKey, QString());
  EXPECT_FALSE(awaitTask(w.store->load()));
}

TEST(SlavePairingStore, RemoveDeletesOnlyThatMastersEntries) {
  PairingStoreWorld w;
  const QString device = w.deviceId();
  awaitTask(w.store->save(w.pairing(QStringLiteral("a"), QStringLiteral("tok-a"))));
  awaitTask(w.store->save(w.pairing(QStringLiteral("b"), QStringLiteral("tok-b"))));
  w.secrets->entries[SlavePairingStore::apiSessionKey(device, QStringLiteral("a"))] = QStringLiteral("sa");
  w.secrets->entries[SlavePairingStore::apiSessionKey(device, QStringLiteral("b"))] = QStringLiteral("sb");

  // "b" was saved last and is therefore active, so this removal must leave the active mark alone.
  awaitTask(w.store->remove(QStringLiteral("a")));  // not the active one
  EXPECT_EQ(w.masterIds(), std::vector<QString>{QStringLiteral("b")});
  EXPECT_EQ(w.active(), QStringLiteral("b"));
  EXPECT_EQ(w.secrets->entries.count(device + QStringLiteral("_a")), 0u);
  EXPECT_EQ(w.secrets->entries.count(SlavePairingStore::apiSessionKey(device, QStringLiteral("a"))), 0u);
  EXPECT_EQ(w.secrets->entries.at(SlavePairingStore::apiSessionKey(device, QStringLiteral("b"))), QStringLiteral("sb"));

  awaitTask(w.store->remove(QStringLiteral("b")));  // the active one
  EXPECT_TRUE(w.masterIds().empty());
  // Removing the active master clears the mark itself; a leftover id would name a master without a
  // record.
  EXPECT_FALSE(w.active());
  EXPECT_FALSE(awaitTask(w.store->load()));
  // Both kinds of entry, token and API session, are gone for both masters. It also shows that the
  // device id does not live among the secrets.
  EXPECT_TRUE(w.secrets->entries.empty());
  // The device id outlives every master.
  EXPECT_EQ(w.deviceId(), device);
  EXPECT_EQ(w.idsMade, 1);
}

TEST(SlavePairingStore, ASecretStoreFailureReachesTheCaller) {
  PairingStoreWorld w;
  w.secrets->failWrites = true;
  EXPECT_THROW(awaitTask(w.store->save(w.pairing(QStringLiteral("a"), QStringLiteral("tok-a")))),
               LinkSecretStoreError);
  // The failed token write must leave neither a record nor an active mark behind, or the till
  // would list a master it has no token for.
  EXPECT_TRUE(w.masterIds().empty());
  EXPECT_FALSE(w.active());
  // A failed write does not hold up the writes after it.
  w.secrets->failWrites = false;
  awaitTask(w.store->save(w.pairing(QStringLiteral("a"), QStringLiteral("tok-a"))));
  EXPECT_EQ(w.active(), QStringLiteral("a"));
}

TEST(SlavePairingStore, CounterFloorIsOneDecimalValue) {
  PairingStoreWorld w;
  EXPECT_EQ(awaitTask(w.store->loadOutboundCounterFloor()), 0);
  // The value is far above 2147483647, so it survives only if it is held in 64 bits both when
  // written and when read.
  awaitTask(w.store->saveOutboundCounterFloor(1'766'150'000'123));
  EXPECT_EQ(awaitTask(w.store->loadOutboundCounterFloor()), 1'766'150'000'123);
  // Text that is not wholly a number counts as nothing stored: the result is 0, not the leading
  // 12.
  w.putSetting(SlavePairingStore::kOutboundCounterKey, QStringLiteral("12x"));
  EXPECT_EQ(awaitTask(w.store->loadOutboundCounterFloor()), 0);
}

TEST(SlavePairingStore, ChangesThroughTheWriteChainNeverInterleave) {
  PairingStoreWorld w;
  awaitTask(w.store->save(w.pairing(QStringLiteral("a"), QStringLiteral("tok-a"))));
  awaitTask(w.store->save(w.pairing(QStringLiteral("b"), QStringLiteral("tok-b"))));
  const QDateTime seen(QDate(2026, 12, 19), QTime(9, 30), Qt::LocalTime);
  std::vector<QString> steps;

  // A change of several steps: read every record, wait (a secret read),
  // write one back. Meanwhile another change of the same list is asked for.
  auto stamp = w.store->writePairing([&](SlavePairingStore::Writer& writer) -> QCoro::Task<void> {
    steps.push_back(QStringLiteral("stamp reads"));
    std::vector<SlavePairingRecord> records = co_await w.store->loadAll();
    // This wait is the gap in which another change could slip in. If it did, the disconnect would
    // write its flag first, and the older copy held here would then be written back with the flag
    // still false.
    co_await w.secrets->readToken(QStringLiteral("anything"));
    steps.push_back(QStringLiteral("stamp writes"));
    // The write goes through the writer of the running change. A store method that queues its own
    // turn in the chain would wait for this change while this change waits for it.
    co_await writer.saveRecord(records.front().withLastSeenAt(seen));
  });
  auto disconnect = w.store->writePairing([&](SlavePairingStore::Writer& writer) -> QCoro::Task<void> {
    steps.push_back(QStringLiteral("mark reads"));
    std::vector<SlavePairingRecord> records = co_await w.store->loadAll();
    co_await writer.saveRecord(records.front().withManuallyDisconnected(true));
  });
  auto removal = w.store->remove(QStringLiteral("b"));
  awaitTask(std::move(stamp));
  awaitTask(std::move(disconnect));
  awaitTask(std::move(removal));

  // "mark reads" comes after both stamp steps, so the second change did not begin until the first
  // had written, although it was asked for during the wait.
  EXPECT_EQ(steps, (std::vector<QString>{QStringLiteral("stamp reads"), QStringLiteral("stamp writes"),
                                         QStringLiteral("mark reads")}));
  const auto records = awaitTask(w.store->loadAll());
  // One record is left, so neither write of "a" put "b" back from a list read before the removal.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.front().lastSeenAt, seen);
  EXPECT_TRUE(records.front().manuallyDisconnected);
}

TEST(SlaveIdentityStore, MakesTheDeviceIdOnceAndKeepsIt) {
  PairingStoreWorld w;
  // Two first loads at once agree on one id.
  auto first = w.identity->load();
  auto second = w.identity->load();
  EXPECT_EQ(awaitTask(std::move(first)).deviceId, kPstDevice);
  EXPECT_EQ(awaitTask(std::move(second)).deviceId, kPstDevice);
  EXPECT_EQ(w.idsMade, 1);
  // Had the id not been stored, the load after this would ask for a second one and get the id
  // ending in 2.
  w.reopen();
  EXPECT_EQ(awaitTask(w.identity->load()).deviceId, kPstDevice);
  EXPECT_EQ(w.idsMade, 1);
}

TEST(SlaveIdentityStore, NameRules) {
  struct Case {
    const char* name;
    std::optional<QString> stored;
    QString computer;
    QString host;
    QString expected;
  };
  const QString seventy(70, QLatin1Char('k'));
  // A made name is trimmed and taken from the computer name, then the host name, then "Oklavo-"
  // with the first four characters of the device id; "localhost" counts as no name. A computer
  // name of 70 characters is cut to 64. A stored name is used as it is, spaces and length
  // included, unless it is blank or "localhost".
  const Case cases[] = {
      {"host name when nothing stored", std::nullopt, QString(), QStringLiteral(" kasa-2 "), QStringLiteral("kasa-2")},
      {"computer name first", std::nullopt, QStringLiteral("  ONKASA "), QStringLiteral("kasa-2"),
       QStringLiteral("ONKASA")},
      {"localhost gives the device id name", std::nullopt, QString(), QStringLiteral("localhost"),
       QStringLiteral("Oklavo-4f1c")},
      {"no names at all", std::nullopt, QString(), QString(), QStringLiteral("Oklavo-4f1c")},
      {"long computer name cut", std::nullopt, seventy, QString(), QString(64, QLatin1Char('k'))},
      {"stored name kept with its spaces", QStringLiteral("  Bar kasası "), QString(), QStringLiteral("h"),
       QStringLiteral("  Bar kasası ")},
      {"stored long name kept", seventy, QString(), QStringLiteral("h"), seventy},
      {"stored localhost replaced", QStringLiteral("localhost"), QString(), QStringLiteral("kasa-3"),
       QStringLiteral("kasa-3")},
      {"stored spaces replaced", QStringLiteral("   "), QString(), QStringLiteral("kasa-3"), QStringLiteral("kasa-3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each case, so no name stored by an earlier case is found and the device id
    // is again the one starting with 4f1c.
    PairingStoreWorld w;
    w.computerName = c.computer;
    w.hostName = c.host;
    if (c.stored) w.putSetting(SlaveIdentityStore::kNameKey, *c.stored);
    EXPECT_EQ(awaitTask(w.identity->load()).name, c.expected);
    // What was made is stored, and a later load gives the same.
    w.hostName = QStringLiteral("other");
    w.computerName = QString();
    w.reopen();
    // "other" would be a usable host name, so getting the expected name again shows it came from
    // the settings. This holds for the fallback too: "Oklavo-4f1c" stays even though a real host
    // name is now there.
    EXPECT_EQ(awaitTask(w.identity->load()).name, c.expected);
  }
}

}  // namespace
}  // namespace oklavo
