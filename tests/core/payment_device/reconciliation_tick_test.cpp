// The periodic reconciliation of a stored terminal payment, for every stored
// state × what the terminal answers × what the back-end's sale status says,
// against the simulated back-end. The money rules every case must keep:
//  - a terminal answer already stored is committed as it is (a broken commit
//    retried), or the back-end's matching final status adopted; never a
//    new look-up, never "failed" in its place;
//  - a final back-end status is adopted without a commit, unless it
//    contradicts the stored answer (then nothing is settled);
//  - a busy terminal, or a launch still owned by the live flow, settles
//    nothing; a launch nobody owns any more is settled like a result that
//    never came;
//  - a real record without a final answer is committed as failed; a record
//    the till wrote only from the back-end's word (synthetic) is failed only
//    when the terminal does not know the sale; a record of a terminal that
//    cannot be asked at all (KPay: the look-up is always unknown) is never
//    failed by the tick, it waits for the cashier's word;
//  - a finalised record is only cleared.

#include "core/payment_device/payment_device_recovery_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "core/service/cache_service.h"
#include "core/service/payment_service.h"
#include "testing/backend/sale_endpoints.h"
#include "tests/support/fake_payment_gateway.h"
#include "tests/support/manual_clock.h"
#include "tests/support/sale_ledger_session.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using L = PendingDevicePaymentLifecycle;
using Type = PaymentDeviceRecoveryOutcomeType;

enum class Stored {
  launchPending,
  launchAbandoned,
  resultUnknown,
  synthetic,
  awaitingCommitPaid,
  commitUnknownPaid,
  commitUnknownCancelled,
  finalized,
  kpayResultUnknown,
  kpaySynthetic,
  kpayLaunchAbandoned
};
enum class TerminalAnswer { paid, declined, busy, pendingNoAnswer, absent, unknown, lookupThrows };
enum class Backend { payment, completed, failed, cancelled };

const char* name(Stored s) {
  static const char* n[] = {"launchPending", "launchAbandoned", "resultUnknown", "synthetic", "awaitingCommitPaid",
                            "commitUnknownPaid", "commitUnknownCancelled", "finalized", "kpayResultUnknown",
                            "kpaySynthetic", "kpayLaunchAbandoned"};
  return n[int(s)];
}
const char* name(TerminalAnswer a) {
  static const char* n[] = {"paid", "declined", "busy", "pendingNoAnswer", "absent", "unknown", "lookupThrows"};
  return n[int(a)];
}
const char* name(Backend b) {
  static const char* n[] = {"payment", "completed", "failed", "cancelled"};
  return n[int(b)];
}
int backendCode(Backend b) {
  switch (b) {
    case Backend::payment:
      return 0;
    case Backend::failed:
      return 1;
    case Backend::completed:
      return 2;
    case Backend::cancelled:
      return 3;
  }
  return 0;
}

// What the tick must leave behind.
struct Expect {
  enum class Commit { none, paid, notPaid } commit = Commit::none;
  bool recordStays = false;
  bool terminalAsked = false;
};

std::optional<bool> storedPaid(Stored s) {
  switch (s) {
    case Stored::awaitingCommitPaid:
    case Stored::commitUnknownPaid:
      return true;
    case Stored::commitUnknownCancelled:
      return false;
    default:
      return std::nullopt;
  }
}

// The money rules of the header, case by case.
Expect expected(Stored s, TerminalAnswer a, Backend b) {
  using C = Expect::Commit;
  if (s == Stored::launchPending) return {C::none, true, false};
  if (s == Stored::finalized) return {C::none, false, false};
  const bool backendFinal = b != Backend::payment;
  if (const auto paid = storedPaid(s)) {
    const bool backendPaid = b == Backend::completed;
    // A stored cancel the back-end booked as failed agrees (commitUnknown).
    const bool agrees = !backendFinal || backendPaid == *paid;
    if (!agrees) return {C::none, true, false};
    if (backendFinal) return {C::none, false, false};
    return {*paid ? C::paid : C::notPaid, false, false};
  }
  if (backendFinal) return {C::none, false, false};
  switch (a) {
    case TerminalAnswer::paid:
      return {C::paid, false, true};
    case TerminalAnswer::declined:
      return {C::notPaid, false, true};
    case TerminalAnswer::busy:
      return {C::none, true, true};
    case TerminalAnswer::absent:
      return {C::notPaid, false, true};
    case TerminalAnswer::unknown:
      // KPay can never tell: not failed, the cashier is asked later.
      if (s == Stored::kpayResultUnknown || s == Stored::kpaySynthetic || s == Stored::kpayLaunchAbandoned) {
        return {C::none, true, true};
      }
      [[fallthrough]];
    case TerminalAnswer::pendingNoAnswer:
    case TerminalAnswer::lookupThrows:
      if (s == Stored::synthetic || s == Stored::kpaySynthetic) return {C::none, true, true};
      return {C::notPaid, false, true};
  }
  return {};
}

