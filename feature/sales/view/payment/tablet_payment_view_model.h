#pragma once
// The tablet payment route and its right-hand payment panel. The route
// (`TabletPaymentRouteModel`) shows the basket beside the panel, keeps the
// payment mode and the per-line selection, and draws the waiting overlay
// from the process-wide waiting state. The panel (`TabletPaymentViewModel`)
// lets the cashier attach a customer, pick a mode and a method, work on the
// method's page (cash keypad, card, open account) or on the split and
// per-line panels, hands every payment to the take-payment call, and
// follows the sale signals until the sale is confirmed:
//
//   choosing -> method page -> processing -> (unresolved | no response) -> left
//
// Each confirmation starts at most one payment: a second tap while one is
// being started or awaited does nothing. A split or per-line payment whose
// outcome never arrives (or whose sale is confirmed for another sale) offers
// the no-response page after the wait, which closes the overlay and keeps
// the plan.
//
// The card page and the route have their own headers (included at the end);
// the panel's following of a payment's outcome is in tablet_payment_outcome.cpp.

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "core/utils/clock.h"
#include "feature/sales/cubit/payment_mode_cubit.h"
#include "feature/sales/cubit/product_payment_plan_cubit.h"
#include "feature/sales/view/payment/cash_tender.h"
#include "feature/sales/view/payment/payment_panel_models.h"
#include "feature/sales/view/payment/payment_screen_ports.h"
#include "feature/sales/view/payment/tablet_card_payment_page_model.h"

