#pragma once
// The till's entry to the recovery of a stuck terminal payment. Whoever needs
// one settled calls the coordinator: start-up and the return to the
// foreground, a StartSale answer naming a sale still waiting for payment, the
// payment flow before a new sale, the foreign-sale flow, and the 10 s
// reconciliation timer. It reads the stored pending record, runs a recovery
// service for it inside the recovery gate (one recovery of a record at a
// time, none during a live payment), writes the decision log, and after a
// sale was finalised closes the payment screen and reloads the basket.
//
// The timer reconciles the stored record every 10 s while the application is
// in the foreground: never a record whose launch a live flow still owns (one
// left behind by an earlier run or a flow long gone is settled like a result
// that never came), never without a signed-in user, a synthetic record at
// most every 120 s.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/payment_device/payment_device_recovery_service.h"
#include "core/utils/clock.h"

namespace oklavo {

class CacheService;

struct PaymentDeviceRecoveryCoordinatorDeps {
  std::function<std::shared_ptr<CacheService>()> settings;
  std::function<std::shared_ptr<PaymentDeviceRecoveryGate>()> gate;
  std::function<RecoveryRouteServices()> routes;
  // The till's own terminal integration's gateway id ("pavo" or "kpay").
  std::function<QString()> ownGatewayId;
  // The installed gateways when not given.
  std::function<std::shared_ptr<const PaymentDeviceGateway>(const QString&)> gatewayForId;
  // A stored foreign sale answered this sale: its recovery waits.
  std::function<bool(const QString& saleId)> foreignSaleHoldsSale;
  // The cashier's question of a payment the terminal cannot tell: the
  // message; true for "Ödeme Alındı", false for "Alınmadı", none when no
  // screen can ask (or the user may not settle a payment as paid).
  std::function<QCoro::Task<std::optional<bool>>(QString message)> askCashier;
  // The cashier's choice about an approval for another amount: the message
  // tells what was taken; keeping it as a part is offered only with
  // `canKeepPart`; `later` when no screen can ask.
  std::function<QCoro::Task<AnotherApprovalChoice>(QString message, bool canKeepPart)> askAboutAnotherApproval;
  // How a step the cashier chose ended (`problem`: it did not).
  std::function<void(const QString& text, bool problem)> tell;
  std::function<void()> hidePaymentLoading;
  std::function<void(const QString& saleId, bool paid)> saleConfirmed;
  std::function<void(const QString& saleId)> runOnSaleSuccess;
  std::function<QCoro::Task<void>()> reloadBasket;
  std::function<void(const QString& saleId, const QString& reason)> basketPaymentFailed;
  std::function<void(const QString&, bool, std::optional<CommitSaleResult>)> printReceipt;
  // Tells the cashier that an unreadable payment record was set aside.
  std::function<void()> unreadableRecordSetAside;
  Clock* clock = nullptr;
};

class PaymentDeviceRecoveryCoordinator {
 public:
  static inline const QString kForeignSaleFailureReason = QStringLiteral(
      "Pavo yanlış satış sonucu döndürdü. Eski satış iptal edildi, sepetiniz korundu. Satışı yeniden deneyin.");

  explicit PaymentDeviceRecoveryCoordinator(PaymentDeviceRecoveryCoordinatorDeps deps) : deps_(std::move(deps)) {}

  // Never fail.
  QCoro::Task<void> reconcileTick(PendingDevicePayment record);
  // The outcome of the recovery of the synthetic record written for the
  // sale, when one was written.
  QCoro::Task<std::optional<PaymentDeviceRecoveryOutcome>> recoverBySaleId(QString saleId, bool silent = false);
  QCoro::Task<void> recoverAndRefreshFinalizedSale();
  // True when a sale was finalised; `onOutcome` sees the outcome.
  QCoro::Task<bool> recoverStaleRecordSilentlyBeforeStartSale(
      std::function<void(const PaymentDeviceRecoveryOutcome&)> onOutcome = {});
  QCoro::Task<bool> failOriginalSaleAfterForeignSaleCancel(QString saleId);

  // The cashier's question for a record (none without a screen to ask on).
  QCoro::Task<std::optional<bool>> confirmManualOutcome(PendingDevicePayment record);
  static QString manualOutcomeMessage(double amount);
  // The sale id an unreadable record's text still names, if any.
  static std::optional<QString> saleIdInUnreadableText(const QString& text);
  // An unreadable stored record is copied aside (where support finds it) and
  // the slot freed; when a sale id can be read from its text, that sale is
  // recovered by its id before the slot takes another payment. Every road to
  // a new terminal payment comes here first (the pending store's settler).
  QCoro::Task<void> setAsideUnreadableRecord();

  struct GatedOptions {
    bool bypassActiveOperationLease = false;
    RecoveryLookupReplacement lookup;
    bool silent = false;
    bool useReconciliation = false;
  };
  QCoro::Task<PaymentDeviceRecoveryOutcome> runGatedRecovery(PendingDevicePayment record, GatedOptions options);

 private:
  PaymentDevicePendingStore store() const;
  PaymentDeviceRecoveryService service(RecoveryLookupReplacement lookup = {});
  static PaymentDeviceRecoveryService serviceOver(const PaymentDeviceRecoveryCoordinatorDeps& deps,
                                                  RecoveryLookupReplacement lookup);
  QCoro::Task<void> closePaymentUiAfterRecovery(PendingDevicePayment record, PaymentDeviceRecoveryOutcome outcome);
  QCoro::Task<void> forceClearNativeDeviceLockForRecord(PendingDevicePayment record);

  PaymentDeviceRecoveryCoordinatorDeps deps_;
  QString lastTickOutcomeLine_;
  QString lastTickGateLine_;
};

class PaymentDeviceReconciliationTimerCoordinator {
 public:
  static constexpr qint64 kIntervalMs = 10000;
  static constexpr qint64 kSyntheticBackoffMs = 120000;

  using Tick = std::function<QCoro::Task<void>(PendingDevicePayment)>;

  // `signedIn`: a user is signed in (a user token is stored).
  PaymentDeviceReconciliationTimerCoordinator(std::function<std::shared_ptr<CacheService>()> settings,
                                              std::function<bool()> signedIn, Tick tick, Clock* clock = nullptr,
                                              TimerSource* timers = nullptr);
  ~PaymentDeviceReconciliationTimerCoordinator();

  void start();
  void pause();
  void resume();
  void dispose();

  bool running() const { return timer_.isActive(); }
  // A record still waiting for its terminal launch that no live payment
  // owns any more (the recovery gate's word): the tick settles it too.
  // Unset: a launch is always left to the live flow.
  std::function<bool(const PendingDevicePayment&)> launchAbandoned;
  // One tick now (the timer's own work); finishes when it did.
  QCoro::Task<void> tick();

 private:
  bool shouldTickSyntheticRecord(const PendingDevicePayment& record);
  void logTick(const QString& event, const QString& details);
  void startTimer();

  std::function<std::shared_ptr<CacheService>()> settings_;
  std::function<bool()> signedIn_;
  Tick tick_;
  Clock* clock_;
  TimerSource* timers_;
  std::optional<PendingPaymentIdentity> lastSyntheticIdentity_;
  std::optional<QDateTime> nextSyntheticTick_;
  TimerHandle timer_;
  bool ticking_ = false;
  QString lastLogLine_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo
