// The recovery coordinator and its reconciliation timer against the simulated
// back-end: what the timer leaves alone (a paused till, a launch the live flow
// owns, a signed-out till, a synthetic record inside its back-off), a record
// that changed under the caller, recovery by sale id around another sale's
// record, and the cashier's word on a terminal that cannot be asked.

#include "core/payment_flow/payment_device_recovery_coordinator.h"

#include <gtest/gtest.h>

#include <QDir>

#include "core/service/cache_service.h"
#include "core/utils/app_directories.h"
#include "core/service/payment_service.h"
#include "testing/backend/sale_endpoints.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sim_session.h"
#include "tests/core/payment_flow/recovery_fixture.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using L = PendingDevicePaymentLifecycle;
using Type = PaymentDeviceRecoveryOutcomeType;

// Runs the recovery coordinator and its timer against the simulated session the base fixture sets
// up, and records what they ask of the till. The callbacks a running till would answer with a
// dialog, an overlay or a basket refresh are replaced by members that count or store the call, so
// a test can assert that something was not shown as easily as that it was. The record slot lives
// in `settings`, and the gate, the stores and the timers share the fixture's manual clock.
class RecoveryCoordinatorTest : public testing::RecoveryFixture {
 protected:
  // The lambdas capture `this` and read the members when they are called, not when the coordinator
  // is built. A test may therefore change `ownGateway` or `cashierAnswer` after constructing the
  // coordinator and the next recovery sees the new value.
  PaymentDeviceRecoveryCoordinatorDeps deps() {
    PaymentDeviceRecoveryCoordinatorDeps d = coordinatorDeps();
    d.ownGatewayId = [this] { return ownGateway; };
    // The question is stored before the answer is returned, so a question that gets no answer
    // still counts. An empty optional stands for a cashier who could not be asked.
    d.askCashier = [this](QString message) -> QCoro::Task<std::optional<bool>> {
      questions.push_back(message);
      co_return cashierAnswer;
    };
    d.hidePaymentLoading = [this] { ++hiddenOverlays; };
    d.saleConfirmed = [this](const QString& saleId, bool paid) { confirmations.emplace_back(saleId, paid); };
    d.reloadBasket = [this]() -> QCoro::Task<void> {
      ++basketReloads;
      co_return;
    };
    d.basketPaymentFailed = [this](const QString& saleId, const QString& reason) { failures.emplace_back(saleId, reason); };
    d.unreadableRecordSetAside = [this] { ++setAsideNotices; };
    return d;
  }
  // The base fixture's `gatewayForId` lambda calls this virtual, so overriding it is enough to
  // make KPay known to the coordinator. An id other than these two yields null.
  std::shared_ptr<const PaymentDeviceGateway> gatewayFor(const QString& id) override {
    if (id == QLatin1String("pavo")) return pavo;
    if (id == QLatin1String("kpay")) return kpay;
    return nullptr;
  }

