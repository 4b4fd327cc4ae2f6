// The master's link settings record in the settings store: created once with
// a fresh master id, read leniently where the stored form allows it and
// replaced where it is unreadable, and updated through one serial queue that
// a failed write does not stop.

#include <gtest/gtest.h>

#include <QUuid>
#include <nlohmann/json.hpp>

#include "core/cache/key_value_store.h"
#include "core/service/cache_service.h"
#include "core/till_link/master/master_settings_repository.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// Runs the repository over an in-memory key-value store behind a CacheService, so a test can
// compare what load and isHeld return with the raw JSON kept under kSettingsKey. Raw records go in
// through put and come back through stored, which both bypass the repository. Every repository in
// these tests shares that one store, and setFailWrites on it turns the next updates into failures.
class MasterSettingsRepositoryTest : public ::testing::Test {
 protected:
  // A missing key gives a null Json, so a comparison with an expected record fails as a normal
  // expectation.
  Json stored() const {
    const auto text = store->getString(MasterSettingsRepository::kSettingsKey);
    return text ? Json::parse(text->toStdString()) : Json();
  }
  void put(const Json& value) { ASSERT_TRUE(store->setString(MasterSettingsRepository::kSettingsKey, QString::fromStdString(value.dump()))); }

  std::shared_ptr<InMemoryKeyValueStore> store = std::make_shared<InMemoryKeyValueStore>();
  // Members are initialised in the order they are declared: the lambda copies store and the
  // repository takes cache, so this order has to stay.
  std::shared_ptr<CacheService> cache = std::make_shared<CacheService>(
      [s = store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return s; });
  MasterSettingsRepository repository{cache};
};

TEST_F(MasterSettingsRepositoryTest, TheFirstLoadStoresAFreshRecordThatLaterLoadsReturn) {
  const MasterSettings first = awaitTask(repository.load());
  const QUuid id(first.masterId);
  EXPECT_FALSE(id.isNull());
  EXPECT_EQ(id.version(), QUuid::Random);
  EXPECT_EQ(stored(), Json::parse(R"({"masterId":")" + first.masterId.toStdString() +
                                  R"(","maxSlaves":1,"port":null,"heldDeviceIds":[],"paymentButtonNames":{}})"));
  // A fresh record gets a random id, so equality here shows that the second load read the stored
  // record and did not make another.
  EXPECT_EQ(awaitTask(repository.load()), first);
}

TEST_F(MasterSettingsRepositoryTest, StoredValuesAreReadByTheirRulesOrReplacedWhenUnreadable) {
  struct Case {
    const char* stored;
    std::optional<int> maxSlaves;  // none: unreadable, replaced by a new record
    std::optional<int> port;
  };
  // Fractions are cut, not rounded: 3.7 gives 3 and 8080.9 gives 8080. A null or absent maxSlaves
  // gives 1. One value of the wrong type, such as "3" as a string or the 1 among the held ids,
  // makes the whole record unreadable.
  const std::vector<Case> cases{
      {R"({"masterId":"m-1","maxSlaves":3.7,"port":8080.9})", 3, 8080},
      {R"({"masterId":"m-1","maxSlaves":null,"port":null,"heldDeviceIds":null})", 1, std::nullopt},
      {R"({"masterId":"m-1","heldDeviceIds":["a","b"],"paymentButtonNames":{"1":"Kart"}})", 1, std::nullopt},
      {R"({"masterId":42})", std::nullopt, std::nullopt},
      {R"({"masterId":"m-1","maxSlaves":"3"})", std::nullopt, std::nullopt},
      {R"({"masterId":"m-1","heldDeviceIds":["a",1]})", std::nullopt, std::nullopt},
      {R"({"masterId":"m-1","paymentButtonNames":{"1":2}})", std::nullopt, std::nullopt},
      {R"(["m-1"])", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    put(Json::parse(c.stored));
    // Each case loads through a new repository, so the result comes from the text just put.
    MasterSettingsRepository fresh(cache);
    const MasterSettings loaded = awaitTask(fresh.load());
    if (c.maxSlaves) {
      EXPECT_EQ(loaded.masterId, QStringLiteral("m-1"));
      EXPECT_EQ(loaded.maxSlaves, *c.maxSlaves);
      EXPECT_EQ(loaded.port, c.port);
    } else {
      // The old id is not carried over, even in the cases where "m-1" itself was readable and only
      // another field was wrong.
      EXPECT_NE(loaded.masterId, QStringLiteral("m-1"));
      EXPECT_FALSE(QUuid(loaded.masterId).isNull());
      EXPECT_EQ(stored()["masterId"], loaded.masterId.toStdString());
    }
  }
  // The record has no maxSlaves; the update below writes it back complete with 1, and keeps the
  // port, the names and the order of the held ids.
  put(Json::parse(R"({"masterId":"m-1","heldDeviceIds":["a","b"],"paymentButtonNames":{"1":"Kart"},"port":9})"));
  awaitTask(repository.setHeld(QStringLiteral("c"), true));
  EXPECT_EQ(stored(), Json::parse(R"({"masterId":"m-1","maxSlaves":1,"port":9,"heldDeviceIds":["a","b","c"],)"
                                  R"("paymentButtonNames":{"1":"Kart"}})"));
}

TEST_F(MasterSettingsRepositoryTest, HoldingIsIdempotentAndEveryUpdateWritesTheRecord) {
  const QString id = QStringLiteral("slave-1");
  awaitTask(repository.setHeld(id, true));
  awaitTask(repository.setHeld(id, true));
  EXPECT_EQ(awaitTask(repository.load()).heldDeviceIds, QStringList{id});
  EXPECT_TRUE(awaitTask(repository.isHeld(id)));
  awaitTask(repository.setHeld(id, false));
  EXPECT_FALSE(awaitTask(repository.isHeld(id)));
  // Releasing a device that is not held still writes: a failing store shows it.
  store->setFailWrites(true);
  try {
    awaitTask(repository.setHeld(id, false));
    ADD_FAILURE() << "no write was made";
  } catch (const MasterSettingsPersistError& e) {
    EXPECT_STREQ(e.what(), "Master settings could not be persisted");
  }
}

TEST_F(MasterSettingsRepositoryTest, AFailedUpdateDoesNotStopTheOperationsQueuedAfterIt) {
  const QString id = QStringLiteral("slave-2");
  (void)awaitTask(repository.load());
  // The load above has already stored a record, so the write that fails next is that of setHeld
  // and not the creation of the record.
  store->setFailWrites(true);
  // Both queued in the same turn: the second waits for the first.
  auto failing = repository.setHeld(id, true);
  auto asking = repository.isHeld(id);
  EXPECT_THROW(awaitTask(std::move(failing)), MasterSettingsPersistError);
  // The answer is false because the failed hold left no trace that a later operation could see.
  EXPECT_FALSE(awaitTask(std::move(asking)));
  store->setFailWrites(false);
  awaitTask(repository.setHeld(id, true));
  EXPECT_TRUE(awaitTask(repository.isHeld(id)));
}

}  // namespace
}  // namespace oklavo
