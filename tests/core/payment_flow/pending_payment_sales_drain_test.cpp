// The start-up drain of sales the back-end still lists as waiting for a PAVO
// payment: which sales it drains and in which order, what stops it (another
// integration, no header, a failed list, an unfinished local payment), that
// it runs once, and when its loading dialog shows and closes.

#include "core/payment_flow/pending_payment_sales_drain.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/http/http_types.h"
#include "core/payment_flow/payment_device_recovery_coordinator.h"
#include "core/service/cache_service.h"
#include "core/service/payment_service.h"
#include "core/utils/completer.h"
#include "testing/backend/sale_endpoints.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sim_session.h"
#include "tests/core/payment_flow/recovery_fixture.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using L = PendingDevicePaymentLifecycle;

// Supplies the drain with hooks that read and count through the fixture's own fields, on top of
// the ledger, settings, clock and pavo gateway it uses from RecoveryFixture. A test steers a run
// by setting fields and judges it by the counters and by what the ledger has committed.
class PendingPaymentSalesDrainTest : public testing::RecoveryFixture {
 protected:
  void SetUp() override {
    RecoveryFixture::SetUp();
    coordinator = std::make_shared<PaymentDeviceRecoveryCoordinator>(coordinatorDeps());
  }

  // The hooks capture the fixture and read its fields when called, not when the drain is built. A
  // test can therefore change the till, the header or the list between two runs of the same drain.
  PendingPaymentSalesDrainDeps deps() {
    PendingPaymentSalesDrainDeps d;
    d.isPavoTill = [this] { return pavoTill; };
    d.authorization = [this] { return header; };
    d.listPendingPaymentSales = [this](QString authorization) -> QCoro::Task<ListPendingPaymentSalesResponse> {
      // Counted before the failure is thrown, so a refused list still shows up as one call.
      ++listCalls;
      lastHeader = authorization;
      if (listFails) {
        http::RequestOptions request;
        http::Response response;
        response.statusCode = 404;
        throw http::HttpFailure(http::FailureKind::BadResponse, request, response);
      }
      co_return ListPendingPaymentSalesResponse::fromJson(list);
    };
    d.settings = [this] { return settings; };
    d.coordinator = [this] { return coordinator; };
    d.showLoading = [this] {
      ++loadingShown;
      // An arbitrary but recognisable value: the drain has to hand the same 7 back to
      // dismissIfOwned.
      return 7;
    };
    d.dismissIfOwned = [this](int shown) { dismissed.push_back(shown); };
    d.timers = &clock;
    return d;
  }

  std::shared_ptr<PaymentDeviceRecoveryCoordinator> coordinator;
  // The defaults let a run get through to the list call; the list itself is empty until a test
  // fills it.
  bool pavoTill = true;
  std::optional<QString> header = QStringLiteral("Bearer u");
  bool listFails = false;
  nlohmann::json list = nlohmann::json::object();
  int listCalls = 0;
  QString lastHeader;
  int loadingShown = 0;
  std::vector<int> dismissed;
};

TEST_F(PendingPaymentSalesDrainTest, DrainsTheOpenPavoSalesInOrderOnce) {
  // 1: PAVO, 2: another provider, "": PAVO without an id, 4: PAVO.
  list = {{"result",
           {{{"id", "s-901"}, {"paymentProvider", 2}},
            {{"id", "s-902"}, {"paymentProvider", 1}},
            {{"paymentProvider", 2}},
            {{"id", "s-904"}, {"paymentProvider", 2}}}}};
  ledger->setStatus(QStringLiteral("s-901"), 0);
  ledger->setStatus(QStringLiteral("s-904"), 0);
  pavo->setLookup(PaymentDeviceRecoveryLookup::absent());
  PendingPaymentSalesDrain drain(deps());
  awaitTask(drain.drainOnceIfNeeded());
  EXPECT_EQ(lastHeader, QStringLiteral("Bearer u"));
  // The terminal does not know them and the back-end still waits: failed, each once.
  for (const char* id : {"s-901", "s-904"}) {
    const sim::SimSaleCommit* commit = ledger->committed(QString::fromLatin1(id));
    // ASSERT, not EXPECT, because the lines below dereference the commit.
    ASSERT_NE(commit, nullptr) << id;
    EXPECT_FALSE(commit->isSuccessPayment);
    EXPECT_EQ(commit->attempts, 1);
  }
  EXPECT_EQ(ledger->committed(QStringLiteral("s-902")), nullptr);
  // Exactly two calls means the terminal was not asked about s-902 or the entry without an id. The
  // size is asserted first because the next lines index into the calls.
  ASSERT_EQ(pavo->calls().size(), 2u);
  EXPECT_EQ(pavo->calls()[0].saleId, QStringLiteral("s-901"));
  EXPECT_EQ(pavo->calls()[1].saleId, QStringLiteral("s-904"));
  EXPECT_EQ(loadingShown, 0);  // done within a second

  // The same drain object again: the list count stays at 1, so the second run ends before it asks
  // the back-end.
  awaitTask(drain.drainOnceIfNeeded());
  EXPECT_EQ(listCalls, 1);
}