  // Puts a sale in the slot whose launch happened but whose result never arrived. The slot must be
  // free, because `createIfEmpty` is expected to report `created`; a test that stores a second
  // sale has to settle or clear the first one before.
  PendingDevicePayment storeUnknown(const QString& saleId, const QString& gatewayId = QStringLiteral("pavo")) {
    PaymentDevicePendingStore st(settings, &clock);
    const auto created = awaitTask(st.createIfEmpty(
        PendingDevicePayment::forSale(saleId, 125.5, gatewayId, PendingDevicePaymentMode::standalone, clock.now())));
    // EXPECT rather than ASSERT, since the ASSERT macros need a function that returns void and
    // this one returns the record.
    EXPECT_EQ(created.kind, PendingRecordCreateResult::Kind::created);
    EXPECT_EQ(awaitTask(st.transition(created.record->identity(), L::deviceLaunchPending, L::deviceResultUnknown)).kind,
              PendingRecordTransitionResult::Kind::transitioned);
    // Read again from the store, because `created.record` was taken before the transition and
    // still carries `deviceLaunchPending`. Recovery compares lifecycles, so a caller needs the
    // current one.
    return *st.read().record;
  }
  // Goes through a fresh store object, so the checks see what lies in `settings` and not the state
  // of a store the test used earlier.
  PendingRecordReadResult stored() const { return PaymentDevicePendingStore(settings, nullptr).read(); }
  // A record whose text broke (a lifecycle this till does not know), of a
  // sale the terminal charged and the back-end still waits for.
  void storeUnreadableOfAChargedSale(const QString& saleId) {
    // Written straight to the cache key, past the store, which would not produce such a lifecycle.
    // The text is still well-formed JSON with a sale id in it, which is what lets the sale be
    // asked about afterwards.
    ASSERT_TRUE(awaitTask(settings->cacheString(
        PaymentDevicePendingStore::kRecordKey,
        QStringLiteral(R"({"schemaVersion":2,"saleId":"%1","lifecycle":"sideways","amount":12})").arg(saleId))));
    // The terminal would confirm the sale, so a commit marked as paid shows that it really was
    // asked about before the slot was used again.
    pavo->setLookup(PaymentDeviceRecoveryLookup::terminal(
        PaymentDeviceResult::success(PaymentDeviceOperation::sale, saleId, saleId)));
    ledger->setStatus(saleId, 0);
  }
  // A timer on the manual clock whose ticks only record the sale they would reconcile.
  std::unique_ptr<PaymentDeviceReconciliationTimerCoordinator> recordingTimer(
      std::vector<QString>& dispatched, std::function<bool()> signedIn = [] { return true; }) {
    // `dispatched` is held by reference and has to outlive the timer, so the tests declare the
    // vector first. The manual clock is handed in twice, so that the time the timer reads and the
    // moments it fires move together on `clock.advance`.
    return std::make_unique<PaymentDeviceReconciliationTimerCoordinator>(
        [this] { return settings; }, std::move(signedIn),
        [&dispatched](PendingDevicePayment record) -> QCoro::Task<void> {
          dispatched.push_back(record.saleId);
          co_return;
        },
        &clock, &clock);
  }

  std::shared_ptr<testing::FakePaymentGateway> kpay = std::make_shared<testing::FakePaymentGateway>(
      QStringLiteral("kpay"), QStringLiteral("KPay"), testing::FakePaymentGateway::kpayLikeCapabilities());
  // The gateway this till would use itself, consulted for a sale that has no stored record naming
  // one.
  QString ownGateway = QStringLiteral("pavo");
  std::optional<bool> cashierAnswer;
  std::vector<QString> questions;
  int hiddenOverlays = 0;
  int basketReloads = 0;
  int setAsideNotices = 0;
  std::vector<std::pair<QString, bool>> confirmations;
  std::vector<std::pair<QString, QString>> failures;
};

TEST_F(RecoveryCoordinatorTest, TimerTicksOnlyWhatItMayAndFollowsPauseAndResume) {
  std::vector<QString> dispatched;
  bool signedIn = true;
  auto timerOwned = recordingTimer(dispatched, [&] { return signedIn; });
  auto& timer = *timerOwned;
  timer.start();
  // One interval of the timer is 10 s, so an advance of 10000 ms gives it exactly one chance to
  // dispatch.
  clock.advance(10000);
  EXPECT_TRUE(dispatched.empty());  // nothing stored

  // A launch the live flow still owns is never ticked.
  PaymentDevicePendingStore st(settings, &clock);
  const auto launch = awaitTask(st.createIfEmpty(PendingDevicePayment::forSale(
      QStringLiteral("s-1"), 10, QStringLiteral("pavo"), PendingDevicePaymentMode::standalone, clock.now())));
  clock.advance(10000);
  EXPECT_TRUE(dispatched.empty());
  // The same record becomes eligible through its lifecycle alone: nothing else changes between the
  // tick that skipped it and the next one, which dispatches it.
  awaitTask(st.transition(launch.record->identity(), L::deviceLaunchPending, L::deviceResultUnknown));
  clock.advance(10000);
  EXPECT_EQ(dispatched, std::vector<QString>{QStringLiteral("s-1")});

  // Signed out: no tick reaches anything.
  signedIn = false;
  // The sign-in callback reads the local flag by reference, so the change takes effect on a
  // running timer without a restart.
  clock.advance(10000);
  EXPECT_EQ(dispatched.size(), 1u);
  signedIn = true;

  // Paused: no tick; resumed: one at once, then every 10 s again.
  timer.pause();
  EXPECT_FALSE(timer.running());
  // Six intervals go by while paused. They are not made up for: the resume below adds one
  // dispatch, from 1 to 2, not six.
  clock.advance(60000);
  EXPECT_EQ(dispatched.size(), 1u);
  // The clock is not moved before the next check, so the dispatch it finds must come from `resume`
  // itself.
  timer.resume();
  EXPECT_EQ(dispatched.size(), 2u);
  EXPECT_TRUE(timer.running());
  clock.advance(10000);
  EXPECT_EQ(dispatched.size(), 3u);
  timer.dispose();
  clock.advance(30000);
  EXPECT_EQ(dispatched.size(), 3u);
}

