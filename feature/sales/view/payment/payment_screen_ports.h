#pragma once
// What the payment screens need of their neighbours, each behind a small
// interface the composition root adapts: the basket being paid, the
// customer of the sale (with the customer picker and the invoice-data
// dialogs), the take-payment call, and the process-wide sale signals
// (confirmations, the device's progress report, failed starts, and the
// waiting state the tablet route draws). The registry holds one of each;
// tests hand in fakes.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/enum/payment_type.h"
#include "core/payment_device/payment_device_requests.h"
#include "core/payment_flow/payment_handler_service.h"

namespace oklavo {

// One basket line as the payment screens read it.
struct PaymentBasketLine {
  QString lineId;
  QString productId;
  QString productName;
  double unitPrice = 0.0;
  double quantity = 0.0;
  double lineTotal = 0.0;
  bool isPaid = false;
  bool isComplimentary = false;
  bool operator==(const PaymentBasketLine&) const = default;
};

class PaymentBasketPort : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~PaymentBasketPort() override = default;

  virtual double totalAmount() const = 0;
  virtual std::optional<QString> basketId() const = 0;
  virtual std::vector<PaymentBasketLine> lines() const = 0;
  // A line neither paid nor complimentary is left.
  virtual bool hasPayableItems() const = 0;
  // The id of the sale the current basket started, or none.
  virtual std::optional<QString> startedSaleId() const = 0;
  // The basket serves a restaurant table's bill.
  virtual bool isTableMode() const = 0;
  // 0 basket page, 1 payment page of the phone basket screen.
  virtual void setMobileScreenPageIndex(int index) = 0;

  // Every new basket state.
  Q_SIGNAL void changed();
  // The state of the basket's sale start changed (started, failed, idle).
  Q_SIGNAL void startSaleStateChanged();
};

// The customer attached to the sale, as the payment screens show it.
struct PaymentCustomer {
  QString id;
  QString name;
  std::optional<QString> commercialTitle;
  std::optional<QString> taxNumber;
  // The balance text as the back-end sent it; none without a balance.
  std::optional<QString> balanceText;
  bool operator==(const PaymentCustomer&) const = default;
};

class PaymentCustomerPort : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~PaymentCustomerPort() override = default;

  virtual std::optional<PaymentCustomer> selected() const = 0;
  virtual void select(const PaymentCustomer& customer) = 0;
  // Opens the customer picker; none when it closed without a pick.
  virtual QCoro::Task<std::optional<PaymentCustomer>> pick() = 0;
  // The non-dismissible warning ("Uyarı", "Tamam"); true when confirmed.
  virtual QCoro::Task<bool> showWarning(QString message) = 0;
  // The missing-invoice-data sentence for the customer, or none when the
  // data are complete or the detail could not be loaded.
  virtual QCoro::Task<std::optional<QString>> incompleteInvoiceMessage(QString customerId) = 0;
  // The invoice-data edit dialog; completes when it closed.
  virtual QCoro::Task<void> editInvoiceInfo(QString customerId, int horizontalInset) = 0;

  Q_SIGNAL void selectedChanged();
};

// The take-payment call: true when the sale was started and handed on,
// false when a guard stopped it (the flow has told the cashier why); it
// throws when the start failed, after its own alert.
class PaymentStarter {
 public:
  virtual ~PaymentStarter() = default;
  virtual QCoro::Task<bool> handlePayment(QPointer<QObject> context, PaymentRequest request) = 0;
};

// A published sale confirmation.
struct SaleConfirmation {
  std::optional<QString> saleId;
  std::optional<bool> isSuccessPayment;
  bool isCompletedSale = false;
  // A missing payment flag counts as the completed flag.
  bool successful() const { return isSuccessPayment ? *isSuccessPayment : isCompletedSale; }
};

struct PaymentProgress {
  std::optional<QString> saleId;
  std::optional<QString> message;
};

struct StartSaleFailure {
  std::optional<QString> saleId;
  std::optional<QString> message;
};

enum class TabletPaymentLoadingMode { processing, unresolved, noResponse };

// What the tablet route's waiting overlay shows, with its actions.
struct TabletPaymentWaitingPage {
  TabletPaymentLoadingMode mode = TabletPaymentLoadingMode::processing;
  std::function<void()> onRetry;
  std::function<void()> onBackToCart;
  std::optional<QString> message;
};

class SaleSignalsPort : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~SaleSignalsPort() override = default;

  virtual std::optional<SaleConfirmation> confirmation() const = 0;
  // Empties the confirmation; a given id is remembered as handled, so a
  // later confirmation of the same sale is dropped.
  virtual void clearConfirmation(std::optional<QString> consumedSaleId) = 0;
  virtual std::optional<PaymentProgress> paymentInProgress() const = 0;
  virtual std::optional<StartSaleFailure> startSaleFailed() const = 0;
  // Trimmed; empty or "null" in any case is none; a leading "s-" removed.
  virtual std::optional<QString> normalizeSaleId(const std::optional<QString>& id) const = 0;

  // The tablet route's waiting state.
  virtual bool loadingVisible() const = 0;
  virtual const std::optional<TabletPaymentWaitingPage>& loadingModal() const = 0;
  virtual void setLoading(bool visible, std::optional<TabletPaymentWaitingPage> modal) = 0;

  Q_SIGNAL void confirmationChanged();
  Q_SIGNAL void paymentInProgressChanged();
  Q_SIGNAL void startSaleFailedChanged();
  Q_SIGNAL void loadingChanged();
};

// Where the payment screens leave to once a payment ended.
class PaymentExitPort {
 public:
  virtual ~PaymentExitPort() = default;
  // The whole stack becomes the sales screen.
  virtual void toSalesScreen() = 0;
  // Home and the table plan, after a table's bill was paid.
  virtual QCoro::Task<void> toTablePlanAfterPayment() = 0;
};

// The registry's instances, or null for each one not registered.
struct PaymentScreenServices {
  std::shared_ptr<PaymentBasketPort> basket;
  std::shared_ptr<PaymentCustomerPort> customers;
  std::shared_ptr<PaymentStarter> payments;
  std::shared_ptr<SaleSignalsPort> saleSignals;
  std::shared_ptr<PaymentExitPort> exits;
  std::shared_ptr<class PaymentChannelPolicy> channelPolicy;

  // The registry's; the members left null when not registered.
  static PaymentScreenServices fromRegistry();
};

}  // namespace oklavo
