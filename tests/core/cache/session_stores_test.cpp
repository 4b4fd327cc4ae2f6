/*
 * Checks three kinds of small store built on a shared key-value cache: the sales point's name and
 * number, a scale profile kept as versioned JSON, and the pairing ids of the current sale and
 * collection. The tests call the typed class on one side and plant or read raw text in the
 * in-memory store on the other, so both the stored form and the tolerance for bad data are pinned
 * down. The pairing tests await init() on the cache first, because their getters are synchronous;
 * the identity and profile tests go through load(), which is itself a task.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/cache/payment_pairing_stores.h"
#include "core/cache/sales_point_identity_cache.h"
#include "core/cache/scale_profile_cache.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

class SessionStoresTest : public ::testing::Test {
 protected:
  // Must stay above cache_: members are initialised in declaration order, and the lambda below
  // copies this pointer.
  std::shared_ptr<InMemoryKeyValueStore> store_ = std::make_shared<InMemoryKeyValueStore>();
  // The lambda shares ownership of store_, so the service works on the very object the tests
  // inspect.
  std::shared_ptr<CacheService> cache_ = std::make_shared<CacheService>(
      [store = store_]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> { co_return store; });
};

TEST_F(SessionStoresTest, SalesPointIdentityLoadWaitsForTheStoreAndNeedsOneNonEmptyText) {
  SalesPointIdentityCache identity(cache_);
  struct Case {
    std::optional<QString> name;
    std::optional<QString> number;
    std::optional<SalesPointIdentity> expected;
  };
  // An absent key and an empty text differ in the result but not in the decision: a load gives
  // none unless one of the two is non-empty. With name "" and number "0042" the empty name is kept
  // as an empty text, while a missing name stays nullopt.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {QString(), QString(), std::nullopt},
      {std::nullopt, QStringLiteral("0042"), SalesPointIdentity{std::nullopt, QStringLiteral("0042")}},
      {QString(), QStringLiteral("0042"), SalesPointIdentity{QString(), QStringLiteral("0042")}},
      {QStringLiteral("Kasa"), std::nullopt, SalesPointIdentity{QStringLiteral("Kasa"), std::nullopt}},
  };
  for (const Case& c : cases) {
    // Both keys go first, so that nullopt in a row means a missing key and not the value left by
    // the row before.
    store_->remove(SalesPointIdentityCache::kName);
    store_->remove(SalesPointIdentityCache::kNumber);
    if (c.name) store_->setString(SalesPointIdentityCache::kName, *c.name);
    if (c.number) store_->setString(SalesPointIdentityCache::kNumber, *c.number);
    // The first load also initialises the settings store.
    EXPECT_EQ(awaitTask(identity.load()), c.expected);
  }
}

TEST_F(SessionStoresTest, SalesPointIdentitySaveStoresNoneAsEmptyText) {
  SalesPointIdentityCache identity(cache_);
  EXPECT_TRUE(awaitTask(identity.save(std::nullopt, QStringLiteral("7"))));
  // An optional that holds an empty text, not nullopt: the key has to exist. A name saved as none
  // therefore comes back from load() as empty text, so save and load are not exact inverses.
  EXPECT_EQ(store_->getString(SalesPointIdentityCache::kName), QString());
  EXPECT_EQ(store_->getString(SalesPointIdentityCache::kNumber), QStringLiteral("7"));
  EXPECT_EQ(awaitTask(identity.load()), (SalesPointIdentity{QString(), QStringLiteral("7")}));
}

struct FakeProfile {
  QString name;
  bool operator==(const FakeProfile&) const = default;
};

// at() throws when "name" is missing and get() throws when it is not a string. That exception is
// how the row with only a schemaVersion makes the load give none.
FakeProfile readProfile(const Json& json) {
  return {QString::fromStdString(json.at("name").get<std::string>())};
}

TEST_F(SessionStoresTest, ScaleProfileLoadsOnlyTheCurrentSchema) {
  ScaleProfileCache profiles(cache_);
  EXPECT_EQ(awaitTask(profiles.load<FakeProfile>(readProfile)), std::nullopt);
  struct Case {
    const char* stored;
    std::optional<FakeProfile> expected;
  };
  // A missing schemaVersion counts as the current one, as row "b" shows. The number 2 and the text
  // "1" are both refused, so the version must be a number when it is present.
  const Case cases[] = {
      {R"({"schemaVersion": 1, "name": "a"})", FakeProfile{QStringLiteral("a")}},
      {R"({"name": "b"})", FakeProfile{QStringLiteral("b")}},
      {R"({"schemaVersion": 2, "name": "c"})", std::nullopt},
      {R"({"schemaVersion": "1", "name": "d"})", std::nullopt},
      {R"({"schemaVersion": 1})", std::nullopt},  // the reader fails
      {"not json", std::nullopt},
  };
  for (const Case& c : cases) {
    store_->setString(ScaleProfileCache::kKey, QString::fromLatin1(c.stored));
    EXPECT_EQ(awaitTask(profiles.load<FakeProfile>(readProfile)), c.expected) << c.stored;
  }
  // The document handed to save() already carries its schemaVersion, and the next load accepts it.
  EXPECT_TRUE(awaitTask(profiles.save(Json::parse(R"({"schemaVersion": 1, "name": "e"})"))));
  EXPECT_EQ(awaitTask(profiles.load<FakeProfile>(readProfile)), FakeProfile{QStringLiteral("e")});
}

TEST_F(SessionStoresTest, SalePairingMatchesNormalisedSaleIds) {
  awaitTask(cache_->init());
  CurrentSalePairingStore pairing(cache_);
  EXPECT_FALSE(pairing.storedPairingId());
  // Normalising trims the blanks and then drops one leading "s-": "  s-123 " becomes "s-123" and
  // is stored as "123".
  ASSERT_TRUE(awaitTask(pairing.setSalePairingId(QStringLiteral("  s-123 "), QStringLiteral("p1"))));
  EXPECT_EQ(store_->getString(CurrentSalePairingStore::kKey), QStringLiteral(R"({"saleId":"123","pairingId":"p1"})"));
  EXPECT_EQ(pairing.storedPairingId(), QStringLiteral("p1"));
  EXPECT_EQ(pairing.pairingIdFor(QStringLiteral("123")), QStringLiteral("p1"));
  EXPECT_EQ(pairing.pairingIdFor(QStringLiteral("s-123")), QStringLiteral("p1"));
  EXPECT_EQ(pairing.pairingIdFor(QStringLiteral(" s-123")), QStringLiteral("p1"));
  EXPECT_FALSE(pairing.pairingIdFor(QStringLiteral("124")));
  // Only one prefix is dropped, so "s-s-123" becomes "s-123", which does not equal the stored
  // "123".
  EXPECT_FALSE(pairing.pairingIdFor(QStringLiteral("s-s-123")));
  EXPECT_EQ(CurrentSalePairingStore::normalizeSaleId(QStringLiteral("s-s-1")), QStringLiteral("s-1"));

  // Each text breaks one thing: not JSON, not an object, an empty pairing id, a numeric sale id, a
  // numeric pairing id. None of them may throw or match.
  for (const char* stored : {"not json", R"(["p1"])", R"({"saleId": "123", "pairingId": ""})",
                             R"({"saleId": 123, "pairingId": "p1"})", R"({"saleId": "123", "pairingId": 5})"}) {
    store_->setString(CurrentSalePairingStore::kKey, QString::fromLatin1(stored));
    EXPECT_FALSE(pairing.pairingIdFor(QStringLiteral("123"))) << stored;
  }
  // storedPairingId() does not need a sale id beside the pairing id.
  store_->setString(CurrentSalePairingStore::kKey, QStringLiteral(R"({"pairingId": "p2"})"));
  EXPECT_EQ(pairing.storedPairingId(), QStringLiteral("p2"));
  EXPECT_TRUE(awaitTask(pairing.clear()));
  EXPECT_FALSE(store_->contains(CurrentSalePairingStore::kKey));
}

TEST_F(SessionStoresTest, CollectionPairingComparesIdsExactly) {
  awaitTask(cache_->init());
  CurrentCollectionPaymentStore payments(cache_);
  // Unlike sale ids, collection ids are neither trimmed nor changed in case: the leading blank is
  // part of the id and has to be given again on lookup.
  ASSERT_TRUE(awaitTask(payments.setCollectionPairingId(QStringLiteral(" C1"), QStringLiteral("p1"))));
  EXPECT_EQ(payments.storedCollectionPairingId(), QStringLiteral("p1"));
  EXPECT_EQ(payments.pairingIdFor(QStringLiteral(" C1")), QStringLiteral("p1"));
  EXPECT_FALSE(payments.pairingIdFor(QStringLiteral("C1")));
  EXPECT_FALSE(payments.pairingIdFor(QStringLiteral(" c1")));

  // Here a pairing id without its collection id is not enough, in contrast to the sale store
  // above.
  store_->setString(CurrentCollectionPaymentStore::kPairingKey, QStringLiteral(R"({"pairingId": "p2"})"));
  EXPECT_FALSE(payments.storedCollectionPairingId());
  EXPECT_TRUE(awaitTask(payments.clearCollectionPairingId()));
  EXPECT_FALSE(store_->contains(CurrentCollectionPaymentStore::kPairingKey));

  EXPECT_FALSE(payments.hasPendingCollection());
  // Storing an empty id succeeds, yet it reads back as none, so it does not count as a pending
  // collection.
  ASSERT_TRUE(awaitTask(payments.setPendingCollectionId(QString())));
  EXPECT_FALSE(payments.pendingCollectionId());
  ASSERT_TRUE(awaitTask(payments.setPendingCollectionId(QStringLiteral("C9"))));
  EXPECT_EQ(payments.pendingCollectionId(), QStringLiteral("C9"));
  EXPECT_TRUE(payments.hasPendingCollection());
  EXPECT_TRUE(awaitTask(payments.clearPendingCollectionId()));
  EXPECT_FALSE(payments.hasPendingCollection());
}

}  // namespace
}  // namespace oklavo