TEST_F(RecoveryCoordinatorTest, TheTimerSettlesALaunchNoLiveFlowOwnsAnyMore) {
  std::vector<QString> dispatched;
  auto timerOwned = recordingTimer(dispatched);
  auto& timer = *timerOwned;
  // Without this hook a pending launch is left alone whatever its age. With it the timer asks the
  // gate, which runs on the same manual clock and knows the claims.
  timer.launchAbandoned = [this](const PendingDevicePayment& record) { return gate->launchAbandoned(record); };
  // Left behind by an earlier run of the till: nobody claims it.
  PaymentDevicePendingStore st(settings, &clock);
  const auto launch = awaitTask(st.createIfEmpty(PendingDevicePayment::forSale(
      QStringLiteral("s-2"), 10, QStringLiteral("pavo"), PendingDevicePaymentMode::standalone, clock.now())));
  timer.start();
  // The record and the timer both start at time zero, so 23 ticks pass with the launch at most 230
  // s old. The tick at 240 s is the first that finds it abandoned.
  clock.advance(230000);
  EXPECT_TRUE(dispatched.empty()) << "a launch that may still be live is left alone";
  clock.advance(10000);
  EXPECT_EQ(dispatched, std::vector<QString>{QStringLiteral("s-2")});
  // A live payment's claim keeps it the flow's.
  auto lease = gate->claimDeviceOperation(*launch.record);
  clock.advance(60000);
  EXPECT_EQ(dispatched.size(), 1u);
  lease.release();
  clock.advance(10000);
  EXPECT_EQ(dispatched.size(), 2u);
  timer.dispose();
}

// The timer tests stop at the dispatch; here the coordinator's own tick is called directly. It
// applies the same age rule through the gate, so a tick that arrives too early does no harm: at
// age zero the record stays and nothing is committed, at 240 s the declined result is committed
// and the slot is freed.
TEST_F(RecoveryCoordinatorTest, ATickSettlesAnAbandonedLaunchThroughTheGate) {
  PaymentDevicePendingStore st(settings, &clock);
  const auto launch = awaitTask(st.createIfEmpty(PendingDevicePayment::forSale(
      QStringLiteral("s-3"), 10, QStringLiteral("pavo"), PendingDevicePaymentMode::standalone, clock.now())));
  ledger->setStatus(QStringLiteral("s-3"), 0);
  // The lookup is set before the early tick as well, so the lack of a commit there comes from the
  // age check and not from a terminal without an answer.
  pavo->setLookup(PaymentDeviceRecoveryLookup::terminal(
      PaymentDeviceResult::failed(QStringLiteral("Yetersiz bakiye"), PaymentDeviceOperation::sale)));
  PaymentDeviceRecoveryCoordinator coordinator(deps());
  // Young: the tick leaves it.
  awaitTask(coordinator.reconcileTick(*launch.record));
  EXPECT_TRUE(stored().isValid());
  EXPECT_EQ(ledger->committed(QStringLiteral("s-3")), nullptr);
  clock.advance(240000);
  awaitTask(coordinator.reconcileTick(*launch.record));
  // ASSERT, because the next line dereferences the commit, which is null for a sale that was never
  // committed.
  ASSERT_NE(ledger->committed(QStringLiteral("s-3")), nullptr);
  EXPECT_FALSE(ledger->committed(QStringLiteral("s-3"))->isSuccessPayment);
  EXPECT_FALSE(stored().isValid());
}

