#pragma once
// The in-process arbiter of recovery of a pending terminal payment. For one
// recovery identity (collection id, operation, sale id) within the running
// process:
//  - at most one recovery runs at a time, and callers that arrive meanwhile
//    share its outcome;
//  - no recovery runs while a live device operation holds a claim (a lease)
//    on the identity;
//  - a record still waiting for a device answer gets no new recovery within
//    10 s after one finalised it, or after one that asked the device left it
//    unresolved;
//  - no caller waits longer than 60 s for an outcome (the recovery itself
//    goes on and still applies its outcome).
// Nothing is persisted. One gate per process (an eager singleton).

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/payment_device/payment_device_gateway.h"
#include "core/payment_device/pending_device_payment.h"
#include "core/utils/clock.h"

namespace oklavo {

enum class PaymentDeviceRecoveryOutcomeType {
  none,
  finalizedSale,
  finalizedCollection,
  unresolvedSale,
  unresolvedCollection,
  releasedSale,
  releasedCollection,
};

struct PaymentDeviceRecoveryOutcome {
  PaymentDeviceRecoveryOutcomeType type = PaymentDeviceRecoveryOutcomeType::none;
  std::optional<PendingDevicePaymentLifecycle> lifecycle;
  std::optional<QString> reason;
  std::optional<PendingDevicePayment> record;
  std::optional<bool> isSuccessPayment;
  bool deviceLookupAttempted = false;
  bool backendLookupAttempted = false;
  std::optional<QString> deviceBusyErrorCode;

  static PaymentDeviceRecoveryOutcome none() { return {}; }
  // Unresolved for `record`, without look-ups: the collection variant for a collection.
  static PaymentDeviceRecoveryOutcome unresolved(const PendingDevicePayment& record, QString reason);
  bool operator==(const PaymentDeviceRecoveryOutcome&) const = default;
};

enum class PaymentDeviceRecoveryGateDisposition { executed, joined, suppressed };

struct PaymentDeviceRecoveryGateResult {
  PaymentDeviceRecoveryOutcome outcome;
  PaymentDeviceRecoveryGateDisposition disposition = PaymentDeviceRecoveryGateDisposition::suppressed;
};

// A caller's wait for an outcome ran out; the recovery itself goes on.
class RecoveryWaitTimeout : public std::runtime_error {
 public:
  RecoveryWaitTimeout() : std::runtime_error("Payment device recovery did not finish in time") {}
};

// Replacements of the gate's defaults.
struct PaymentDeviceRecoveryGateOptions {
  Clock* clock = nullptr;          // the process default when none
  TimerSource* timers = nullptr;   // the process default when none
  std::chrono::milliseconds window{10000};
  std::chrono::milliseconds callerWait{60000};
  // A device claim older than this outlived its payment (the terminal app's
  // own launch time-out is 180 s).
  std::chrono::milliseconds staleClaimAge{240000};
};

class PaymentDeviceRecoveryGate : public DeviceOperationClaims,
                                  public std::enable_shared_from_this<PaymentDeviceRecoveryGate> {
 public:
  using Recovery = std::function<QCoro::Task<PaymentDeviceRecoveryOutcome>()>;

  static inline const QString kActiveOperationReason =
      QStringLiteral("Active in-process device operation owns result delivery.");
  static inline const QString kRecentlyFinalizedReason = QStringLiteral("Same recovery identity was finalized recently.");
  static inline const QString kCooldownReason = QStringLiteral("External device recovery cooldown is active.");

  using Options = PaymentDeviceRecoveryGateOptions;

  // The gate with the given replacements of its defaults.
  static std::shared_ptr<PaymentDeviceRecoveryGate> testing(Options options = {});

  // Runs `recovery` for `record` unless the gate holds it back or joins a
  // running one. `bypassActiveOperationLease` lifts only the two windows.
  // Fails with `RecoveryWaitTimeout` after the caller wait, and with the
  // recovery's own error.
  QCoro::Task<PaymentDeviceRecoveryGateResult> run(PendingDevicePayment record, Recovery recovery,
                                                   bool bypassActiveOperationLease = false);

  PaymentDeviceOperationLease claimDeviceOperation(const PendingDevicePayment& record);
  void releaseDeviceOperation(const PendingPaymentIdentity& identity, const DeviceOperationToken& token) override;
  // Removes the claim of the identity when it is stale (older than
  // `staleClaimAge`); true when one was removed. A live payment's claim stays,
  // whoever asks.
  bool releaseStaleDeviceOperation(const PendingPaymentIdentity& identity);

  bool isClaimed(const PendingPaymentIdentity& identity) const { return claims_.count(identity) > 0; }
  // A record still waiting for its terminal launch that no live payment of
  // this process can own: its identity is not claimed and it was written
  // longer ago than a launch may last (`staleClaimAge`). A record dated
  // after now (the clock went back) counts as young.
  bool launchAbandoned(const PendingDevicePayment& record) const;
  bool isInFlight(const PendingPaymentIdentity& identity) const { return inFlight_.count(identity) > 0; }

 private:
  explicit PaymentDeviceRecoveryGate(Options options) : options_(options) {}

  struct InFlight;
  struct Settled;

  QDateTime now() const { return clockOr(options_.clock).now(); }
  void prune();
  void applyOutcome(const PendingPaymentIdentity& identity, const PaymentDeviceRecoveryOutcome& outcome);
  static QCoro::Task<void> drive(std::weak_ptr<PaymentDeviceRecoveryGate> gate, PendingPaymentIdentity identity,
                                 std::shared_ptr<InFlight> flight, Recovery recovery);
  static QCoro::Task<PaymentDeviceRecoveryOutcome> waitFor(std::shared_ptr<InFlight> flight, TimerSource* timers,
                                                           std::chrono::milliseconds wait);

  Options options_;
  std::map<PendingPaymentIdentity, std::shared_ptr<InFlight>> inFlight_;
  std::map<PendingPaymentIdentity, QDateTime> cooldown_;
  std::map<PendingPaymentIdentity, QDateTime> finalized_;
  struct Claim {
    DeviceOperationToken token;
    qint64 claimedAtMs = 0;  // on the clock's monotonic count
  };
  std::map<PendingPaymentIdentity, Claim> claims_;
};

// The gate's claim of one device operation for a scope: released when the
// scope ends, however it ends (no claim without a gate).
class ScopedDeviceOperation {
 public:
  ScopedDeviceOperation(const std::shared_ptr<PaymentDeviceRecoveryGate>& gate, const PendingDevicePayment& record) {
    if (gate) lease_.emplace(gate->claimDeviceOperation(record));
  }
  ~ScopedDeviceOperation() {
    if (lease_) lease_->release();
  }
  ScopedDeviceOperation(const ScopedDeviceOperation&) = delete;
  ScopedDeviceOperation& operator=(const ScopedDeviceOperation&) = delete;

 private:
  std::optional<PaymentDeviceOperationLease> lease_;
};

}  // namespace oklavo
