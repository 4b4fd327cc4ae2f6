// The payment core as the start-up registry builds it: the recovery gate,
// the sales REST service and the POS-intent log, used together the way a
// terminal payment uses them, against the simulated back-end.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/payment_device/payment_device_finalization_service.h"
#include "core/payment_device/payment_device_recovery_gate.h"
#include "core/payment_device/recovery_route_calls.h"
#include "core/pos_intent/pos_intent_logger.h"
#include "core/service/cache_service.h"
#include "core/service/payment_service.h"
#include "testing/backend/sale_endpoints.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using L = PendingDevicePaymentLifecycle;

// Fixture that adds the sale endpoints and a POS-intent upload route to the simulated session,
// then signs in. The tests fetch their services from the Locator instead of building them, so a
// wrong registration shows up here.
class StartUpWiringTest : public testing::SimSessionTest {
 protected:
  // The base SetUp runs first because the routes are added to its server. Signing in comes last,
  // when both routes already answer.
  void SetUp() override {
    SimSessionTest::SetUp();
    ledger = sim::registerSaleEndpoints(server);
    // Keeps only bodies that parsed as JSON, yet answers 200 with true either way, so a malformed
    // upload shows up as an empty uploads list.
    server.route(QStringLiteral("POST"), QStringLiteral("/App/Diagnostics/PosIntentEvents"), [this](const sim::SimRequest& r) {
      if (r.json) uploads.push_back(*r.json);
      return sim::SimResponse::json(200, sim::Json(true));
    });
    signIn();
  }
  std::shared_ptr<sim::SimSalesLedger> ledger;
  std::vector<sim::Json> uploads;
};

// Two lookups returning the same pointer prove a shared instance, and two different pointers prove
// a new object per lookup. The gate has to be shared, or a claim taken through one lookup would
// not hold back a recovery started through another.
TEST_F(StartUpWiringTest, RegistryBuildsThePaymentCore) {
  auto& registry = Locator::instance();
  EXPECT_TRUE(registry.isBuilt<PaymentDeviceRecoveryGate>());
  EXPECT_EQ(registry.get<PaymentDeviceRecoveryGate>(), registry.get<PaymentDeviceRecoveryGate>());
  EXPECT_NE(registry.get<PaymentService>(), registry.get<PaymentService>());
  EXPECT_TRUE(registry.isBuilt<PosIntentLogger>());
  EXPECT_TRUE(registry.isBuilt<PosIntentFlushCoordinator>());
}

TEST_F(StartUpWiringTest, TerminalPaymentThroughTheRegistry) {
  auto& registry = Locator::instance();
  const auto gate = registry.get<PaymentDeviceRecoveryGate>();
  // This store object also goes into the finalization service below, so the wasRecentlyResolved
  // check at the end asks the same object that finalize worked on.
  PaymentDevicePendingStore store(registry.get<CacheService>());
  const auto record = PendingDevicePayment::forSale(QStringLiteral("s-700"), 250, QStringLiteral("pavo"),
                                                    PendingDevicePaymentMode::standalone, QDateTime::currentDateTime());
  ASSERT_EQ(awaitTask(store.createIfEmpty(record)).kind, PendingRecordCreateResult::Kind::created);

  // While the live flow holds its claim, recovery keeps off the terminal.
  auto lease = gate->claimDeviceOperation(record);
  bool recovered = false;
  // The body would set recovered if it ran. The gate must answer suppressed without calling it
  // while the lease is held.
  const auto held = awaitTask(gate->run(record, [&]() -> QCoro::Task<PaymentDeviceRecoveryOutcome> {
    recovered = true;
    co_return PaymentDeviceRecoveryOutcome::none();
  }));
  EXPECT_EQ(held.disposition, PaymentDeviceRecoveryGateDisposition::suppressed);
  EXPECT_FALSE(recovered);

  // The paid amount equals the 250 of the pending record, and the card number and authorization
  // code are distinctive enough to search for in the upload later.
  PaymentDeviceCommitData data;
  data.addedPayments.push_back({.paymentAmount = 250.0,
                                .onlinePayment = CommitSaleOnlinePayment{.cardNo = QStringLiteral("5456160000001234"),
                                                                         .authorizationCode = QStringLiteral("A1B2C3")}});
  const auto answer = PaymentDeviceResult::success(PaymentDeviceOperation::sale, record.saleId, record.saleId, {},
                                                   {.commitData = data});
  PaymentDeviceFinalizationService finalization(store);
  // The route calls are built from the same record and answer with just the payment service filled
  // in, so the commit travels over REST to the simulated ledger.
  const auto done = awaitTask(finalization.finalize(
      std::nullopt, L::deviceLaunchPending, QStringLiteral("sale"), answer, record.saleId, std::nullopt,
      recoveryRouteCalls(record, answer, {.payments = registry.get<PaymentService>()})));
  lease.release();
  EXPECT_EQ(done.kind, PaymentDeviceFinalizationResult::Kind::finalized);
  // An ASSERT, since the next check dereferences the ledger entry.
  ASSERT_NE(ledger->committed(record.saleId), nullptr);
  EXPECT_EQ(ledger->committed(record.saleId)->body.at("addedPayments").at(0).at("onlinePayment").at("cardNo"),
            "5456160000001234");  // the back-end gets the card data it needs
  EXPECT_TRUE(store.wasRecentlyResolved(record.saleId));

  // A decision reaches the back-end's diagnostics with the card data masked.
  PosIntentDecisionLogger::log(QStringLiteral("decision.deviceSaleException"),
                               {{QStringLiteral("payload"), data.toJson().dump()}}, record.saleId, record.saleId,
                               QStringLiteral("authorizationCode=A1B2C3 cardNo=5456160000001234"));
  // The upload happens in the background, so the test polls for up to 30 s. It must stop here when
  // nothing came, because front() on an empty vector is undefined.
  ASSERT_TRUE(testing::waitUntil([&] { return !uploads.empty(); }, 30s));
  // The upload's run ends (it still clears what the back-end took) before
  // the registry and the application go.
  awaitTask(registry.get<PosIntentLogger>()->flush());
  // Searching the dumped text of the whole body covers the JSON payload and the free text alike.
  // The masked card number keeps its last four digits, so 5456160000001234 must leave ***1234.
  const std::string uploaded = uploads.front().dump();
  EXPECT_EQ(uploaded.find("5456160000001234"), std::string::npos);
  EXPECT_EQ(uploaded.find("A1B2C3"), std::string::npos);
  EXPECT_NE(uploaded.find("***1234"), std::string::npos);
  EXPECT_EQ(uploads.front().at("events").at(0).at("action"), "decision.deviceSaleException");
}

}  // namespace
}  // namespace oklavo