TEST_F(RecoveryCoordinatorTest, SyntheticRecordsAreTickedAtMostEveryTwoMinutesEach) {
  std::vector<QString> dispatched;
  auto timerOwned = recordingTimer(dispatched);
  auto& timer = *timerOwned;
  PaymentDevicePendingStore st(settings, &clock);
  awaitTask(st.createIfEmpty(PendingDevicePayment::synthetic(QStringLiteral("s-5"), clock.now())));
  timer.start();
  // The first dispatch comes with the tick at 10 s, so the back-off of 120 s ends at 130 s. The
  // twelve ticks up to 120 s therefore give one dispatch, and the thirteenth gives the second.
  for (int i = 0; i < 12; ++i) clock.advance(10000);  // 120 s
  EXPECT_EQ(dispatched.size(), 1u);
  clock.advance(10000);
  EXPECT_EQ(dispatched.size(), 2u);
  // Another synthetic record starts its own back-off at once.
  awaitTask(st.clearUnresolved(st.read().record->identity(), L::deviceResultUnknown));
  awaitTask(st.createIfEmpty(PendingDevicePayment::synthetic(QStringLiteral("s-6"), clock.now())));
  // This is the tick at 140 s, while the back-off of `s-5` would run until 250 s. The dispatch
  // shows that the wait belongs to the record and not to the timer.
  clock.advance(10000);
  ASSERT_EQ(dispatched.size(), 3u);
  EXPECT_EQ(dispatched.back(), QStringLiteral("s-6"));
}

TEST_F(RecoveryCoordinatorTest, ARecordThatChangedUnderTheCallerIsNotRecovered) {
  const PendingDevicePayment record = storeUnknown(QStringLiteral("s-10"));
  PaymentDeviceRecoveryCoordinator coordinator(deps());
  // A copy that differs from the stored record in its lifecycle only, as a caller would hold if
  // another flow had moved the record on in the meantime.
  PendingDevicePayment older = record;
  older.lifecycle = L::deviceLaunchPending;
  // The terminal is ready to confirm the sale, so a recovery that went ahead with the old copy
  // would show up as a gateway call and a commit.
  pavo->setLookup(PaymentDeviceRecoveryLookup::terminal(
      PaymentDeviceResult::success(PaymentDeviceOperation::sale, record.saleId, record.saleId)));
  const auto outcome = awaitTask(coordinator.runGatedRecovery(older, {}));
  EXPECT_EQ(outcome.type, Type::none);
  EXPECT_TRUE(pavo->calls().empty());
  EXPECT_EQ(ledger->committed(record.saleId), nullptr);
  EXPECT_TRUE(stored().isValid());
}

TEST_F(RecoveryCoordinatorTest, RecoverBySaleIdSettlesAnotherSalesRecordFirstThenItsOwn) {
  // The stored record of an earlier sale: the terminal declined it.
  storeUnknown(QStringLiteral("s-20"));
  // One answer serves both lookups: the stored sale `s-20` and then the asked sale `s-21` are
  // declined in the same call to `recoverBySaleId`.
  pavo->setLookup(PaymentDeviceRecoveryLookup::terminal(
      PaymentDeviceResult::failed(QStringLiteral("Red"), PaymentDeviceOperation::sale)));
  ledger->setStatus(QStringLiteral("s-21"), 0);
  PaymentDeviceRecoveryCoordinator coordinator(deps());
  // The slot is taken by `s-20`, so that sale has to be settled before `s-21` can have a record of
  // its own. The outcome returned is the one for the sale that was asked for.
  const auto outcome = awaitTask(coordinator.recoverBySaleId(QStringLiteral("s-21")));
  ASSERT_NE(ledger->committed(QStringLiteral("s-20")), nullptr);
  EXPECT_FALSE(ledger->committed(QStringLiteral("s-20"))->isSuccessPayment);
  // The asked sale: the terminal (asked by its order number) declined it too.
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->type, Type::finalizedSale);
  ASSERT_NE(ledger->committed(QStringLiteral("s-21")), nullptr);
  EXPECT_EQ(ledger->committed(QStringLiteral("s-21"))->attempts, 1);
  // Neither the earlier record nor the one made for the asked sale may stay behind, or it would
  // block the next payment.
  EXPECT_FALSE(stored().isValid());
  // A sale settled a moment ago is not tried again.
  EXPECT_FALSE(awaitTask(coordinator.recoverBySaleId(QStringLiteral("s-21"))));
  EXPECT_EQ(ledger->committed(QStringLiteral("s-21"))->attempts, 1);
}

