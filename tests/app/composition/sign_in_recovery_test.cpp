// A card payment the till left unsettled while no user was signed in (the
// till restarted on the user sign-in) is recovered by the user's sign-in,
// through the real registry against the simulated back-end.

#include <gtest/gtest.h>

#include "core/payment_device/payment_device_pending_store.h"
#include "core/service/cache_service.h"
#include "feature/login/service/post_login_navigator.h"
#include "testing/backend/sale_endpoints.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;
using oklavo::testing::waitUntil;
using L = PendingDevicePaymentLifecycle;

class SignInRecoveryTest : public oklavo::testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    ledger = sim::registerSaleEndpoints(server);
  }
  PaymentDevicePendingStore store() const { return PaymentDevicePendingStore(Locator::instance().get<CacheService>()); }

  std::shared_ptr<sim::SimSalesLedger> ledger;
};

TEST_F(SignInRecoveryTest, TheSignInOfAnExternalDeviceSettlesTheRecordItsRestartLeft) {
  // Left by the run before: the terminal's answer never came.
  PaymentDevicePendingStore records = store();
  const auto created = awaitTask(records.createIfEmpty(PendingDevicePayment::forSale(
      QStringLiteral("s-9101"), 75, QStringLiteral("pavo"), PendingDevicePaymentMode::standalone,
      QDateTime::currentDateTime().addSecs(-600))));
  ASSERT_EQ(created.kind, PendingRecordCreateResult::Kind::created);
  ASSERT_EQ(awaitTask(records.transition(created.record->identity(), L::deviceLaunchPending, L::deviceResultUnknown)).kind,
            PendingRecordTransitionResult::Kind::transitioned);
  // The back-end booked the sale as failed meanwhile.
  ledger->setStatus(QStringLiteral("s-9101"), 1);

  signIn();
  PostLoginDependencies deps = PostLoginDependencies::fromRegistry();
  ASSERT_TRUE(deps.recoverPaymentDevice) << "the registry's recovery coordinator";
  deps.clientType = ClientType::ExternalDevice;
  if (!deps.router) deps.router = router;
  PostLoginNavigator::complete(deps);

  ASSERT_TRUE(waitUntil([&] { return !store().read().isValid(); }, 30s)) << "the record is settled";
  EXPECT_TRUE(store().wasRecentlyResolved(QStringLiteral("s-9101")));
  EXPECT_EQ(ledger->committed(QStringLiteral("s-9101")), nullptr) << "the back-end's final status is adopted, not committed again";
}

}  // namespace
}  // namespace oklavo