using Case = std::tuple<Stored, TerminalAnswer, Backend>;

class ReconciliationTickTable : public testing::SaleLedgerSessionTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    SaleLedgerSessionTest::SetUp();
    settings = Locator::instance().get<CacheService>();
  }

  PaymentDeviceResult paidResult() const {
    PaymentDeviceCommitData data;
    data.addedPayments.push_back({.id = 1, .statusId = 2, .paymentAmount = 40.0,
                                  .onlinePayment = CommitSaleOnlinePayment{.transactionNo = QStringLiteral("TX7")}});
    return PaymentDeviceResult::success(PaymentDeviceOperation::sale, saleId, saleId, QStringLiteral("Onaylandı"),
                                        {.commitData = data, .commitStatusCode = CommitSaleStatus::completed});
  }

  // The record of `s`, written the way the live flow and finalisation write it.
  PendingDevicePayment store(Stored s) {
    PaymentDevicePendingStore st(settings, &clock);
    const bool kpay = s == Stored::kpayResultUnknown || s == Stored::kpaySynthetic || s == Stored::kpayLaunchAbandoned;
    const QString gatewayId = kpay ? QStringLiteral("kpay") : QStringLiteral("pavo");
    if (s == Stored::synthetic || s == Stored::kpaySynthetic) {
      const auto created = awaitTask(st.createIfEmpty(PendingDevicePayment::synthetic(saleId, clock.now(), gatewayId)));
      EXPECT_EQ(created.kind, PendingRecordCreateResult::Kind::created);
      return *st.read().record;
    }
    const auto created = awaitTask(st.createIfEmpty(PendingDevicePayment::forSale(
        saleId, 40, gatewayId, PendingDevicePaymentMode::standalone, clock.now())));
    EXPECT_EQ(created.kind, PendingRecordCreateResult::Kind::created);
    const auto id = created.record->identity();
    const auto move = [&](L from, L to, std::optional<PaymentDeviceResult> result = {}) {
      EXPECT_EQ(awaitTask(st.transition(id, from, to, result)).kind, PendingRecordTransitionResult::Kind::transitioned);
    };
    const PaymentDeviceResult cancelled =
        PaymentDeviceResult::cancelled(QStringLiteral("Müşteri vazgeçti"), PaymentDeviceOperation::sale);
    switch (s) {
      case Stored::launchPending:
      case Stored::launchAbandoned:
      case Stored::kpayLaunchAbandoned:
        break;
      case Stored::resultUnknown:
      case Stored::kpayResultUnknown:
        move(L::deviceLaunchPending, L::deviceResultUnknown);
        break;
      case Stored::awaitingCommitPaid:
        move(L::deviceLaunchPending, L::deviceTerminalAwaitingCommit, paidResult());
        break;
      case Stored::commitUnknownPaid:
        move(L::deviceLaunchPending, L::deviceTerminalAwaitingCommit, paidResult());
        move(L::deviceTerminalAwaitingCommit, L::commitUnknown, paidResult());
        break;
      case Stored::commitUnknownCancelled:
        move(L::deviceLaunchPending, L::deviceTerminalAwaitingCommit, cancelled);
        move(L::deviceTerminalAwaitingCommit, L::commitUnknown, cancelled);
        break;
      case Stored::finalized:
        move(L::deviceLaunchPending, L::deviceTerminalAwaitingCommit, paidResult());
        move(L::deviceTerminalAwaitingCommit, L::commitUnknown, paidResult());
        move(L::commitUnknown, L::finalized, paidResult());
        break;
      case Stored::synthetic:
      case Stored::kpaySynthetic:
        break;
    }
    return *st.read().record;
  }

  PaymentDeviceRecoveryService service(Stored stored, TerminalAnswer answer, int* lookups) {
    PaymentDeviceRecoveryDeps deps;
    deps.launchAbandoned = [stored](const PendingDevicePayment&) {
      return stored == Stored::launchAbandoned || stored == Stored::kpayLaunchAbandoned;
    };
    deps.settings = settings;
    deps.clock = &clock;
    deps.routes.payments = Locator::instance().get<PaymentService>();
    deps.gatewayForId = [this](const QString& id) -> std::shared_ptr<const PaymentDeviceGateway> {
      if (id == QLatin1String("kpay")) return kpay;
      return id == QLatin1String("pavo") ? gateway : nullptr;
    };
    deps.lookup = [this, answer, lookups](std::shared_ptr<const PaymentDeviceGateway>, PaymentDeviceSaleLookupRequest,
                                          PaymentDeviceMode) -> QCoro::Task<PaymentDeviceRecoveryLookup> {
      ++*lookups;
      switch (answer) {
        case TerminalAnswer::paid:
          co_return PaymentDeviceRecoveryLookup::terminal(paidResult());
        case TerminalAnswer::declined:
          co_return PaymentDeviceRecoveryLookup::terminal(
              PaymentDeviceResult::failed(QStringLiteral("Yetersiz bakiye"), PaymentDeviceOperation::sale));
        case TerminalAnswer::busy:
          co_return PaymentDeviceRecoveryLookup::pending(true, QStringLiteral("90"));
        case TerminalAnswer::pendingNoAnswer:
          co_return PaymentDeviceRecoveryLookup::pending();
        case TerminalAnswer::absent:
          co_return PaymentDeviceRecoveryLookup::absent();
        case TerminalAnswer::unknown:
          co_return PaymentDeviceRecoveryLookup::unknown();
        case TerminalAnswer::lookupThrows:
          throw std::runtime_error("terminal app did not answer");
      }
      co_return PaymentDeviceRecoveryLookup::unknown();
    };
    return PaymentDeviceRecoveryService(std::move(deps));
  }

  const QString saleId = QStringLiteral("s-7001");
  testing::ManualClock clock;
  std::shared_ptr<CacheService> settings;
  std::shared_ptr<testing::FakePaymentGateway> gateway = std::make_shared<testing::FakePaymentGateway>();
  std::shared_ptr<testing::FakePaymentGateway> kpay = std::make_shared<testing::FakePaymentGateway>(
      QStringLiteral("kpay"), QStringLiteral("KPay"), testing::FakePaymentGateway::kpayLikeCapabilities());
};

