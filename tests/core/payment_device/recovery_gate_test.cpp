// The recovery gate's answers: join, claims, the two windows, the caller's
// wait and the lease, on a manual clock.

#include "core/payment_device/payment_device_recovery_gate.h"

#include <gtest/gtest.h>

#include "core/utils/completer.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using L = PendingDevicePaymentLifecycle;
using Type = PaymentDeviceRecoveryOutcomeType;
using D = PaymentDeviceRecoveryGateDisposition;

// Puts the gate on a manual clock, so windows, waits and leases pass when a test advances it, not
// with real time. Tests seed the gate with one recovery outcome and then read from the next
// disposition whether a second recovery ran, joined or was held back.
class RecoveryGateTest : public ::testing::Test {
 protected:
  // Each call builds a fresh record, yet the tests treat them as one sale: the identity must not
  // change with the creation time or the lifecycle, or claims and windows set through one record
  // would miss the next.
  PendingDevicePayment record(L lifecycle = L::deviceResultUnknown) {
    auto r = PendingDevicePayment::forSale(QStringLiteral("42"), 10, QStringLiteral("pavo"),
                                           PendingDevicePaymentMode::standalone, clock.now());
    r.lifecycle = lifecycle;
    // The lifecycle is set directly here, without a store transition, so a terminal one needs its
    // result filled in by hand.
    if (isTerminalLifecycle(lifecycle)) {
      r.result = PaymentDeviceResult::success(PaymentDeviceOperation::sale, QStringLiteral("42"), QStringLiteral("42"));
    }
    return r;
  }
  // The lookup flag matters for an unresolved sale: with it the gate starts its cooldown, without
  // it the next recovery runs at once.
  static PaymentDeviceRecoveryOutcome outcome(Type type, bool deviceLookup = false) {
    PaymentDeviceRecoveryOutcome o;
    o.type = type;
    o.deviceLookupAttempted = deviceLookup;
    return o;
  }
  // A recovery that answers `o` at once and counts its runs.
  PaymentDeviceRecoveryGate::Recovery answering(PaymentDeviceRecoveryOutcome o) {
    // The outcome is captured by value because the recovery may start after answering() has
    // returned.
    return [this, o]() -> QCoro::Task<PaymentDeviceRecoveryOutcome> {
      ++runs;
      co_return o;
    };
  }
  // Blocks until the gate answers, so it suits recoveries that finish at once. Tests with
  // overlapping callers call gate->run themselves and keep the task.
  PaymentDeviceRecoveryGateResult run(const PendingDevicePayment& r, PaymentDeviceRecoveryOutcome o, bool bypass = false) {
    return awaitTask(gate->run(r, answering(o), bypass));
  }

  // Must stay declared before the gate: members are built in order and destroyed in reverse, and
  // the gate is given this clock's address.
  testing::ManualClock clock;
  std::shared_ptr<PaymentDeviceRecoveryGate> gate =
      PaymentDeviceRecoveryGate::testing({.clock = &clock, .timers = &clock});
  // Counts recoveries made by answering() alone; a test's own slow or failing lambda does not
  // raise it.
  int runs = 0;
};

TEST_F(RecoveryGateTest, SecondCallerJoinsTheRunningRecovery) {
  Completer<PaymentDeviceRecoveryOutcome> finish;
  int started = 0;
  auto slow = [&]() -> QCoro::Task<PaymentDeviceRecoveryOutcome> {
    ++started;
    co_return co_await finish.task();
  };
  // Not awaited yet: the recovery hangs on finish, which is completed further down, so waiting
  // here would never end.
  auto first = gate->run(record(), slow);
  // Offers a different outcome from the one finish will deliver, so equal outcomes below prove
  // that the joiner received the first caller's answer.
  auto second = gate->run(record(), answering(outcome(Type::finalizedSale)));
  EXPECT_TRUE(gate->isInFlight(record().identity()));
  finish.complete(outcome(Type::unresolvedSale));
  const auto a = awaitTask(std::move(first));
  const auto b = awaitTask(std::move(second));
  EXPECT_EQ(a.disposition, D::executed);
  EXPECT_EQ(b.disposition, D::joined);
  EXPECT_EQ(a.outcome, b.outcome);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(gate->isInFlight(record().identity()));
}

// A bypass lifts the time windows but not a claim: while the lease is held the gate answers
// unresolved itself, with the record's own lifecycle, and starts no recovery.
TEST_F(RecoveryGateTest, ClaimSuppressesEvenWithBypass) {
  auto lease = gate->claimDeviceOperation(record());
  for (bool bypass : {false, true}) {
    const auto r = run(record(), outcome(Type::finalizedSale), bypass);
    EXPECT_EQ(r.disposition, D::suppressed);
    EXPECT_EQ(r.outcome.type, Type::unresolvedSale);
    EXPECT_EQ(r.outcome.reason, PaymentDeviceRecoveryGate::kActiveOperationReason);
    EXPECT_EQ(r.outcome.lifecycle, L::deviceResultUnknown);
  }
  EXPECT_EQ(runs, 0);
  lease.release();
  EXPECT_EQ(run(record(), outcome(Type::finalizedSale)).disposition, D::executed);
}