TEST_F(RecoveryCoordinatorTest, RecoverBySaleIdOfTheStoredSaleWritesNoSecondRecord) {
  const PendingDevicePayment record = storeUnknown(QStringLiteral("s-30"));
  // A result that is still pending settles nothing, so the call returns no outcome and the record
  // has to survive it.
  pavo->setLookup(PaymentDeviceRecoveryLookup::pending(true, QStringLiteral("90")));
  PaymentDeviceRecoveryCoordinator coordinator(deps());
  EXPECT_FALSE(awaitTask(coordinator.recoverBySaleId(QStringLiteral("s-30"))));
  ASSERT_TRUE(stored().isValid());
  EXPECT_EQ(stored().record->saleId, record.saleId);
  // A synthetic record made for the same sale id would be flagged here. The flag being false shows
  // that the original record, with the gateway it was launched on, was kept.
  EXPECT_FALSE(stored().record->isSynthetic);
  EXPECT_EQ(ledger->committed(record.saleId), nullptr);
}

TEST_F(RecoveryCoordinatorTest, SyntheticRecordOfAKPayTillAsksTheCashierOnItsOwnGateway) {
  // The sale has no stored record, so the gateway has to come from the till. PAVO remains
  // reachable through `gatewayFor`, and the last check of this test shows that it was not asked.
  ownGateway = QStringLiteral("kpay");
  kpay->setLookup(PaymentDeviceRecoveryLookup::unknown());
  ledger->setStatus(QStringLiteral("s-40"), 0);
  cashierAnswer = true;
  PaymentDeviceRecoveryCoordinator coordinator(deps());
  const auto outcome = awaitTask(coordinator.recoverBySaleId(QStringLiteral("s-40")));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->type, Type::finalizedSale);
  ASSERT_EQ(questions.size(), 1u);
  // The text asks whether the payment of a given amount was completed on the device. The fixed
  // wording is matched, so the test does not depend on how the amount is formatted.
  EXPECT_TRUE(questions[0].contains(QStringLiteral("tutarındaki ödeme cihazda tamamlandı mı?")));
  const sim::SimSaleCommit* commit = ledger->committed(QStringLiteral("s-40"));
  ASSERT_NE(commit, nullptr);
  EXPECT_TRUE(commit->isSuccessPayment);
  // A result taken from the cashier's word is marked as resolved by hand in the commit, which
  // keeps it apart from one the terminal confirmed.
  EXPECT_TRUE(commit->resolvedManually);
  EXPECT_TRUE(pavo->calls().empty());
}

TEST_F(RecoveryCoordinatorTest, TheCashierIsNeverAskedAboutAPavoSaleNorWithoutAnAnswer) {
  storeUnknown(QStringLiteral("s-50"));
  pavo->setLookup(PaymentDeviceRecoveryLookup::unknown());
  ledger->setStatus(QStringLiteral("s-50"), 0);
  // An answer is ready although no question is expected. If PAVO sales were ever put to the
  // cashier, the sale would be committed as paid and the checks below would fail.
  cashierAnswer = true;
  PaymentDeviceRecoveryCoordinator coordinator(deps());
  awaitTask(coordinator.recoverAndRefreshFinalizedSale());
  EXPECT_TRUE(questions.empty());
  EXPECT_TRUE(stored().isValid());
  EXPECT_EQ(ledger->committed(QStringLiteral("s-50")), nullptr);

  // A KPay record with no screen to ask on stays open.
  awaitTask(PaymentDevicePendingStore(settings, &clock).clearUnresolved(stored().record->identity(), L::deviceResultUnknown));
  storeUnknown(QStringLiteral("s-51"), QStringLiteral("kpay"));
  kpay->setLookup(PaymentDeviceRecoveryLookup::unknown());
  ledger->setStatus(QStringLiteral("s-51"), 0);
  // Reset after the coordinator was built, which works because the callback reads the member on
  // each call. The question is still put once, and without an answer the record stays and nothing
  // is committed.
  cashierAnswer.reset();
  awaitTask(coordinator.recoverAndRefreshFinalizedSale());
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_TRUE(stored().isValid());
  EXPECT_EQ(ledger->committed(QStringLiteral("s-51")), nullptr);
}

