#pragma once
// Brings a pending terminal payment that did not end normally (the till died
// or lost its answer while the terminal had the payment, or the commit broke
// off half way) to exactly one outcome:
//
//   finalised   the result is committed to the back-end, or the back-end's own
//               final status is adopted, and the record is cleared;
//   released    the local block is removed, the back-end left as it is;
//   unresolved  nothing could be settled; the record stays for later.
//
// It asks, as far as needed, the terminal app, the back-end's sale status and
// finally the cashier. A terminal answer already stored in the record (states
// deviceTerminalAwaitingCommit and commitUnknown) is never replaced: it is
// committed again, or the back-end's matching status adopted. A finalised
// record is only cleared, never reopened.
//
// The service keeps no state between calls; the coordinator builds one per
// recovery and runs it inside the recovery gate, so at most one recovery of a
// record runs at a time. Every change of the record is a compare-and-set of
// the store, so a live flow that moved the record meanwhile wins.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/payment_device/payment_device_finalization_service.h"
#include "core/payment_device/payment_device_gateway.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/payment_device/payment_device_recovery_gate.h"
#include "core/payment_device/recovery_route_calls.h"
#include "core/service/payment_service.h"
#include "core/utils/clock.h"

namespace oklavo {

class CacheService;

using RecoveryLookupReplacement = std::function<QCoro::Task<PaymentDeviceRecoveryLookup>(
    std::shared_ptr<const PaymentDeviceGateway>, PaymentDeviceSaleLookupRequest, PaymentDeviceMode)>;
// Asks the cashier whether the payment of a record was taken; none: no answer.
using ManualOutcomeQuestion = std::function<QCoro::Task<std::optional<bool>>(PendingDevicePayment)>;
// What the cashier chose for an approval of another amount (`approved` lira
// of the record's amount): void it on the terminal, keep it as a part of the
// payment and take the difference on the terminal (offered only when
// `canKeepPart`), or leave it for later (also when no screen can ask).
enum class AnotherApprovalChoice { later, voidOnTerminal, keepAndTakeDifference };
using AnotherApprovalQuestion = std::function<QCoro::Task<AnotherApprovalChoice>(PendingDevicePayment record,
                                                                                 double approved, bool canKeepPart)>;

struct PaymentDeviceRecoveryDeps {
  std::shared_ptr<CacheService> settings;
  Clock* clock = nullptr;
  // The commits (and `routes.payments` for the back-end's sale status).
  RecoveryRouteServices routes;
  // The gateway of a stored id; the installed ones when not given.
  std::function<std::shared_ptr<const PaymentDeviceGateway>(const QString&)> gatewayForId;
  // The gateway id of this till's own terminal integration, for the records
  // recovery writes for a sale it only knows from the back-end.
  std::function<QString()> ownGatewayId;
  RecoveryLookupReplacement lookup;
  ManualOutcomeQuestion manualOutcome;
  AnotherApprovalQuestion anotherApproval;
  // Tells the cashier how a chosen step ended (`problem`: it did not).
  std::function<void(const QString& text, bool problem)> tell;
  // The background receipt print of a sale paid on a KPay terminal:
  // (sale id, wait until the back-end shows the sale committed, the invoice a
  // REST commit returned).
  std::function<void(const QString&, bool, std::optional<CommitSaleResult>)> printReceipt;
  // A record still in `deviceLaunchPending` that no live payment flow owns
  // any more (left by an earlier run, or by a flow that is long gone): the
  // reconciliation tick settles it like a record whose result is unknown.
  // Unset: every launch is the live flow's.
  std::function<bool(const PendingDevicePayment&)> launchAbandoned;
};

// Which look-ups a recovery step made.
struct RecoveryLookupFlags {
  bool deviceLookupAttempted = false;
  bool backendLookupAttempted = false;
};

class PaymentDeviceRecoveryService {
 public:
  explicit PaymentDeviceRecoveryService(PaymentDeviceRecoveryDeps deps);

  // Recovery of the stored record by its lifecycle.
  QCoro::Task<PaymentDeviceRecoveryOutcome> recoverRecord(PendingDevicePayment record);
  // One periodic reconciliation of the stored record.
  QCoro::Task<PaymentDeviceRecoveryOutcome> reconcileTick(PendingDevicePayment record);
  // Finalises the record as failed after the terminal's wrong sale was cancelled.
  QCoro::Task<PaymentDeviceRecoveryOutcome> finalizeAsFailedAfterForeignSaleCancel(PendingDevicePayment record);

  using RecoverStored = std::function<QCoro::Task<void>()>;
  using ReleaseStaleClaim = std::function<bool(const PendingPaymentIdentity&)>;
  // A sale the back-end still waits for but the till has no record of: writes
  // a synthetic record for it (never over another record; a record of
  // another sale goes through `recoverStored` first). Never fails.
  QCoro::Task<std::optional<PendingDevicePayment>> recoverBySaleId(QString saleId, RecoverStored recoverStored,
                                                                   ReleaseStaleClaim releaseStale);