TEST_F(RecoveryGateTest, WindowsHoldBackOnlyRecordsStillWaitingForTheDevice) {
  struct Case {
    const char* name;
    PaymentDeviceRecoveryOutcome first;
    const char* reason;  // null: not held back
  };
  const Case cases[] = {
      {"finalised", outcome(Type::finalizedSale), "Same recovery identity was finalized recently."},
      {"unresolved after asking the device", outcome(Type::unresolvedSale, true),
       "External device recovery cooldown is active."},
      {"unresolved without asking", outcome(Type::unresolvedSale, false), nullptr},
      {"released", outcome(Type::releasedSale, true), nullptr},
      {"none", outcome(Type::none), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Twice the ten-second window, so no case inherits a hold from the one before.
    clock.advance(20000);  // every earlier window is over
    // Seeds the outcome through a commitUnknown record, which the windows never hold back, so the
    // seeding itself cannot be suppressed.
    ASSERT_EQ(run(record(L::commitUnknown), c.first).disposition, D::executed);
    for (L lifecycle : {L::deviceLaunchPending, L::deviceResultUnknown}) {
      const auto held = run(record(lifecycle), outcome(Type::none));
      if (c.reason) {
        EXPECT_EQ(held.disposition, D::suppressed);
        EXPECT_EQ(held.outcome.reason, QString::fromUtf8(c.reason));
      } else {
        EXPECT_EQ(held.disposition, D::executed);
        run(record(L::commitUnknown), c.first);  // put the first outcome back
      }
    }
    if (!c.reason) continue;
    // Committing records, a bypass and the end of the window all go through.
    EXPECT_EQ(run(record(L::commitUnknown), c.first).disposition, D::executed);
    EXPECT_EQ(run(record(), c.first, true).disposition, D::executed);
    // The clock has not moved since the two runs above, so the window counts from them: at 9999 ms
    // it still holds, at 10000 ms it is over.
    clock.advance(9999);
    EXPECT_EQ(run(record(), outcome(Type::none)).disposition, D::suppressed);
    clock.advance(1);
    EXPECT_EQ(run(record(), outcome(Type::none)).disposition, D::executed);
  }
}

// The clock stands still throughout, so neither window can expire. The reason given to the probe
// therefore shows which outcome came last, in both directions.
TEST_F(RecoveryGateTest, OneOutcomeReplacesTheOtherWindow) {
  run(record(L::commitUnknown), outcome(Type::unresolvedSale, true));
  run(record(L::commitUnknown), outcome(Type::finalizedSale));
  EXPECT_EQ(run(record(), outcome(Type::none)).outcome.reason, PaymentDeviceRecoveryGate::kRecentlyFinalizedReason);
  run(record(L::commitUnknown), outcome(Type::unresolvedSale, true));
  EXPECT_EQ(run(record(), outcome(Type::none)).outcome.reason, PaymentDeviceRecoveryGate::kCooldownReason);
}

TEST_F(RecoveryGateTest, CallersStopWaitingAfterSixtySecondsButTheRecoveryGoesOn) {
  Completer<PaymentDeviceRecoveryOutcome> finish;
  auto slow = [&]() -> QCoro::Task<PaymentDeviceRecoveryOutcome> { co_return co_await finish.task(); };
  std::exception_ptr firstError, joinerError;
  bool firstDone = false, joinerDone = false;
  // Turns a task into a flag and a stored exception, so the test can poll both callers while the
  // shared recovery is still unfinished.
  auto watch = [](QCoro::Task<PaymentDeviceRecoveryGateResult> t, std::exception_ptr& error,
                  bool& done) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      error = std::current_exception();
    }
    done = true;
  };
  auto a = watch(gate->run(record(), slow), firstError, firstDone);
  clock.advance(10000);
  // Joins at second 10, and its sixty seconds count from there: it gives up at second 70, not with
  // the first caller at second 60.
  auto b = watch(gate->run(record(), answering(outcome(Type::none))), joinerError, joinerDone);
  clock.advance(50000);  // second 60
  ASSERT_TRUE(testing::waitUntil([&] { return firstDone; }, 5s));
  EXPECT_FALSE(joinerDone);
  clock.advance(10000);  // second 70
  ASSERT_TRUE(testing::waitUntil([&] { return joinerDone; }, 5s));
  EXPECT_THROW(std::rethrow_exception(firstError), RecoveryWaitTimeout);
  EXPECT_THROW(std::rethrow_exception(joinerError), RecoveryWaitTimeout);

  clock.advance(10000);  // second 80: still running, so a new caller joins it
  auto late = gate->run(record(), answering(outcome(Type::none)));
  clock.advance(10000);  // second 90
  // The late caller joined at second 80, so at second 90 it is well within its own wait and gets
  // the real outcome.
  finish.complete(outcome(Type::finalizedSale));
  const auto joined = awaitTask(std::move(late));
  EXPECT_EQ(joined.disposition, D::joined);
  EXPECT_EQ(joined.outcome.type, Type::finalizedSale);
  EXPECT_EQ(runs, 0);
  // The finalised window opened although the caller that started the recovery had already timed
  // out.
  EXPECT_EQ(run(record(), outcome(Type::none)).disposition, D::suppressed);
}