// A card collection on a terminal that takes none (KPay) never opened it:
// the start-up recovery and the reconciliation tick close it on the
// back-end as not paid and free the slot, without asking the terminal or
// the cashier. On PAVO the same record is looked up on the terminal.
TEST_F(RecoveryCoordinatorTest, ACollectionTheTerminalCannotTakeIsClosedAsNotPaid) {
  // Collects the id and the paid flag of each collection commit. Collections go through their own
  // route and not through the sale ledger that the other tests check.
  std::vector<std::pair<QString, bool>> commits;
  PaymentDeviceRecoveryCoordinatorDeps d = deps();
  // Replaces the fixture's routes, which have no collection commit. The payment service is still
  // filled in, so the sale route stays as the fixture has it.
  d.routes = [&commits] {
    RecoveryRouteServices r;
    r.payments = Locator::instance().get<PaymentService>();
    r.commitCollectionOverRest = [&commits](CommitInvoiceCollectionRequest request) -> QCoro::Task<void> {
      commits.emplace_back(request.collectionId, request.isSuccessPayment);
      co_return;
    };
    return r;
  };
  PaymentDeviceRecoveryCoordinator coordinator(std::move(d));
  // With `launched` false the record stays in `deviceLaunchPending`, the state a run that ended in
  // the middle of a launch leaves behind.
  const auto storeCollection = [&](const QString& id, const QString& gatewayId, bool launched) {
    PaymentDevicePendingStore st(settings, &clock);
    const auto created = awaitTask(st.createIfEmpty(PendingDevicePayment::forCollection(
        id, QStringLiteral("p-1-1700000000000"), 150, gatewayId, PendingDevicePaymentMode::standalone, clock.now())));
    ASSERT_EQ(created.kind, PendingRecordCreateResult::Kind::created);
    if (launched) awaitTask(st.transition(created.record->identity(), L::deviceLaunchPending, L::deviceResultUnknown));
  };
  struct Case {
    const char* name;
    bool launched;
    bool byTick;
  };
  // The clock stands still throughout, so the third case recovers a launch of age zero. The
  // start-up road closes it at once, while the tick leaves a sale launch that young alone.
  const Case cases[] = {{"start-up, result unknown", true, false},
                        {"tick, result unknown", true, true},
                        {"start-up, launch left by an earlier run", false, false}};
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    commits.clear();
    // The cases share one coordinator, so an id of its own for each (`c-1`, `c-2`, `c-3`) ties a
    // commit to the case that caused it.
    const QString id = QStringLiteral("c-%1").arg(++serial);
    storeCollection(id, QStringLiteral("kpay"), c.launched);
    // The tick gets the record as it is stored now, after the transition; a copy from before it
    // would no longer match the slot.
    if (c.byTick) {
      awaitTask(coordinator.reconcileTick(*stored().record));
    } else {
      awaitTask(coordinator.recoverAndRefreshFinalizedSale());
    }
    EXPECT_FALSE(stored().isValid()) << "the record was left";
    // Comparing the whole list also catches a second commit for the same collection, not only a
    // wrong flag.
    EXPECT_EQ(commits, (std::vector<std::pair<QString, bool>>{{id, false}}));
    EXPECT_TRUE(kpay->calls().empty());
    EXPECT_TRUE(questions.empty());
  }

  // PAVO takes collections: the terminal is asked, nothing is assumed.
  commits.clear();
  storeCollection(QStringLiteral("c-pavo"), QStringLiteral("pavo"), true);
  // The lookup brings no result, so the record has to stay open. The call list shows that the
  // terminal was asked, unlike KPay above.
  pavo->setLookup(PaymentDeviceRecoveryLookup::unknown());
  awaitTask(coordinator.recoverAndRefreshFinalizedSale());
  EXPECT_TRUE(stored().isValid());
  EXPECT_TRUE(commits.empty());
  EXPECT_FALSE(pavo->calls().empty());
}

