#pragma once
// The payment screens' neighbours as they see them: the basket engine, the
// customer of the sale, and where they leave to after a payment.

#include <functional>
#include <memory>

#include "core/customer/customer_model.h"
#include "feature/sales/view/payment/payment_screen_ports.h"

namespace oklavo {

class BasketCubit;
class SelectedCustomerCubit;

// The registry's basket engine (`PaymentBasketPort`).
class PaymentBasketAdapter final : public PaymentBasketPort {
 public:
  explicit PaymentBasketAdapter(std::shared_ptr<BasketCubit> basket);

  double totalAmount() const override;
  std::optional<QString> basketId() const override;
  std::vector<PaymentBasketLine> lines() const override;
  bool hasPayableItems() const override;
  std::optional<QString> startedSaleId() const override;
  bool isTableMode() const override;
  void setMobileScreenPageIndex(int index) override;

 private:
  void onBasketState();

  std::shared_ptr<BasketCubit> basket_;
  int startSaleKind_ = 0;
  QString startSaleMessage_;
};

// The customer of the sale for the payment screens: the registry's
// `SelectedCustomerCubit`, one customer for the whole sale. The picker is
// the kit's customer dialog over the current window; the invoice-data
// checks are hooks the customer accounts fill in; the warning is the
// process-wide alert.
class PaymentCustomerAdapter final : public PaymentCustomerPort {
 public:
  using InvoiceCheck = std::function<QCoro::Task<std::optional<QString>>(QString)>;
  using InvoiceEdit = std::function<QCoro::Task<void>(QString, int)>;

  explicit PaymentCustomerAdapter(std::shared_ptr<SelectedCustomerCubit> customer);

  std::optional<PaymentCustomer> selected() const override;
  void select(const PaymentCustomer& customer) override;
  void clear();
  QCoro::Task<std::optional<PaymentCustomer>> pick() override;
  QCoro::Task<bool> showWarning(QString message) override;
  QCoro::Task<std::optional<QString>> incompleteInvoiceMessage(QString customerId) override;
  QCoro::Task<void> editInvoiceInfo(QString customerId, int horizontalInset) override;

  void setInvoiceCheck(InvoiceCheck check, InvoiceEdit edit) {
    check_ = std::move(check);
    edit_ = std::move(edit);
  }

  static PaymentCustomer toPaymentCustomer(const CustomerModel& customer);

 private:
  std::shared_ptr<SelectedCustomerCubit> customer_;
  // The record the picker last handed back, kept whole for its selection.
  std::optional<CustomerModel> lastPicked_;
  InvoiceCheck check_;
  InvoiceEdit edit_;
};

// The take-payment call of the registry's payment handler.
class PaymentStarterAdapter final : public PaymentStarter {
 public:
  QCoro::Task<bool> handlePayment(QPointer<QObject> context, PaymentRequest request) override;
};

// The process-wide sale outcome notifiers. The waiting page's actions stay
// here, beside the record the notifier publishes.
class SaleSignalsAdapter final : public SaleSignalsPort {
 public:
  SaleSignalsAdapter();
  ~SaleSignalsAdapter() override;

  std::optional<SaleConfirmation> confirmation() const override;
  void clearConfirmation(std::optional<QString> consumedSaleId) override;
  std::optional<PaymentProgress> paymentInProgress() const override;
  std::optional<StartSaleFailure> startSaleFailed() const override;
  std::optional<QString> normalizeSaleId(const std::optional<QString>& id) const override;
  bool loadingVisible() const override;
  const std::optional<TabletPaymentWaitingPage>& loadingModal() const override { return page_; }
  void setLoading(bool visible, std::optional<TabletPaymentWaitingPage> page) override;

 private:
  std::optional<TabletPaymentWaitingPage> page_;
  int confirmedListener_ = 0;
  int progressListener_ = 0;
  int failedListener_ = 0;
  int visibleListener_ = 0;
};

// Leaving the payment screens through the registry's router.
class PaymentExitAdapter final : public PaymentExitPort {
 public:
  void toSalesScreen() override;
  QCoro::Task<void> toTablePlanAfterPayment() override;
};

}  // namespace oklavo
