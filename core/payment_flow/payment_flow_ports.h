#pragma once
// What the take-payment flow needs of its neighbours, each behind a small
// interface: the current basket, the alerts and toasts, the partner payment
// app, the local terminal flow and the master till. The composition root
// plugs the real ones in; tests hand in fakes.

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/enum/food_card_type.h"
#include "core/enum/payment_type.h"
#include "core/payment_device/payment_device_requests.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

class PaymentDeviceGateway;

// One planned payment of a StartSale.
struct SalePlannedPayment {
  PaymentType paymentType = PaymentType::cash;
  double amount = 0.0;
  std::optional<FoodCardType> foodCard;
  std::optional<double> cashReceivedAmount;
  bool operator==(const SalePlannedPayment&) const = default;
};

// What a started sale's answer carries.
struct StartedSale {
  std::optional<QString> saleId;
  std::optional<qint64> paymentProvider;
  std::optional<Json> saleExportDto;
  std::optional<QString> pendingPaymentSaleId;
};

// The back-end refused to start the sale; `what()` is the text shown to the
// cashier, `errorCode` the answer's code ("Error.BasketAlreadyPaid").
class StartSaleRefused : public std::runtime_error {
 public:
  StartSaleRefused(const QString& message, std::optional<QString> errorCode)
      : std::runtime_error((errorCode ? *errorCode + QStringLiteral(": ") + message : message).toStdString()),
        message_(message),
        errorCode_(std::move(errorCode)) {}
  const QString& message() const { return message_; }
  const std::optional<QString>& errorCode() const { return errorCode_; }

 private:
  QString message_;
  std::optional<QString> errorCode_;
};

// The till's current basket.
class PaymentBasket {
 public:
  virtual ~PaymentBasket() = default;
  virtual std::optional<QString> basketId() const = 0;
  virtual std::optional<QString> correlationId() const = 0;
  virtual std::optional<QString> tableModeBasketId() const = 0;
  // The sale the basket's last StartSale answer (or StartSale push) named.
  virtual std::optional<QString> startedSaleId() const = 0;
  // Throws while a basket discount waits for its confirmation.
  virtual void guardAgainstPendingDiscount() = 0;
  virtual void markPurchasedLineIds(const std::optional<QStringList>& lineIds) = 0;
  virtual void bindPendingPurchasedLineIdsSaleId(const std::optional<QString>& saleId) = 0;
  virtual void commitPurchasedLines(const std::optional<QString>& saleId) = 0;
  // StartSale over REST with the given planned payments; fails with
  // `StartSaleRefused` when the back-end refused it.
  virtual QCoro::Task<StartedSale> startSale(PaymentType type, QString customerId, std::optional<QStringList> lineIds,
                                             std::vector<SalePlannedPayment> plannedPayments) = 0;
  // The StartSale record the sales hub carries.
  virtual Json startSaleRecord(std::optional<QString> customerId, std::optional<QStringList> lineIds,
                               std::vector<SalePlannedPayment> plannedPayments) = 0;
  virtual void handlePaymentSuccess(const QString& saleId) = 0;
  virtual void handlePaymentFailure(const QString& saleId, const QString& reason) = 0;
  virtual void clearStalePaidBasketAfterAlreadyPaid(const QString& basketReference) = 0;
  virtual void setStartSaleResponseFromEvent(const QString& saleId) = 0;
  // The table's basket by id in table mode, else the active basket.
  virtual QCoro::Task<void> reload() = 0;
  // After a confirmed sale: the table's basket silently, else the active one.
  virtual QCoro::Task<void> refreshAfterSale() = 0;
  virtual void setMobileScreenPageIndex(int index) = 0;
};

// Alerts, toasts and the snack bar.
class PaymentFlowUi {
 public:
  virtual ~PaymentFlowUi() = default;
  virtual void showError(const QString& message) = 0;
  virtual void showWarning(const QString& message) = 0;
  virtual void showSuccess(const QString& message) = 0;
  virtual void showWarningToast(const QString& message) = 0;
  virtual void showSnackBar(const QString& message, int durationMs) = 0;
  // Shows the loading alert; returns the alert counter right after it.
  virtual int showLoading(const QString& title, const QString& message) = 0;
  virtual void dismissIfOwned(int shownCount) = 0;
};

// Opens the partner payment app by its link; an opened app starts the payment
// loading state (`PaymentHandlerService::showPaymentLoading`). Neither call
// fails: a link that cannot be opened is shown to the cashier.
class PartnerPaymentLauncher {
 public:
  virtual ~PartnerPaymentLauncher() = default;
  // From the payment screen, for a started sale.
  virtual QCoro::Task<void> launchPaymentApp(QString saleId, PaymentType paymentType) = 0;
  // For a hub push: a sale started elsewhere, or a collection.
  virtual QCoro::Task<void> launchPaymentAppWithoutContext(QString saleOrCollectionId) = 0;
};

// The local terminal sale and collection flow.
class LocalDevicePaymentRunner {
 public:
  enum class Mode { standalone, connected };
  struct Sale {
    std::shared_ptr<const PaymentDeviceGateway> gateway;
    Mode mode = Mode::standalone;
    std::vector<PartialPaymentPart> parts;
    PaymentType paymentType = PaymentType::creditCard;
    QString saleId;
    std::optional<Json> saleExportDto;
    double totalAmount = 0;
  };
  virtual ~LocalDevicePaymentRunner() = default;
  virtual QCoro::Task<void> runSale(Sale sale) = 0;
  virtual QCoro::Task<void> runCollection(std::shared_ptr<const PaymentDeviceGateway> gateway, QString collectionId,
                                          double amount) = 0;
};

// A payment handed to the master till of a linked till.
struct MasterPaymentPart {
  double amount = 0;
  int method = 0;
  std::optional<double> givenAmount;
};
struct MasterPaymentRequest {
  QString basketId;
  int paymentType = 0;
  double totalAmount = 0;
  std::optional<QString> customerId;
  std::optional<double> cashAmount;
  std::optional<double> changeAmount;
  std::optional<QStringList> lineIds;
  std::vector<MasterPaymentPart> parts;
};
struct MasterPaymentResult {
  enum class Outcome { completed, failed, busy, badRequest };
  Outcome outcome = Outcome::failed;
  std::optional<QString> message;
  bool isSuccessful = false;
};
class MasterTillPayment {
 public:
  virtual ~MasterTillPayment() = default;
  virtual bool isConnected() const = 0;
  virtual QCoro::Task<MasterPaymentResult> pay(MasterPaymentRequest request) = 0;
};

// The error-report recorder's user actions.
class PaymentErrorReports {
 public:
  virtual ~PaymentErrorReports() = default;
  virtual void beginAction(const QString& name, const Json& context) = 0;
  virtual void endAction() = 0;
  virtual void restateLastOrRecord(const QString& displayedMessage, const QString& errorText, qint64 sinceMs) = 0;
};

}  // namespace oklavo