TEST_F(RecoveryCoordinatorTest, AFinalisedSaleClosesThePaymentScreenUnlessSilent) {
  storeUnknown(QStringLiteral("s-60"));
  pavo->setLookup(PaymentDeviceRecoveryLookup::terminal(
      PaymentDeviceResult::success(PaymentDeviceOperation::sale, QStringLiteral("s-60"), QStringLiteral("s-60"))));
  PaymentDeviceRecoveryCoordinator coordinator(deps());
  // The silent road still settles the sale and reloads the basket, but leaves the overlay and the
  // confirmation alone.
  EXPECT_TRUE(awaitTask(coordinator.recoverStaleRecordSilentlyBeforeStartSale()));
  EXPECT_EQ(basketReloads, 1);
  EXPECT_EQ(hiddenOverlays, 0);
  EXPECT_TRUE(confirmations.empty());

  // Can be stored because the first recovery freed the slot. The counters are not reset, so two
  // reloads against one hidden overlay show which steps the silent road left out.
  storeUnknown(QStringLiteral("s-61"));
  pavo->setLookup(PaymentDeviceRecoveryLookup::terminal(
      PaymentDeviceResult::success(PaymentDeviceOperation::sale, QStringLiteral("s-61"), QStringLiteral("s-61"))));
  awaitTask(coordinator.recoverAndRefreshFinalizedSale());
  EXPECT_EQ(basketReloads, 2);
  EXPECT_EQ(hiddenOverlays, 1);
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_EQ(confirmations[0], std::make_pair(QStringLiteral("s-61"), true));
}

TEST_F(RecoveryCoordinatorTest, ALivePaymentKeepsItsLeaseAgainstAStartSaleCheck) {
  const PendingDevicePayment record = storeUnknown(QStringLiteral("s-70"));
  // Stands for a payment in progress on this record. The lease is never released in this test, so
  // its end further down is the gate's doing.
  auto lease = gate->claimDeviceOperation(record);
  pavo->setLookup(PaymentDeviceRecoveryLookup::terminal(
      PaymentDeviceResult::failed(QStringLiteral("Red"), PaymentDeviceOperation::sale)));
  PaymentDeviceRecoveryCoordinator coordinator(deps());
  // False tells the caller that the record could not be cleared out of the way. The terminal is
  // not asked either, as it may be busy with that payment.
  EXPECT_FALSE(awaitTask(coordinator.recoverStaleRecordSilentlyBeforeStartSale()));
  EXPECT_TRUE(gate->isClaimed(record.identity()));
  EXPECT_TRUE(pavo->calls().empty());
  EXPECT_EQ(ledger->committed(record.saleId), nullptr);
  // Once the claim outlived the terminal's own time-out it is stale.
  clock.advance(240000);
  // At 240 s the same call takes over: the old claim is dropped, the terminal is asked and its
  // refusal is committed. This is the same age at which an unclaimed launch counts as abandoned.
  EXPECT_TRUE(awaitTask(coordinator.recoverStaleRecordSilentlyBeforeStartSale()));
  EXPECT_FALSE(gate->isClaimed(record.identity()));
  ASSERT_NE(ledger->committed(record.saleId), nullptr);
  EXPECT_FALSE(ledger->committed(record.saleId)->isSuccessPayment);
}

TEST_F(RecoveryCoordinatorTest, FailingTheSentSaleAfterAForeignSaleCancelKeepsTheBasket) {
  storeUnknown(QStringLiteral("s-80"));
  PaymentDeviceRecoveryCoordinator coordinator(deps());
  // No lookup is set up, because the sale is failed on the caller's word and not on an answer from
  // the terminal.
  EXPECT_TRUE(awaitTask(coordinator.failOriginalSaleAfterForeignSaleCancel(QStringLiteral("s-80"))));
  ASSERT_NE(ledger->committed(QStringLiteral("s-80")), nullptr);
  EXPECT_FALSE(ledger->committed(QStringLiteral("s-80"))->isSuccessPayment);
  // Its record already gone: still true, and the screen is put right.
  EXPECT_TRUE(awaitTask(coordinator.failOriginalSaleAfterForeignSaleCancel(QStringLiteral("s-80"))));
  // Both calls hide the overlay and report the failure, so these counts reach two, while the
  // back-end attempts stay at one: the repeat does not commit again.
  EXPECT_EQ(hiddenOverlays, 2);
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[1].second, PaymentDeviceRecoveryCoordinator::kForeignSaleFailureReason);
  EXPECT_EQ(confirmations.back(), std::make_pair(QStringLiteral("s-80"), false));
  EXPECT_EQ(ledger->committed(QStringLiteral("s-80"))->attempts, 1);
}

