/*
 * Keeps recoveries of one pending payment from overlapping or repeating too soon. run checks for a
 * device claim, then for a recovery already in flight, then the two time windows, and starts the
 * recovery when none of them holds it back. drive carries the recovery to its end apart from its
 * callers, updates the windows and then wakes the waiters through a shared flight. The maps have
 * no lock, so calls must not overlap on several threads.
 */
#include "core/payment_device/payment_device_recovery_gate.h"

#include "core/utils/completer.h"

namespace oklavo {

namespace {
using Type = PaymentDeviceRecoveryOutcomeType;
using Disposition = PaymentDeviceRecoveryGateDisposition;
}  // namespace

// Carries one of three endings: an outcome, an error, or a caller's expired wait.
struct PaymentDeviceRecoveryGate::Settled {
  std::optional<PaymentDeviceRecoveryOutcome> outcome;
  std::exception_ptr error;
  bool timedOut = false;
};

struct PaymentDeviceRecoveryGate::InFlight {
  Completer<Settled> done;
};

PaymentDeviceRecoveryOutcome PaymentDeviceRecoveryOutcome::unresolved(const PendingDevicePayment& record,
                                                                      QString reason) {
  PaymentDeviceRecoveryOutcome o;
  o.type = record.isCollection() ? Type::unresolvedCollection : Type::unresolvedSale;
  o.lifecycle = record.lifecycle;
  o.reason = std::move(reason);
  o.record = record;
  return o;
}

std::shared_ptr<PaymentDeviceRecoveryGate> PaymentDeviceRecoveryGate::testing(Options options) {
  // The constructor is private, so make_shared cannot reach it. A shared pointer is needed because
  // drive and the leases get their gate through weak_from_this.
  return std::shared_ptr<PaymentDeviceRecoveryGate>(new PaymentDeviceRecoveryGate(options));
}

void PaymentDeviceRecoveryGate::prune() {
  const QDateTime at = now();
  std::erase_if(cooldown_, [&](const auto& e) { return !(e.second > at); });
  std::erase_if(finalized_, [&](const auto& e) { return !(e.second > at); });
}

void PaymentDeviceRecoveryGate::applyOutcome(const PendingPaymentIdentity& identity,
                                             const PaymentDeviceRecoveryOutcome& outcome) {
  const QDateTime expiry = now().addMSecs(options_.window.count());
  const bool unresolved = outcome.type == Type::unresolvedSale || outcome.type == Type::unresolvedCollection;
  const bool finalised = outcome.type == Type::finalizedSale || outcome.type == Type::finalizedCollection;
  // The two maps exclude each other: setting one window erases the other, and an outcome that fits
  // neither case clears both. With the default 10000 ms, a device look-up that ends unresolved at
  // 12:00:00 holds the identity until 12:00:10.
  if (outcome.deviceLookupAttempted && unresolved) {
    cooldown_[identity] = expiry;
    finalized_.erase(identity);
  } else if (finalised) {
    finalized_[identity] = expiry;
    cooldown_.erase(identity);
  } else {
    cooldown_.erase(identity);
    finalized_.erase(identity);
  }
}

QCoro::Task<void> PaymentDeviceRecoveryGate::drive(std::weak_ptr<PaymentDeviceRecoveryGate> gate,
                                                   PendingPaymentIdentity identity, std::shared_ptr<InFlight> flight,
                                                   Recovery recovery) {
  Settled settled;
  try {
    settled.outcome = co_await recovery();
  } catch (...) {
    // An error leaves the windows as they were and is rethrown to the callers still waiting.
    settled.error = std::current_exception();
  }
  // The weak pointer lets the gate go while a recovery runs; the flight is completed below even
  // then.
  if (const auto self = gate.lock()) {
    // The windows first, so a finished recovery never leaves its identity open.
    if (settled.outcome) self->applyOutcome(identity, *settled.outcome);
    const auto it = self->inFlight_.find(identity);
    if (it != self->inFlight_.end() && it->second == flight) self->inFlight_.erase(it);
  }
  // Comes last: a waiter resumed here may call run again at once and must find the entry gone and
  // the window set.
  flight->done.complete(std::move(settled));
}

QCoro::Task<PaymentDeviceRecoveryOutcome> PaymentDeviceRecoveryGate::waitFor(std::shared_ptr<InFlight> flight,
                                                                             TimerSource* timers,
                                                                             std::chrono::milliseconds wait) {
  // Whichever comes first: the recovery's end or the end of this caller's wait.
  auto mine = std::make_shared<Completer<Settled>>();
  // The timer and the forwarder share ownership of mine, so the later of them still has a live
  // object after this caller has left.
  TimerHandle timer = timersOr(timers).singleShot(wait, [mine] { mine->complete(Settled{{}, {}, true}); });
  auto forward = [](std::shared_ptr<InFlight> f, std::shared_ptr<Completer<Settled>> m) -> QCoro::Task<void> {
    Settled settled = co_await f->done.task();
    m->complete(std::move(settled));
  };
  forward(flight, mine);
  const Settled settled = co_await mine->task();
  timer.cancel();
  // Tested first, because an expired wait carries neither outcome nor error and would otherwise
  // end as the logic error below.
  if (settled.timedOut) throw RecoveryWaitTimeout();
  if (settled.error) std::rethrow_exception(settled.error);
  if (!settled.outcome) throw std::logic_error("recovery ended without an outcome");
  co_return *settled.outcome;
}

QCoro::Task<PaymentDeviceRecoveryGateResult> PaymentDeviceRecoveryGate::run(PendingDevicePayment record,
                                                                            Recovery recovery,
                                                                            bool bypassActiveOperationLease) {
  const PendingPaymentIdentity identity = record.identity();
  // Copied out before the first suspension; after it, nothing here reads the gate's members.
  TimerSource* const timers = options_.timers;
  const std::chrono::milliseconds wait = options_.callerWait;

  // Comes first and is not lifted by the bypass flag, so a claimed identity neither joins nor
  // starts a recovery.
  if (claims_.count(identity)) {
    co_return PaymentDeviceRecoveryGateResult{PaymentDeviceRecoveryOutcome::unresolved(record, kActiveOperationReason),
                                              Disposition::suppressed};
  }
  prune();
  if (const auto running = inFlight_.find(identity); running != inFlight_.end()) {
    const auto flight = running->second;
    // Awaited outside the braces: this compiler destroys an awaited value
    // inside an aggregate's braces twice.
    PaymentDeviceRecoveryOutcome joined = co_await waitFor(flight, timers, wait);
    co_return PaymentDeviceRecoveryGateResult{std::move(joined), Disposition::joined};
  }
  if (!bypassActiveOperationLease && !isTerminalLifecycle(record.lifecycle)) {
    const QDateTime at = now();
    if (const auto f = finalized_.find(identity); f != finalized_.end()) {
      if (at < f->second) {
        co_return PaymentDeviceRecoveryGateResult{
            PaymentDeviceRecoveryOutcome::unresolved(record, kRecentlyFinalizedReason), Disposition::suppressed};
      }
      finalized_.erase(f);
    }
    if (const auto c = cooldown_.find(identity); c != cooldown_.end()) {
      if (at < c->second) {
        co_return PaymentDeviceRecoveryGateResult{PaymentDeviceRecoveryOutcome::unresolved(record, kCooldownReason),
                                                  Disposition::suppressed};
      }
      cooldown_.erase(c);
    }
  }
  // Registered before it starts, so a recovery that ends at once removes its own entry.
  const auto flight = std::make_shared<InFlight>();
  inFlight_[identity] = flight;
  // Not awaited: the task runs on by itself, and this caller waits on the flight like those who
  // join, with its own time limit.
  drive(weak_from_this(), identity, flight, std::move(recovery));
  PaymentDeviceRecoveryOutcome executed = co_await waitFor(flight, timers, wait);
  co_return PaymentDeviceRecoveryGateResult{std::move(executed), Disposition::executed};
}

PaymentDeviceOperationLease PaymentDeviceRecoveryGate::claimDeviceOperation(const PendingDevicePayment& record) {
  auto token = std::make_shared<const int>(0);
  claims_[record.identity()] = Claim{token, clockOr(options_.clock).steadyMs()};
  return PaymentDeviceOperationLease(weak_from_this(), record.identity(), token);
}

void PaymentDeviceRecoveryGate::releaseDeviceOperation(const PendingPaymentIdentity& identity,
                                                       const DeviceOperationToken& token) {
  const auto it = claims_.find(identity);
  // The token test keeps a lease whose claim was replaced from removing the newer claim.
  if (it != claims_.end() && it->second.token == token) claims_.erase(it);
}

bool PaymentDeviceRecoveryGate::launchAbandoned(const PendingDevicePayment& record) const {
  if (record.lifecycle != PendingDevicePaymentLifecycle::deviceLaunchPending || isClaimed(record.identity())) return false;
  if (!record.createdAt.isValid()) return true;
  // With the default 240000 ms, a record of 12:00:00 is still young at 12:03:59 and abandoned at
  // 12:04:00.
  return record.createdAt.msecsTo(now()) >= options_.staleClaimAge.count();
}

bool PaymentDeviceRecoveryGate::releaseStaleDeviceOperation(const PendingPaymentIdentity& identity) {
  const auto it = claims_.find(identity);
  if (it == claims_.end()) return false;
  // Measured on the steady count, so a change of the wall clock does not age a claim.
  const qint64 age = clockOr(options_.clock).steadyMs() - it->second.claimedAtMs;
  if (age < options_.staleClaimAge.count()) return false;
  claims_.erase(it);
  return true;
}

}  // namespace oklavo