TEST_F(RecoveryGateTest, RecoveryErrorReachesEveryCallerAndSetsNoWindow) {
  Completer<bool> finish;
  // Waits before throwing, so the second caller can join while the recovery is still running.
  auto failing = [&]() -> QCoro::Task<PaymentDeviceRecoveryOutcome> {
    co_await finish.task();
    throw std::runtime_error("terminal gone");
  };
  auto first = gate->run(record(), failing);
  auto second = gate->run(record(), answering(outcome(Type::none)));
  finish.complete(true);
  EXPECT_THROW(awaitTask(std::move(first)), std::runtime_error);
  try {
    // A joiner that got a result instead of the error would land here, and the message shows
    // whether it ran its own recovery.
    const auto r = awaitTask(std::move(second));
    ADD_FAILURE() << "disposition " << int(r.disposition) << " runs " << runs;
  } catch (const std::runtime_error&) {
  }
  // Executed means that the failure left neither a window nor a running entry behind.
  EXPECT_EQ(run(record(), outcome(Type::none)).disposition, D::executed);
}

// Two claims on one identity: releasing the older lease must not drop the newer claim. A claim
// becomes stale at 240000 ms, not at 239999.
TEST_F(RecoveryGateTest, LeaseAndStaleRelease) {
  auto old = gate->claimDeviceOperation(record());
  auto newer = gate->claimDeviceOperation(record());
  old.release();
  EXPECT_TRUE(gate->isClaimed(record().identity()));
  // A live claim is not stale, whoever asks; one that outlived the terminal's
  // own time-out is.
  EXPECT_FALSE(gate->releaseStaleDeviceOperation(record().identity()));
  clock.advance(239999);
  EXPECT_FALSE(gate->releaseStaleDeviceOperation(record().identity()));
  EXPECT_TRUE(gate->isClaimed(record().identity()));
  clock.advance(1);
  EXPECT_TRUE(gate->releaseStaleDeviceOperation(record().identity()));
  // The claim is already gone, so a second release finds nothing and says so.
  EXPECT_FALSE(gate->releaseStaleDeviceOperation(record().identity()));
  // The holder may still release its lease after the stale claim was dropped.
  newer.release();
  EXPECT_TRUE(newer.released());
  // A collection claim is another identity.
  auto collection = PendingDevicePayment::forCollection(QStringLiteral("42"), QStringLiteral("o"), 1, QStringLiteral("pavo"),
                                                        PendingDevicePaymentMode::standalone, clock.now());
  auto lease = gate->claimDeviceOperation(collection);
  // Same number 42, but the sale is not blocked by the collection's claim.
  EXPECT_EQ(run(record(), outcome(Type::none)).disposition, D::executed);
  const auto held = awaitTask(gate->run(collection, answering(outcome(Type::none))));
  // The recovery would have answered none, so this outcome comes from the gate, which picks the
  // collection form for a collection record.
  EXPECT_EQ(held.outcome.type, Type::unresolvedCollection);
}

TEST_F(RecoveryGateTest, ALaunchIsAbandonedOnlyUnclaimedAndOlderThanALaunchLasts) {
  // Kept as one copy so that its creation time stays fixed while the clock moves; a fresh record()
  // would be young each time.
  const PendingDevicePayment launch = record(L::deviceLaunchPending);
  EXPECT_FALSE(gate->launchAbandoned(launch)) << "just written: the live flow is about to claim it";
  clock.advance(239999);
  EXPECT_FALSE(gate->launchAbandoned(launch));
  clock.advance(1);
  EXPECT_TRUE(gate->launchAbandoned(launch));
  {
    // Claimed by a live payment: never, however old.
    auto lease = gate->claimDeviceOperation(launch);
    // One hour, fifteen times the 240-second limit, and the claim still outweighs the age.
    clock.advance(3600000);
    EXPECT_FALSE(gate->launchAbandoned(launch));
    lease.release();
  }
  EXPECT_TRUE(gate->launchAbandoned(launch));
  // Only a launch; and a record dated after now (the clock went back) is young.
  EXPECT_FALSE(gate->launchAbandoned(record(L::deviceResultUnknown)));
  PendingDevicePayment future = launch;
  future.createdAt = clock.now().addSecs(600);
  EXPECT_FALSE(gate->launchAbandoned(future));
}

}  // namespace
}  // namespace oklavo