TEST_F(RecoveryCoordinatorTest, AnUnreadableRecordIsSetAsideAndItsSaleAskedAboutFirst) {
  // An ASSERT inside a helper leaves only the helper. The wrapper stops the test too, so it does
  // not go on with a slot that was never filled.
  ASSERT_NO_FATAL_FAILURE(storeUnreadableOfAChargedSale(QStringLiteral("s-90")));
  PaymentDeviceRecoveryCoordinator coordinator(deps());
  awaitTask(coordinator.recoverStaleRecordSilentlyBeforeStartSale());
  EXPECT_EQ(setAsideNotices, 1);
  // Kept where support finds it.
  const QStringList aside = QDir(AppDirectories::applicationSupport())
                                .entryList({PaymentDevicePendingStore::kRecordKey + QStringLiteral(".unreadable-*")});
  // The pattern matches on the record key, so the count relies on the support directory holding no
  // copies from before this test.
  EXPECT_EQ(aside.size(), 1);
  // Its sale was settled with the terminal's answer before anything else.
  const sim::SimSaleCommit* commit = ledger->committed(QStringLiteral("s-90"));
  ASSERT_NE(commit, nullptr);
  EXPECT_TRUE(commit->isSuccessPayment);
  EXPECT_EQ(stored().kind, PendingRecordReadResult::Kind::absent);

  // Text without a sale id: set aside, nothing to ask about.
  ASSERT_TRUE(awaitTask(settings->cacheString(PaymentDevicePendingStore::kRecordKey, QStringLiteral("{broken"))));
  awaitTask(coordinator.recoverStaleRecordSilentlyBeforeStartSale());
  EXPECT_EQ(setAsideNotices, 2);
  EXPECT_EQ(stored().kind, PendingRecordReadResult::Kind::absent);
  // At the same clock time: a copy of its own, the first one kept.
  EXPECT_EQ(QDir(AppDirectories::applicationSupport())
                .entryList({PaymentDevicePendingStore::kRecordKey + QStringLiteral(".unreadable-*")})
                .size(),
            2);
  // Two unreadable texts but one booking: the second had no sale id, so it must not lead to a
  // commit of any kind.
  EXPECT_EQ(ledger->bookedCount(), 1);
}

// The roads that write their record straight away (a sale pushed over the
// sales hub, a suspended sale, a card collection) meet an unreadable record:
// its sale is asked about first, as before a cashier's payment, and only then
// does the new record take the slot.
TEST_F(RecoveryCoordinatorTest, EveryRoadHasAnUnreadableRecordsSaleAskedAboutBeforeItsOwn) {
  ASSERT_NO_FATAL_FAILURE(storeUnreadableOfAChargedSale(QStringLiteral("s-95")));
  PaymentDeviceRecoveryCoordinator coordinator(deps());
  // The settler is static and outlives the test, while it captures a local coordinator by
  // reference. It has to be removed again before the coordinator goes out of scope.
  PaymentDevicePendingStore::setUnreadableRecordSettler([&coordinator]() -> QCoro::Task<bool> {
    co_await coordinator.setAsideUnreadableRecord();
    co_return true;
  });
  PaymentDevicePendingStore st(settings, &clock);
  // The test never calls the recovery itself. `createIfEmpty` meets the unreadable text, runs the
  // settler, and then writes `s-96` into the freed slot.
  const auto created = awaitTask(st.createIfEmpty(PendingDevicePayment::forSale(
      QStringLiteral("s-96"), 20, QStringLiteral("pavo"), PendingDevicePaymentMode::connected, clock.now())));
  // Removed before the first ASSERT that follows, since a failing ASSERT returns from the test at
  // once and would leave the settler pointing at a destroyed coordinator.
  PaymentDevicePendingStore::setUnreadableRecordSettler({});
  EXPECT_EQ(setAsideNotices, 1);
  const sim::SimSaleCommit* commit = ledger->committed(QStringLiteral("s-95"));
  ASSERT_NE(commit, nullptr) << "the unreadable record's sale was not asked about";
  EXPECT_TRUE(commit->isSuccessPayment);
  ASSERT_EQ(created.kind, PendingRecordCreateResult::Kind::created);
  EXPECT_EQ(stored().record->saleId, QStringLiteral("s-96"));
}

}  // namespace
}  // namespace oklavo
