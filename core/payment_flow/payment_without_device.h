#pragma once
// Takes a payment that needs no card terminal (cash and open account on a
// KPay till) once its sale was started: optionally asks the back-end first
// whether the sale can be invoiced (a sale that cannot is closed as failed
// before any money is taken), commits the sale as completed, tells the basket
// and the sale listeners, shows the invoice outcome and hands the receipt to
// printing. The screen side plugs in through `PaymentWithoutDeviceHooks`;
// hooks left unset do nothing.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/payment_device/commit_sale.h"
#include "core/utils/clock.h"

namespace oklavo {

class PaymentService;

struct PaymentWithoutDeviceReceipt {
  QString saleId;
  QString paymentLabel;
  double total = 0.0;
  std::optional<double> cashReceived;
  std::optional<double> change;
  std::optional<CommitSaleResult> commit;
};

struct PaymentWithoutDeviceHooks {
  // The shared loading overlay is showing.
  std::function<bool()> overlayShowing;
  // Shows the blocking loading alert; the returned function closes it.
  std::function<std::function<QCoro::Task<void>()>()> showBlockingLoading;
  std::function<void(const QString& saleId)> basketPaymentSucceeded;
  std::function<void(const QString& saleId, const QString& reason)> basketPaymentFailed;
  // A completed sale, successful or not, for the sale listeners.
  std::function<void(const QString& saleId, bool success)> saleConfirmed;
  std::function<void()> runOnSaleSuccess;
  std::function<void(const QString& message)> showSuccess;
  std::function<void(const QString& message)> showError;
  // Takes the receipt inputs from the basket before it changes; the returned
  // function prints in the background with the outcome.
  std::function<std::function<void(const PaymentWithoutDeviceReceipt&)>()> takeReceipt;
};

// Each operation keeps a shared owner of the instance alive until it ends.
class PaymentWithoutDevice : public std::enable_shared_from_this<PaymentWithoutDevice> {
 public:
  static constexpr qint64 kOverlayPollMs = 25;
  static constexpr qint64 kOverlayWaitMs = 1500;

  PaymentWithoutDevice(std::shared_ptr<PaymentService> payments, PaymentWithoutDeviceHooks hooks,
                       TimerSource* timers = nullptr);

  // Checks the invoice first when `preValidate`, then commits. Never fails.
  QCoro::Task<void> validateAndCommit(QString saleId, std::optional<double> change, std::optional<double> cash,
                                      QString paymentLabel, bool preValidate, double total);
  // Never fails to its caller.
  QCoro::Task<void> commit(QString saleId, std::optional<double> change, std::optional<double> cash,
                           QString paymentLabel, double total);
  // True when the sale can be invoiced; otherwise the sale is closed as
  // failed, the basket and the listeners are told and the reason is shown.
  QCoro::Task<bool> passesInvoiceValidation(QString saleId);
  // Waits while the loading overlay shows, at most 1.5 s.
  QCoro::Task<void> waitOverlayClosed();

  // The table text for `errorCode` (the generic text for an unknown one),
  // then the first two messages on their own lines.
  static QString invoiceInvalidMessage(const QString& errorCode, const QStringList& messages);
  // "Fatura: <number> (<document type>)", or that no invoice was created.
  static QString invoiceLine(const std::optional<CommitSaleResult>& result);

 private:
  std::shared_ptr<PaymentService> payments_;
  PaymentWithoutDeviceHooks hooks_;
  TimerSource* timers_;
};

}  // namespace oklavo
