#pragma once
// The phone payment page of the basket screen and its cash sheet. The
// cashier pays the whole basket with one tile (card, cash, open account),
// or, where the terminal allows it, splits it or pays selected lines. Cash
// opens the cash sheet; open account opens the customer sheet; card starts
// at once. A sale of 12.000 TL or more needs a customer with complete
// invoice data before cash or card. Each confirmation starts at most one
// payment: a second tap while one is being started does nothing. After a
// confirmed sale the pager turns back to the basket page, or the table plan
// shows for a table's bill; a per-line payment stays while lines are left.

#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include <chrono>

#include "core/utils/clock.h"
#include "feature/sales/model/payment_type_list.h"
#include "feature/sales/view/payment/cash_tender.h"
#include "feature/sales/view/payment/payment_panel_models.h"
#include "feature/sales/view/payment/payment_screen_ports.h"

namespace oklavo {

class SaleConfirmedSuccessListener;

// The cash sheet: the received amount on the keypad, the change worked out
// from it, and the completion that hands both on.
class CashSalesModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the payment page")
  Q_PROPERTY(QString receivedText READ receivedText NOTIFY changed)
  Q_PROPERTY(QString changeText READ changeText NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  using Pay = std::function<QCoro::Task<void>(PaymentRequest)>;

  // `pay` takes the payment (the page's, so that one runs at a time).
  CashSalesModel(double totalAmount, std::optional<QString> customerId, Pay pay,
                 std::function<void(const QString&)> warn, std::function<void()> close, QObject* parent = nullptr);

  QString receivedText() const { return tender_.receivedText(); }
  QString changeText() const { return tender_.changeText(); }
  bool busy() const { return busy_; }
  const PhoneCashTender& tender() const { return tender_; }

  Q_INVOKABLE void press(const QString& key);
  Q_INVOKABLE void complete();
  Q_INVOKABLE void cancel();
  // Received above 0 but below the total: the warning and nothing else.
  // Otherwise one payment with the received amount and its change, then the
  // sheet closes whatever the outcome.
  QCoro::Task<void> completePayment();

  Q_SIGNAL void changed();

 private:
  PhoneCashTender tender_;
  std::optional<QString> customerId_;
  Pay pay_;
  std::function<void(const QString&)> warn_;
  std::function<void()> close_;
  bool busy_ = false;
};

class PaymentTypeViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int paymentMode READ paymentMode NOTIFY changed)
  Q_PROPERTY(QVariantList modes READ modes CONSTANT)
  Q_PROPERTY(bool hasModeSegment READ hasModeSegment CONSTANT)
  Q_PROPERTY(QVariantList tiles READ tiles CONSTANT)
  Q_PROPERTY(int selectedTile READ selectedTile NOTIFY changed)
  Q_PROPERTY(QObject* cashSheet READ cashSheet NOTIFY changed)
  Q_PROPERTY(bool accountSheetOpen READ accountSheetOpen NOTIFY changed)
  Q_PROPERTY(QString accountCustomer READ accountCustomer NOTIFY changed)
  Q_PROPERTY(QString accountTaxNumber READ accountTaxNumber NOTIFY changed)
  Q_PROPERTY(QString accountBalance READ accountBalance NOTIFY changed)
  Q_PROPERTY(QObject* splitPanel READ splitPanel NOTIFY changed)
  Q_PROPERTY(QObject* linePanel READ linePanel NOTIFY changed)

 public:
  struct Options {
    std::function<void(const QString&)> warn;
    TimerSource* timers = nullptr;
    // How long a started payment blocks the next one without an outcome.
    std::chrono::milliseconds outcomeWait{std::chrono::seconds(120)};
  };

  explicit PaymentTypeViewModel(QObject* parent = nullptr);
  PaymentTypeViewModel(PaymentScreenServices services, Options options, QObject* parent = nullptr);
  ~PaymentTypeViewModel() override;

  int paymentMode() const { return int(mode_); }
  QVariantList modes() const;
  bool hasModeSegment() const { return availableModes_.size() > 1; }
  QVariantList tiles() const;
  int selectedTile() const { return selectedTile_.value_or(-1); }
  QObject* cashSheet() const { return cashSheet_.get(); }
  CashSalesModel* cashSheetModel() const { return cashSheet_.get(); }
  bool accountSheetOpen() const { return accountCustomer_.has_value(); }
  QString accountCustomer() const;
  QString accountTaxNumber() const;
  QString accountBalance() const;
  QObject* splitPanel() const { return splitPanel_.get(); }
  SplitPaymentPanelModel* splitPanelModel() const { return splitPanel_.get(); }
  QObject* linePanel() const { return linePanel_.get(); }
  LinePaymentPanelModel* linePanelModel() const { return linePanel_.get(); }

  Q_INVOKABLE void tapTile(int index);
  Q_INVOKABLE void changeMode(int mode);
  Q_INVOKABLE void completeAccount();
  Q_INVOKABLE void cancelAccount();
  Q_INVOKABLE void closeCashSheet();

  QCoro::Task<void> onPaymentTypeSelected(int index);
  QCoro::Task<void> completeAccountPayment();
  QCoro::Task<void> onPartialPlanSubmitted(PartialPaymentPlanState plan);
  QCoro::Task<void> onProductPlanSubmitted(ProductPaymentPlanState selection);

  // One payment; a call while another runs, or while a started one still
  // waits for its outcome, does nothing.
  QCoro::Task<void> pay(PaymentRequest request);
  // With `needsCustomer`, the open-account customer first (picked when none
  // is attached); then the payment `request` builds with the customer of
  // that moment.
  QCoro::Task<void> payAfterCustomer(bool needsCustomer, std::function<PaymentRequest()> request);
  // A started payment's outcome has not come yet: no new payment starts.
  bool awaitingOutcome() const { return awaitingOutcome_; }

  Q_SIGNAL void changed();

 private:
  void outcomeArrived();
  std::optional<QString> customerId() const;
  void onSaleConfirmedSuccess();
  void rebuildPanels();
  void warn(const QString& text);

  PaymentScreenServices services_;
  Options options_;
  std::vector<SalePaymentMode> availableModes_;
  SalePaymentMode mode_ = SalePaymentMode::full;
  std::optional<int> selectedTile_;
  bool paying_ = false;
  bool choosing_ = false;
  bool awaitingOutcome_ = false;
  int outcomes_ = 0;
  TimerHandle outcomeTimer_;
  std::unique_ptr<CashSalesModel> cashSheet_;
  std::optional<PaymentCustomer> accountCustomer_;
  std::unique_ptr<SplitPaymentPanelModel> splitPanel_;
  std::unique_ptr<LinePaymentPanelModel> linePanel_;
  std::unique_ptr<SaleConfirmedSuccessListener> listener_;
};

}  // namespace oklavo
