#pragma once
// What the application does with its lifecycle: when it comes back to the
// foreground it lets the hub coordinator reconnect the hubs and looks for a
// payment whose result was missed while it was away.
//
//   durable      a terminal payment's pending record: its recovery coordinator
//   partner      the sale handed to the partner payment app: its settlement
//   legacyTesvo  no record, but the payment-waiting flag is set
//   none         nothing
//
// On the legacyTesvo path an empty server basket is not taken as proof of
// payment: the sale's status and what the partner service reported are asked
// of the back-end first, and a sale the back-end already settled is not
// confirmed again.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "core/partner_payment/partner_payment_callbacks.h"
#include "core/utils/clock.h"

namespace oklavo {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };
QString toString(AppLifecycleState state);

enum class PaymentResumeRecoveryPath { none, durable, partner, legacyTesvo };

struct PaymentResumeServices {
  std::function<QCoro::Task<void>()> initSettings;
  // A terminal payment's pending record is stored (valid or not).
  std::function<bool()> hasDeviceRecord;
  std::function<QCoro::Task<void>()> recoverDevicePayment;
  std::function<bool()> hasPartnerRecord;
  std::function<QCoro::Task<void>()> recoverPartnerPayment;
  // The take-payment flow's payment-waiting flag.
  std::function<bool()> paymentWaiting;
  std::function<std::optional<QString>()> stateSaleId;
  // Refreshes the basket from the server; true when it has no lines then.
  std::function<QCoro::Task<bool>()> refreshBasketIsEmpty;
  std::function<QCoro::Task<SaleBackendStatus>(QString)> saleStatus;
  std::function<QCoro::Task<PartnerPaymentStatus>(QString)> partnerStatus;
  std::function<bool()> confirmOverHub;
  std::function<std::optional<QString>()> correlationId;
  // ConfirmSale on the sales hub, forced; raises when it failed.
  std::function<QCoro::Task<void>(CommitSaleRequest)> confirmSale;
  // Reconnects the sales hub; raises when it is not connected within 10 s.
  std::function<QCoro::Task<void>()> reconnectSalesHub;
  std::function<void()> hidePaymentLoading;
  std::function<void(PartnerSaleOutcome)> notifySaleConfirmed;
  std::function<void()> runOnSaleSuccess;
  std::function<void(const QString&)> successToast;
  // The hub coordinator's resume, and the hubs' states for the log line.
  std::function<void()> hubsResumed;
  std::function<QString()> describeHubs;
  TimerSource* timers = nullptr;
};

class PaymentResumeRecovery {
 public:
  static constexpr qint64 kLegacyWaitMs = 2000;

  explicit PaymentResumeRecovery(PaymentResumeServices services);

  // Logs the state; on resume reconnects the hubs and starts the recovery
  // (not awaited).
  void onLifecycleState(AppLifecycleState state);
  // Never fails.
  QCoro::Task<PaymentResumeRecoveryPath> recoverPaymentAfterResume();

 private:
  QCoro::Task<void> recoverMissingPaymentCallback();
  QCoro::Task<void> confirmRecoveredSale(QString saleId);
  void completeRecoveredPaymentUi(const QString& saleId);

  PaymentResumeServices s_;
  TimerSource& timers_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo
