/*
 * Checks how permissions and the business type are taken from the stored login reply, first on
 * plain state values and then through two cubits. The reply travels from an in-memory store
 * through CacheService and TokenCache into a cubit, which reads it when built and again on
 * restore(). The token cache has to be initialised first; a cubit built earlier stays empty until
 * it is restored. Setters and clear() change the state directly, and the signal counts rely on an
 * unchanged state emitting nothing.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/cache/token_cache.h"
#include "core/permission/permission_cubit.h"
#include "core/permission/sales_point_module_cubit.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

const QString kReadSales = QStringLiteral("SalesModule.Transaction.ReadSales");
const QString kPriceChange = QStringLiteral("SalesModule.Transaction.PriceChange");
const QString kReadSupplier = QStringLiteral("AccountingModule.Supplier.ReadSupplier");

// The table keeps two questions apart: has() looks for one exact key, while hasAny() is true for
// certain read rights. A list with just kPriceChange gives true and false, and adding kReadSales
// turns the second answer to true.
TEST(PermissionState, HasAndHasAny) {
  struct Case {
    // No value means that no list is known, which gives an unloaded state. An empty list is a
    // known answer and gives a loaded one.
    std::optional<std::vector<QString>> keys;
    bool hasPriceChange;
    bool hasAny;
  };
  // The lower-case row shows that keys are compared with their case: the same letters in another
  // case grant nothing.
  const Case cases[] = {
      {std::nullopt, false, false},
      {std::vector<QString>{}, false, false},
      {std::vector<QString>{kReadSupplier}, false, true},
      {std::vector<QString>{kPriceChange}, true, false},
      {std::vector<QString>{kPriceChange.toLower()}, false, false},
      {std::vector<QString>{QStringLiteral("AccountingModule.SalesInvoice.ReadSalesInvoice")}, false, true},
      {std::vector<QString>{QStringLiteral("AccountingModule.Expense.ReadExpense")}, false, true},
      {std::vector<QString>{QStringLiteral("AccountingModule.Customer.ReadCustomer")}, false, true},
      {std::vector<QString>{kReadSales, kPriceChange}, true, true},
  };
  for (const Case& c : cases) {
    const PermissionState state = PermissionState::forList(c.keys);
    EXPECT_EQ(state.loaded(), c.keys.has_value());
    EXPECT_EQ(state.has(kPriceChange), c.hasPriceChange);
    EXPECT_EQ(state.hasAny(), c.hasAny);
  }
  // A loaded state without keys is a user without rights, not the empty state.
  EXPECT_NE(PermissionState::forList(std::vector<QString>{}), PermissionState::empty());
  EXPECT_EQ(PermissionState::forList(std::nullopt), PermissionState::empty());
  // Duplicates collapse: two copies of kReadSales leave one permission.
  EXPECT_EQ(PermissionState::forList(std::vector<QString>{kReadSales, kReadSales}).permissions().size(), 1u);
}

class CubitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto store = store_;
    // The lambda holds its own reference to the store, so the cache service does not depend on the
    // fixture's members for it.
    cache_ = std::make_shared<CacheService>([store]() -> QCoro::Task<std::shared_ptr<KeyValueStore>> {
      co_return store;
    });
    tokens_ = std::make_shared<TokenCache>(cache_, std::make_shared<InMemorySecureStorage>());
  }

  // Writes a reply through the token cache, as a login would, after initialising it. An absent
  // permission list is left unset in the data and not turned into an empty one. A failed ASSERT
  // ends this helper, not the test that called it.
  void storeReply(std::optional<std::vector<QString>> permissions, std::optional<BusinessType> business) {
    awaitTask(tokens_->init());
    UserData data;
    if (permissions) data.permissions = *permissions;
    data.businessType = business;
    ASSERT_TRUE(awaitTask(tokens_->setLoginResponse({std::nullopt, data})));
  }

  std::shared_ptr<InMemoryKeyValueStore> store_ = std::make_shared<InMemoryKeyValueStore>();
  std::shared_ptr<CacheService> cache_;
  std::shared_ptr<TokenCache> tokens_;
};

TEST_F(CubitTest, PermissionsStartEmptyBeforeTheStoreIsLoaded) {
  // Written straight into the store, behind the token cache, so the data exists while the cache
  // has not loaded it yet.
  store_->setString(TokenCache::kLoginResponse, QStringLiteral(R"({"result": {"permissions": ["A.B.C"]}})"));
  PermissionCubit cubit(tokens_);
  EXPECT_FALSE(cubit.state().loaded());
  EXPECT_FALSE(cubit.has(QStringLiteral("A.B.C")));
  EXPECT_EQ(cubit.cubitName(), QStringLiteral("PermissionCubit"));

  awaitTask(tokens_->init());
  cubit.restore();
  EXPECT_TRUE(cubit.has(QStringLiteral("A.B.C")));
  // Built after the load, it starts restored.
  EXPECT_TRUE(PermissionCubit(tokens_).has(QStringLiteral("A.B.C")));
}

TEST_F(CubitTest, PermissionRestoreFollowsTheStoredReply) {
  struct Case {
    const char* name;
    bool stored;
    std::optional<std::vector<QString>> permissions;
    bool loaded;
  };
  const Case cases[] = {
      {"nothing stored", false, std::nullopt, false},
      {"no list", true, std::nullopt, false},
      {"empty list", true, std::vector<QString>{}, true},
      {"a list", true, std::vector<QString>{kReadSales}, true},
  };
  for (const Case& c : cases) {
    awaitTask(tokens_->init());
    // The cases share one store, so the reply of the case before is removed first.
    store_->remove(TokenCache::kLoginResponse);
    if (c.stored) storeReply(c.permissions, std::nullopt);
    PermissionCubit cubit(tokens_);
    // Gives the cubit a list that no case stores. Without it, a restore() that did nothing could
    // still pass, and the first two cases show that restoring also takes rights away.
    cubit.setPermissions(std::vector<QString>{kPriceChange});
    cubit.restore();
    EXPECT_EQ(cubit.state(), PermissionState::forList(c.permissions)) << c.name;
    EXPECT_EQ(cubit.state().loaded(), c.loaded) << c.name;
  }
}

TEST_F(CubitTest, PermissionClearEmitsOnlyWhenLoaded) {
  PermissionCubit cubit(tokens_);
  QSignalSpy spy(&cubit, &CubitCore::stateChanged);
  cubit.clear();
  EXPECT_EQ(spy.count(), 0);
  // An empty list still changes the state from unloaded to loaded, so it emits once; the clear()
  // below makes the second signal.
  cubit.setPermissions(std::vector<QString>{});
  EXPECT_TRUE(cubit.state().loaded());
  EXPECT_FALSE(cubit.state().hasAny());
  cubit.clear();
  EXPECT_EQ(spy.count(), 2);
  EXPECT_FALSE(cubit.state().loaded());
  cubit.setPermissions(std::vector<QString>{kReadSales});
  // Setting no list has the same result as clear().
  cubit.setPermissions(std::nullopt);
  EXPECT_EQ(cubit.state(), PermissionState::empty());
}

TEST_F(CubitTest, SalesPointModuleRestoresAndRenewalsCanTakeTheTypeAway) {
  storeReply(std::vector<QString>{}, BusinessType::restaurant);
  SalesPointModuleCubit cubit(tokens_);
  EXPECT_TRUE(cubit.isRestaurant());
  EXPECT_EQ(cubit.cubitName(), QStringLiteral("SalesPointModuleCubit"));

  QSignalSpy spy(&cubit, &CubitCore::stateChanged);
  cubit.restore();
  // The cubit already read restaurant when it was built, so restoring the same value is silent.
  EXPECT_EQ(spy.count(), 0);

  // A renewal whose reply has no business type.
  ASSERT_TRUE(awaitTask(tokens_->updateLoginResponseBusinessType(std::nullopt)));
  // The stored reply was changed as well. Had only the state been set, the restore() below would
  // read restaurant back from the store.
  cubit.setBusinessType(std::nullopt);
  EXPECT_FALSE(cubit.isRestaurant());
  cubit.restore();
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(cubit.state().businessType);

  cubit.setBusinessType(BusinessType::retail);
  EXPECT_FALSE(cubit.isRestaurant());
  cubit.setBusinessType(BusinessType::restaurant);
  cubit.clear();
  EXPECT_EQ(cubit.state(), SalesPointModuleState{});
  // One signal for losing the type, then one each for retail, restaurant and clear(). The two
  // restores added none.
  EXPECT_EQ(spy.count(), 4);
}

}  // namespace
}  // namespace oklavo