  // Texts of the outcomes, as the support log and the tests read them.
  static inline const QString kReleasedReason =
      QStringLiteral("PAVO UnCompletedSale lokal blokajdan çıkarıldı; backend sonucu değiştirilmedi.");
  static inline const QString kConflictReason = QStringLiteral("Cihaz ve backend terminal sonuçları çelişiyor.");
  static inline const QString kReconciliationFailedMessage =
      QStringLiteral("Reconciliation: ödeme sonucu kesinleşmedi; failed sayıldı.");
  static inline const QString kDeviceAbsentMessage =
      QStringLiteral("Cihazda işlem bulunamadı; satış başlamamış sayıldı.");
  static inline const QString kForeignSaleCancelledMessage =
      QStringLiteral("Cihaz başka bir satışın sonucunu döndürdü; satış iptal edildi.");
  static inline const QString kUnaskableTerminalReason = QStringLiteral(
      "Reconciliation tick: cihaz sonucu sorgulanamıyor; failed SAYILMIYOR, kasiyer onayı beklenecek.");
  static inline const QString kNoCollectionsOnTerminalMessage =
      QStringLiteral("Cihaz tahsilat almıyor; terminal açılmadı, tahsilat ödenmedi olarak kapatıldı.");
  static inline const QString kManualPaidMessage = QStringLiteral("Kasiyer onayı: ödeme alındı.");
  static inline const QString kManualNotPaidMessage = QStringLiteral("Kasiyer onayı: ödeme alınmadı.");
  static inline const QString kAnotherApprovalVoidedMessage =
      QStringLiteral("Cihazın farklı tutarlı onayı cihazda iptal edildi; satış ödenmedi.");

  // The "s-" form of a trimmed id; none for a blank one.
  static std::optional<QString> normalizedSaleId(const QString& saleId);
  // The result the back-end's final status stands for; none for a status
  // that is not final.
  static std::optional<PaymentDeviceResult> resultFromBackend(const PendingDevicePayment& record,
                                                              SaleBackendStatus status);
  // Whether a terminal result and the back-end's final result agree: equal
  // statuses, or (in commitUnknown) a cancel the back-end booked as failed.
  static bool terminalOutcomesAreCompatible(const PendingDevicePayment& record, const PaymentDeviceResult& device,
                                            const PaymentDeviceResult& backend);
  // Clears the terminal app's pending-payment lock; logs `clearedLine` with
  // the sale id when it did, `errorLine` with the error when it failed.
  static QCoro::Task<void> clearNativeDeviceLock(std::shared_ptr<const PaymentDeviceGateway> gateway, QString saleId,
                                                 QString clearedLine, QString errorLine);

 private:
  struct BackendProbe {
    std::optional<SaleBackendStatus> status;
  };
  using Flags = RecoveryLookupFlags;
  // The back-end's status of the record's sale, or the unresolved outcome of
  // a failed look-up or an answer about another sale.
  struct BackendStatusRead {
    std::optional<SaleStatusSnapshot> snapshot;
    std::optional<PaymentDeviceRecoveryOutcome> outcome;
    // The look-up itself failed or named no sale (not an answer about
    // another sale).
    bool lookupFailed = false;
  };
  QCoro::Task<BackendStatusRead> backendStatus(PendingDevicePayment record, Flags flags);

  PaymentDevicePendingStore store() const;
  std::shared_ptr<const PaymentDeviceGateway> gatewayFor(const QString& id) const;
  // The gateway's look-up for the record; none when it failed, which is
  // logged as an error after `failureLine`.
  QCoro::Task<std::optional<PaymentDeviceRecoveryLookup>> lookupOrLogFailure(
      std::shared_ptr<const PaymentDeviceGateway> gateway, PendingDevicePayment record, QString failureLine);
  QCoro::Task<PaymentDeviceRecoveryLookup> lookupWithGateway(std::shared_ptr<const PaymentDeviceGateway> gateway,
                                                            const PendingDevicePayment& record);
  bool matchesSnapshotIdentity(const PendingDevicePayment& record, const SaleStatusSnapshot& snapshot) const;