TEST_P(ReconciliationTickTable, SettlesEveryPaymentOnceWithItsRealResult) {
  const auto [stored, answer, backend] = GetParam();
  const Expect want = expected(stored, answer, backend);
  const PendingDevicePayment record = store(stored);
  ledger->setStatus(saleId, backendCode(backend));

  int lookups = 0;
  PaymentDeviceRecoveryService tick = service(stored, answer, &lookups);
  const PaymentDeviceRecoveryOutcome outcome = awaitTask(tick.reconcileTick(record));

  const sim::SimSaleCommit* commit = ledger->committed(saleId);
  switch (want.commit) {
    case Expect::Commit::none:
      EXPECT_EQ(commit, nullptr) << "committed isSuccessPayment=" << (commit && commit->isSuccessPayment);
      break;
    case Expect::Commit::paid:
    case Expect::Commit::notPaid:
      ASSERT_NE(commit, nullptr);
      EXPECT_EQ(commit->attempts, 1);
      EXPECT_EQ(commit->isSuccessPayment, want.commit == Expect::Commit::paid);
      break;
  }
  const PendingRecordReadResult left = PaymentDevicePendingStore(settings, &clock).read();
  EXPECT_EQ(left.isValid(), want.recordStays) << "outcome reason: " << outcome.reason.value_or(QString()).toStdString();
  if (want.recordStays) {
    // Left as it was: nothing settled, so the next tick (or the cashier) can.
    EXPECT_EQ(left.record->lifecycle, record.lifecycle);
    EXPECT_TRUE(outcome.type == Type::unresolvedSale) << int(outcome.type);
  } else {
    EXPECT_EQ(outcome.type, Type::finalizedSale);
    if (want.commit != Expect::Commit::none) {
      EXPECT_EQ(outcome.isSuccessPayment, want.commit == Expect::Commit::paid);
    }
  }
  EXPECT_EQ(lookups > 0, want.terminalAsked);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(name(std::get<0>(info.param))) + "_" + name(std::get<1>(info.param)) + "_" +
         name(std::get<2>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    EveryCase, ReconciliationTickTable,
    ::testing::Combine(::testing::Values(Stored::launchPending, Stored::launchAbandoned, Stored::resultUnknown, Stored::synthetic,
                                         Stored::awaitingCommitPaid, Stored::commitUnknownPaid,
                                         Stored::commitUnknownCancelled, Stored::finalized,
                                         Stored::kpayResultUnknown, Stored::kpaySynthetic, Stored::kpayLaunchAbandoned),
                       ::testing::Values(TerminalAnswer::paid, TerminalAnswer::declined, TerminalAnswer::busy, TerminalAnswer::pendingNoAnswer,
                                         TerminalAnswer::absent, TerminalAnswer::unknown, TerminalAnswer::lookupThrows),
                       ::testing::Values(Backend::payment, Backend::completed, Backend::failed, Backend::cancelled)),
    caseName);

}  // namespace
}  // namespace oklavo