namespace oklavo {

class SaleConfirmedSuccessListener;

// Whether a screen takes a confirmation: never when not relevant; when both
// normalised ids are present, only for the same sale; otherwise yes.
bool shouldConsumeSaleConfirmed(const std::optional<QString>& activeSaleId, bool relevant,
                                const std::optional<QString>& confirmedSaleId);

class TabletPaymentViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the tablet payment route")
  Q_PROPERTY(int paymentMode READ paymentMode NOTIFY changed)
  Q_PROPERTY(QVariantList modes READ modes CONSTANT)
  Q_PROPERTY(bool hasModeSegment READ hasModeSegment CONSTANT)
  Q_PROPERTY(QVariantList methods READ methods NOTIFY changed)
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
  Q_PROPERTY(QString page READ page NOTIFY changed)
  Q_PROPERTY(bool processing READ processing NOTIFY changed)
  Q_PROPERTY(bool unresolved READ unresolved NOTIFY changed)
  Q_PROPERTY(bool noResponse READ noResponse NOTIFY changed)
  Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY changed)
  Q_PROPERTY(QString customerName READ customerName NOTIFY changed)
  Q_PROPERTY(QString accountCustomer READ accountCustomer NOTIFY changed)
  Q_PROPERTY(QString accountTaxNumber READ accountTaxNumber NOTIFY changed)
  Q_PROPERTY(QString accountBalance READ accountBalance NOTIFY changed)
  Q_PROPERTY(QString cashReceived READ cashReceived NOTIFY changed)
  Q_PROPERTY(QString cashChange READ cashChange NOTIFY changed)
  Q_PROPERTY(QObject* cardPage READ cardPage NOTIFY changed)
  Q_PROPERTY(QObject* splitPanel READ splitPanel NOTIFY changed)
  Q_PROPERTY(QObject* linePanel READ linePanel NOTIFY changed)

 public:
  struct Options {
    std::chrono::milliseconds loadingTimeout{std::chrono::seconds(120)};
    TimerSource* timers = nullptr;
    // Warning toasts; the process-wide ones when empty.
    std::function<void(const QString&)> warn;
  };

  TabletPaymentViewModel(PaymentScreenServices services, std::shared_ptr<PaymentModeCubit> modeCubit,
                         std::shared_ptr<ProductPaymentPlanCubit> linePlan, Options options, QObject* parent = nullptr);
  ~TabletPaymentViewModel() override;

  int paymentMode() const { return int(mode_); }
  SalePaymentMode mode() const { return mode_; }
  QVariantList modes() const;
  bool hasModeSegment() const { return availableModes_.size() > 1; }
  QVariantList methods() const;
  int selectedIndex() const { return selectedIndex_.value_or(-1); }
  std::optional<PaymentType> selectedPaymentType() const { return selectedType_; }
  // "methods", "cash", "card" or "account".
  QString page() const;
  bool processing() const { return isProcessing_; }
  bool unresolved() const { return isUnresolved_; }
  bool noResponse() const { return isNoResponse_; }
  const std::optional<QString>& noResponseMessage() const { return noResponseMessage_; }
  bool hasCustomer() const;
  QString customerName() const;
  QString accountCustomer() const;
  QString accountTaxNumber() const;
  QString accountBalance() const;
  QString cashReceived() const { return cash_.receivedText(); }
  QString cashChange() const { return cash_.changeText(); }
  const TabletCashTender& cashTender() const { return cash_; }
  QObject* cardPage() const { return cardPage_.get(); }
  TabletCardPaymentPageModel* cardPageModel() const { return cardPage_.get(); }
  QObject* splitPanel() const { return splitPanel_.get(); }
  SplitPaymentPanelModel* splitPanelModel() const { return splitPanel_.get(); }
  QObject* linePanel() const { return linePanel_.get(); }
  LinePaymentPanelModel* linePanelModel() const { return linePanel_.get(); }

  Q_INVOKABLE void selectMethod(int index);
  Q_INVOKABLE void changeMode(int mode) { onPaymentModeChanged(SalePaymentMode(mode)); }
  Q_INVOKABLE void pickCustomer();
  Q_INVOKABLE void pressCashKey(const QString& key);
  Q_INVOKABLE static QString majorPart(const QString& text) { return TabletCashTender::majorPart(text); }
  Q_INVOKABLE static QString minorPart(const QString& text) { return TabletCashTender::minorPart(text); }
  Q_INVOKABLE void complete();
  Q_INVOKABLE void clearPaymentSelection();

  QCoro::Task<void> onPaymentMethodSelected(int index);
  QCoro::Task<void> pickCustomerTask();
  void onPaymentModeChanged(SalePaymentMode mode);
  // The complete action of the cash and open-account pages.
  QCoro::Task<void> handlePaymentCompletion();
  QCoro::Task<void> onPartialPlanSubmitted(PartialPaymentPlanState plan);
  QCoro::Task<void> onProductPlanSubmitted(ProductPaymentPlanState selection);
  // With `needsCustomer`, the open-account customer first (picked when none
  // is attached); then the payment `request` builds with the customer of
  // that moment.
  QCoro::Task<void> payAfterCustomer(bool needsCustomer, std::function<PaymentRequest()> request);

  // The actions of the no-response page.
  void retryAfterNoResponse();
  void backToCartAfterNoResponse();

  Q_SIGNAL void changed();

 private:
  QCoro::Task<void> drivePayment(PaymentRequest request);
  std::optional<QString> customerId() const;
  std::optional<QString> activePaymentSaleId() const;
  bool shouldHandleSaleConfirmed(const SaleConfirmation& data);
  void onPaymentInProgressChanged();
  void onStartSaleFailedChanged();
  void onSaleConfirmedSuccess();
  void onSaleConfirmedFailure();
  void onCustomerChanged();
  void onPaymentNotStarted();
  void returnFromPayment(bool confirmedSuccess);
  void publishLoadingState();
  std::optional<TabletPaymentWaitingPage> currentLoadingModal();
  void armLoadingTimeout();
  void cancelLoadingTimeout() { loadingTimer_.cancel(); }
  void startProcessing();
  void setMethod(std::optional<int> index, std::optional<PaymentType> type);
  void rebuildPanels();
  void warn(const QString& text);

  PaymentScreenServices services_;
  std::shared_ptr<PaymentModeCubit> modeCubit_;
  std::shared_ptr<ProductPaymentPlanCubit> linePlan_;
  Options options_;
  TimerSource& timers_;
  std::vector<SalePaymentMode> availableModes_;

  std::optional<int> selectedIndex_;
  std::optional<PaymentType> selectedType_;
  SalePaymentMode mode_ = SalePaymentMode::full;
  bool isProcessing_ = false;
  bool isUnresolved_ = false;
  bool isNoResponse_ = false;
  std::optional<QString> noResponseMessage_;
  TimerHandle loadingTimer_;
  // A confirmation (dialogs, checks, the start) is being worked on.
  bool confirming_ = false;
  bool choosing_ = false;

  TabletCashTender cash_;
  std::unique_ptr<TabletCardPaymentPageModel> cardPage_;
  std::unique_ptr<SplitPaymentPanelModel> splitPanel_;
  std::unique_ptr<LinePaymentPanelModel> linePanel_;
  std::unique_ptr<SaleConfirmedSuccessListener> listener_;
  std::optional<PaymentCustomer> lastCustomer_;
};

}  // namespace oklavo

// The route's own header; this one include still gives the whole screen.
#include "feature/sales/view/payment/tablet_payment_route_model.h"