  QCoro::Task<PaymentDeviceRecoveryOutcome> lookupAndFinalize(PendingDevicePayment record);
  QCoro::Task<PaymentDeviceRecoveryOutcome> finalizeTerminalRecord(PendingDevicePayment record);
  QCoro::Task<PaymentDeviceRecoveryOutcome> clearFinalized(PendingDevicePayment record);
  QCoro::Task<PaymentDeviceRecoveryOutcome> resolveFromBackend(PendingDevicePayment record,
                                                               std::optional<PaymentDeviceResult> deviceResult,
                                                               bool deviceLookupAttempted, bool deviceAbsent);
  QCoro::Task<PaymentDeviceRecoveryOutcome> resolveUncompletedFromBackend(
      PendingDevicePayment record, std::shared_ptr<const PaymentDeviceGateway> gateway,
      PaymentDeviceSaleLookupRequest request, std::optional<double> remaining);
  QCoro::Task<PaymentDeviceRecoveryOutcome> adoptBackendResult(PendingDevicePayment record, PaymentDeviceResult local,
                                                               Flags flags);
  QCoro::Task<PaymentDeviceRecoveryOutcome> finalizeResult(PendingDevicePayment record, PaymentDeviceResult result,
                                                           bool deviceLookupAttempted, QString origin);
  // The cashier's word on the sale (paid or not), finalised; none when no
  // question can be asked or it went unanswered.
  QCoro::Task<std::optional<PaymentDeviceRecoveryOutcome>> askCashier(PendingDevicePayment record,
                                                                       bool deviceLookupAttempted);
  // A terminal answer that approved another amount than the sale's is
  // never committed as the sale's payment and never forgotten: it is kept
  // with the record, the back-end's completed sale is adopted, else the
  // cashier may void it on the terminal (the sale is then closed as not
  // paid and paid again) or, for less than asked on a terminal that takes
  // split payments, keep it and take the difference there, else the record
  // stays.
  QCoro::Task<PaymentDeviceRecoveryOutcome> settleAnotherApprovedAmount(PendingDevicePayment record,
                                                                        PaymentDeviceResult approval,
                                                                        bool deviceLookupAttempted);
  QCoro::Task<PaymentDeviceRecoveryOutcome> voidAnotherApproval(PendingDevicePayment record, PaymentDeviceResult approval,
                                                                double approved, std::optional<PaymentDeviceResult> backend,
                                                                Flags flags);
  QCoro::Task<PaymentDeviceRecoveryOutcome> takeTheDifference(PendingDevicePayment record, PaymentDeviceResult approval,
                                                              double approved, Flags flags);
  QCoro::Task<PaymentDeviceRecoveryOutcome> finalizeDeviceAbsentAsFailed(PendingDevicePayment record,
                                                                         SaleBackendStatus status);
  // A collection whose terminal takes no collections (KPay) never opened
  // it: no card can have been charged, and it is closed as not paid.
  static bool collectionTheTerminalCannotTake(const PendingDevicePayment& record,
                                              const std::shared_ptr<const PaymentDeviceGateway>& gateway);
  QCoro::Task<PaymentDeviceRecoveryOutcome> finalizeCollectionTheTerminalCannotTake(PendingDevicePayment record);
  QCoro::Task<void> forceClearNativeDeviceLock(PendingDevicePayment record);

  QCoro::Task<std::optional<PaymentDeviceRecoveryOutcome>> tryResolveTerminalFromBackend(PendingDevicePayment record,
                                                                                         BackendProbe* probe);
  QCoro::Task<PaymentDeviceRecoveryOutcome> finalizeReconciliationUnresolvedAsFailed(
      PendingDevicePayment record, std::optional<SaleBackendStatus> status, bool deviceLookupAttempted);
  QCoro::Task<PendingRecordCreateResult> createPendingRecordWithRecovery(PendingDevicePayment record,
                                                                         RecoverStored recoverStored,
                                                                         ReleaseStaleClaim releaseStale);

  PaymentDeviceRecoveryOutcome unresolved(const PendingDevicePayment& record, const QString& reason, Flags flags = Flags(),
                                          std::optional<SaleBackendStatus> backendStatus = {},
                                          std::optional<QString> busyCode = {}) const;
  PaymentDeviceRecoveryOutcome finalized(const PendingDevicePayment& record, std::optional<bool> isSuccessPayment,
                                         std::optional<QString> reason, Flags flags) const;
  PaymentDeviceRecoveryOutcome released(const PendingDevicePayment& record) const;

  PaymentDeviceRecoveryDeps deps_;
  // The periodic reconciliation asks no one: a kept approval for another
  // amount waits for the cashier's next payment.
  bool reconciling_ = false;
};

// The cancel of a terminal answer on its own terminal (PAVO: the sale by
// order and sale number; KPay: the transaction by its numbers).
PaymentDeviceCancelRequest cancelRequestForAnswer(const PendingDevicePayment& record, const PaymentDeviceResult& answer);

// The text of a clear result as a finalised outcome's reason (none when cleared).
std::optional<QString> clearProblemText(PendingRecordClearResult result);
QString toString(PaymentDeviceRecoveryOutcomeType type);
// "completed", "payment", ...
QString saleBackendStatusName(SaleBackendStatus status);
// "TimeoutException" for a caller's wait that ran out, "Exception" for any
// other error.
QString recoveryErrorKindName(const std::exception_ptr& error);

}  // namespace oklavo