TEST_F(PendingPaymentSalesDrainTest, WhatStopsTheDrain) {
  // The listCalls field is the count expected after the first run, under the row's conditions. The
  // second run has every condition put right, so it shows whether the first one used up the
  // drain's single chance.
  struct Row {
    const char* what;
    bool pavoTill;
    bool hasHeader;
    bool listFails;
    int listCalls;
    bool runsAgainLater;  // the flag stays unset
  };
  const Row rows[] = {
      {"another integration", false, true, false, 0, true},
      {"no header", true, false, false, 0, false},
      {"list refused", true, true, true, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    listCalls = 0;
    pavoTill = row.pavoTill;
    header = row.hasHeader ? std::optional<QString>(QStringLiteral("Bearer u")) : std::nullopt;
    listFails = row.listFails;
    // A new drain for each row, since the run-once flag belongs to the object and would otherwise
    // carry over from the row before.
    PendingPaymentSalesDrain drain(deps());
    awaitTask(drain.drainOnceIfNeeded());
    EXPECT_EQ(listCalls, row.listCalls);
    pavoTill = true;
    header = QStringLiteral("Bearer u");
    listFails = false;
    awaitTask(drain.drainOnceIfNeeded());
    // Another integration goes from 0 to 1, because that check comes before the flag is set. No
    // header stays at 0 and a refused list stays at 1: both runs had already set the flag, so a
    // failed attempt is not repeated.
    EXPECT_EQ(listCalls, row.listCalls + (row.runsAgainLater ? 1 : 0));
  }
}

TEST_F(PendingPaymentSalesDrainTest, AnUnfinishedLocalPaymentStopsItAndResolvedSalesAreLeftOut) {
  list = {{"result", {{{"id", "s-911"}, {"paymentProvider", 2}}, {{"id", "s-912"}, {"paymentProvider", 2}}}}};
  PaymentDevicePendingStore store(settings, &clock);
  const auto created = awaitTask(store.createIfEmpty(PendingDevicePayment::forSale(
      QStringLiteral("s-910"), 10, QStringLiteral("pavo"), PendingDevicePaymentMode::standalone, clock.now())));
  // Moves the record on to an unknown result, so the drain finds a local payment whose outcome
  // still has to be looked up. The terminal's pending answer below then leaves it unsettled.
  awaitTask(store.transition(created.record->identity(), L::deviceLaunchPending, L::deviceResultUnknown));
  pavo->setLookup(PaymentDeviceRecoveryLookup::pending(true, QStringLiteral("90")));
  {
    PendingPaymentSalesDrain drain(deps());
    awaitTask(drain.drainOnceIfNeeded());
  }
  // The busy terminal kept the local record: nothing of the list was touched.
  EXPECT_TRUE(store.read().isValid());
  EXPECT_EQ(ledger->bookedCount(), 0);

  // Settled meanwhile; one listed sale was resolved a moment ago.
  awaitTask(store.clearUnresolved(created.record->identity(), L::deviceResultUnknown));
  // s-911 stays in the list with the PAVO provider, so only this remembered identity can keep it
  // from being drained.
  awaitTask(store.rememberResolved(PendingPaymentIdentity{std::nullopt, QStringLiteral("sale"), QStringLiteral("s-911")}));
  ledger->setStatus(QStringLiteral("s-912"), 0);
  pavo->setLookup(PaymentDeviceRecoveryLookup::terminal(
      PaymentDeviceResult::success(PaymentDeviceOperation::sale, QStringLiteral("s-912"), QStringLiteral("s-912"))));
  // A second drain object is needed, as the first has already had its one run.
  PendingPaymentSalesDrain drain(deps());
  awaitTask(drain.drainOnceIfNeeded());
  EXPECT_EQ(ledger->committed(QStringLiteral("s-911")), nullptr);
  ASSERT_NE(ledger->committed(QStringLiteral("s-912")), nullptr);
  // The terminal reports success this time, so the sale is committed as paid, unlike the absent
  // lookups in the first test, which commit a failure.
  EXPECT_TRUE(ledger->committed(QStringLiteral("s-912"))->isSuccessPayment);
}

// A terminal that answers only when the test says so.
class HeldGateway : public testing::FakePaymentGateway {
 public:
  QCoro::Task<PaymentDeviceRecoveryLookup> lookupRecoveryResult(PaymentDeviceSaleLookupRequest, bool,
                                                                bool) const override {
    // The local copy shares ownership of the completer, which keeps it alive while the lookup is
    // suspended on its task.
    auto held = answer;
    co_await held->task();
    co_return PaymentDeviceRecoveryLookup::absent();
  }
  std::shared_ptr<Completer<bool>> answer = std::make_shared<Completer<bool>>();
};

TEST_F(PendingPaymentSalesDrainTest, ALongDrainShowsItsLoadingDialogAndClosesOnlyItsOwn) {
  list = {{"result", {{{"id", "s-921"}, {"paymentProvider", 2}}}}};
  ledger->setStatus(QStringLiteral("s-921"), 0);
  auto held = std::make_shared<HeldGateway>();
  PaymentDeviceRecoveryCoordinatorDeps c = coordinatorDeps();
  // Every gateway id leads to the held terminal, so the drain's lookup cannot finish before the
  // test completes the answer.
  c.gatewayForId = [held](const QString&) -> std::shared_ptr<const PaymentDeviceGateway> { return held; };
  coordinator = std::make_shared<PaymentDeviceRecoveryCoordinator>(std::move(c));
  PendingPaymentSalesDrain drain(deps());
  // Kept as a running task rather than awaited here: the drain is suspended in the lookup, and
  // awaiting it now would never reach the clock steps below.
  auto running = drain.drainOnceIfNeeded();
  // The dialog is due at exactly 1000 ms: nothing at 999, shown one millisecond later.
  clock.advance(999);
  EXPECT_EQ(loadingShown, 0);
  clock.advance(1);
  EXPECT_EQ(loadingShown, 1);
  // Only the completion matters, as the gateway ignores the value and answers absent. The drain
  // can then commit the sale and close its dialog.
  held->answer->complete(true);
  awaitTask(std::move(running));
  // Closed with the counter it saw, so an alert opened since stays.
  EXPECT_EQ(dismissed, std::vector<int>{7});
  ASSERT_NE(ledger->committed(QStringLiteral("s-921")), nullptr);
}

}  // namespace
}  // namespace oklavo
