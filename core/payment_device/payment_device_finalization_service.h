#pragma once
// Makes a terminal result final: commits it to the back-end by the route the
// pending record names, in a fixed order of compare-and-set steps, so that a
// crash at any point leaves a record that tells recovery what is left:
//
//   (expected) -> deviceTerminalAwaitingCommit   the answer is stored, nothing sent
//              -> commitUnknown                  the commit was started
//              -> finalized -> cleared           the back-end acknowledged
//
// The service does not know how to commit: the caller hands in one function
// per route and the one the record names runs.
//
// Only an answer the terminal gave (success, failed, cancelled) is committed.
// An error outcome (no answer, an unsupported operation, a look-up that did
// not resolve) is never committed as failed, since a failed commit tells the
// back-end that the customer was not charged: the record stays for recovery.

#include <QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "core/payment_device/payment_device_pending_store.h"

namespace oklavo {

struct PaymentDeviceFinalizationResult {
  enum class Kind {
    finalized,
    configurationError,
    writeFailed,
    blockedByPriorState,
    commitUnknownAfterException,
    resultNotFinal,
  };
  Kind kind = Kind::blockedByPriorState;
  // finalized: whether the slot was emptied.
  PendingRecordClearResult clearResult = PendingRecordClearResult::blocked;
  // configurationError: the missing function ("saleRestCall", ...).
  QString missingFunction;
  // commitUnknownAfterException: the route function's error.
  std::exception_ptr error;
  QString errorMessage;

  bool isFinalized() const { return kind == Kind::finalized; }
};

QString toString(PaymentDeviceFinalizationResult::Kind kind);

using PaymentDeviceRouteCall = std::function<QCoro::Task<void>()>;

struct PaymentDeviceRouteCalls {
  PaymentDeviceRouteCall saleRestCall;
  PaymentDeviceRouteCall salesHubCall;
  PaymentDeviceRouteCall collectionRestCall;
  PaymentDeviceRouteCall collectionHubCall;
};

class PaymentDeviceFinalizationService {
 public:
  explicit PaymentDeviceFinalizationService(PaymentDevicePendingStore store) : store_(std::move(store)) {}

  // `expected`: the lifecycle the caller last saw on the record. `commitData`
  // none: the result's own. For a collection the collection id is also the
  // sale id.
  QCoro::Task<PaymentDeviceFinalizationResult> finalize(std::optional<QString> collectionId,
                                                        PendingDevicePaymentLifecycle expected, QString operation,
                                                        PaymentDeviceResult result, QString saleId,
                                                        std::optional<PaymentDeviceCommitData> commitData = {},
                                                        PaymentDeviceRouteCalls calls = {});

  // Whether `result` may be committed: the terminal answered success,
  // failed or cancelled.
  static bool isCommittable(const PaymentDeviceResult& result);

 private:
  static QCoro::Task<PaymentDeviceFinalizationResult> run(PaymentDevicePendingStore store,
                                                          PendingPaymentIdentity identity,
                                                          PendingDevicePaymentLifecycle expected,
                                                          PaymentDeviceResult result,
                                                          std::optional<PaymentDeviceCommitData> commitData,
                                                          PaymentDeviceRouteCalls calls);

  PaymentDevicePendingStore store_;
};

}  // namespace oklavo
