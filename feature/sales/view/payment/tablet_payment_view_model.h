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

namespace oklavo {

class SaleConfirmedSuccessListener;

// Whether a screen takes a confirmation: never when not relevant; when both
// normalised ids are present, only for the same sale; otherwise yes.
bool shouldConsumeSaleConfirmed(const std::optional<QString>& activeSaleId, bool relevant,
                                const std::optional<QString>& confirmedSaleId);

// The card page: starts the card payment when shown, publishes the waiting
// state itself, and shows the failure or the unresolved text.
class TabletCardPaymentPageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the tablet payment view")
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  Q_PROPERTY(bool unresolved READ unresolved NOTIFY changed)
  Q_PROPERTY(bool waiting READ waiting NOTIFY changed)

 public:
  TabletCardPaymentPageModel(PaymentScreenServices services, std::optional<QString> customerId, double totalAmount,
                             std::chrono::milliseconds timeout, TimerSource* timers, std::function<void()> onCancel,
                             QObject* parent = nullptr);
  ~TabletCardPaymentPageModel() override;

  QString errorMessage() const { return errorMessage_.value_or(QString()); }
  bool unresolved() const { return unresolved_; }
  bool waiting() const { return !errorMessage_ && !unresolved_; }

  // The retry button; does nothing while an attempt is being started.
  Q_INVOKABLE void retry();
  QCoro::Task<void> startPayment();

  // The text shown for a failed start.
  static QString messageFor(const std::exception& error);

  Q_SIGNAL void changed();

 private:
  void publish();

  PaymentScreenServices services_;
  std::optional<QString> customerId_;
  double total_;
  std::chrono::milliseconds timeout_;
  TimerSource& timers_;
  std::function<void()> onCancel_;
  std::optional<QString> errorMessage_;
  bool unresolved_ = false;
  bool starting_ = false;
  TimerHandle timer_;
};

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

// The route: the basket beside the payment panel, the mode and the per-line
// selection, and the waiting overlay.
class TabletPaymentRouteModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* payment READ payment CONSTANT)
  Q_PROPERTY(QVariantList lines READ lines NOTIFY basketChanged)
  Q_PROPERTY(QString totalText READ totalText NOTIFY basketChanged)
  Q_PROPERTY(bool lineSelection READ lineSelection NOTIFY basketChanged)
  Q_PROPERTY(bool overlayVisible READ overlayVisible NOTIFY loadingChanged)
  Q_PROPERTY(bool hasModal READ hasModal NOTIFY loadingChanged)
  Q_PROPERTY(int modalMode READ modalMode NOTIFY loadingChanged)
  Q_PROPERTY(QString modalTitle READ modalTitle NOTIFY loadingChanged)
  Q_PROPERTY(QString modalBody READ modalBody NOTIFY loadingChanged)
  Q_PROPERTY(bool modalAnimation READ modalAnimation NOTIFY loadingChanged)
  Q_PROPERTY(bool modalCanRetry READ modalCanRetry NOTIFY loadingChanged)
  Q_PROPERTY(bool modalCanGoBack READ modalCanGoBack NOTIFY loadingChanged)

 public:
  // Over the registry's services.
  explicit TabletPaymentRouteModel(QObject* parent = nullptr);
  TabletPaymentRouteModel(PaymentScreenServices services, TabletPaymentViewModel::Options options,
                          QObject* parent = nullptr);
  ~TabletPaymentRouteModel() override;

  QObject* payment() const { return view_.get(); }
  TabletPaymentViewModel& view() const { return *view_; }
  ProductPaymentPlanCubit& linePlan() const { return *linePlan_; }
  QVariantList lines() const;
  QString totalText() const;
  bool lineSelection() const { return modeCubit_->state() == SalePaymentMode::product; }
  bool overlayVisible() const;
  bool hasModal() const;
  int modalMode() const;
  QString modalTitle() const;
  QString modalBody() const;
  bool modalAnimation() const;
  bool modalCanRetry() const;
  bool modalCanGoBack() const;

  Q_INVOKABLE void toggleLine(const QString& lineId) { linePlan_->toggleItemSelection(lineId); }
  Q_INVOKABLE void retry();
  Q_INVOKABLE void backToCart();
  Q_INVOKABLE void goBack();

  Q_SIGNAL void basketChanged();
  Q_SIGNAL void loadingChanged();

 private:
  void onBasketChanged();

  PaymentScreenServices services_;
  std::shared_ptr<PaymentModeCubit> modeCubit_;
  std::shared_ptr<ProductPaymentPlanCubit> linePlan_;
  std::unique_ptr<TabletPaymentViewModel> view_;
  std::vector<PaymentBasketLine> lastLines_;
};

}  // namespace oklavo
