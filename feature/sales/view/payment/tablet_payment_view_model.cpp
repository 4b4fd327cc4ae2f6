#include "feature/sales/view/payment/tablet_payment_view_model.h"

#include <QTimer>
#include <stdexcept>

#include "app/kit/loading_overlay.h"
#include "app/navigation/app_navigator.h"
#include "app/overlay/app_scaffold_messenger.h"
#include "core/config/error_message_config.h"
#include "core/diagnostics/log_categories.h"
#include "core/http/http_types.h"
#include "core/payment_flow/payment_channel_policy.h"
#include "core/router/app_router.h"
#include "core/utils/formatters.h"
#include "core/utils/project_logger.h"
#include "feature/sales/model/kurus.h"
#include "feature/sales/model/product_payment_item_mapper.h"
#include "feature/sales/view/payment/payment_customer_rules.h"
#include "feature/sales/view/payment/payment_screen_common.h"
#include "feature/sales/view/payment/payment_screen_steps.h"
#include "feature/sales/view/payment/payment_user_action.h"
#include "feature/sales/view/payment/sale_confirmed_listener.h"
#include "l10n/payment_screen_texts_tr.h"

namespace oklavo {

namespace t = texts::payment_screen;

namespace {

PosIntegrationType integrationOf(const PaymentScreenServices& services) {
  return services.channelPolicy ? services.channelPolicy->posIntegrationType() : PosIntegrationType::tesvo;
}

}  // namespace

bool shouldConsumeSaleConfirmed(const std::optional<QString>& activeSaleId, bool relevant,
                                const std::optional<QString>& confirmedSaleId) {
  if (!relevant) return false;
  if (activeSaleId && confirmedSaleId) return *activeSaleId == *confirmedSaleId;
  return true;
}

// ---------------------------------------------------------------- card page

TabletCardPaymentPageModel::TabletCardPaymentPageModel(PaymentScreenServices services,
                                                       std::optional<QString> customerId, double totalAmount,
                                                       std::chrono::milliseconds timeout, TimerSource* timers,
                                                       std::function<void()> onCancel, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      customerId_(std::move(customerId)),
      total_(totalAmount),
      timeout_(timeout),
      timers_(timersOr(timers)),
      onCancel_(std::move(onCancel)) {}

TabletCardPaymentPageModel::~TabletCardPaymentPageModel() {
  timer_.cancel();
  // After the current event, so that a page closing while the screen is
  // rebuilt does not write the waiting state in the middle of it.
  if (std::shared_ptr<SaleSignalsPort> port = services_.saleSignals) {
    QTimer::singleShot(0, port.get(), [port] { port->setLoading(false, std::nullopt); });
  }
}

void TabletCardPaymentPageModel::publish() {
  if (!services_.saleSignals) return;
  const bool visible = waiting();
  services_.saleSignals->setLoading(visible, visible ? std::optional(TabletPaymentWaitingPage{}) : std::nullopt);
}

QString TabletCardPaymentPageModel::messageFor(const std::exception& error) {
  if (std::optional<QString> gateway = ErrorMessageConfig::getApiGatewayMessage(ErrorValue(error))) return *gateway;
  const QString text = QString::fromUtf8(error.what());
  if (ErrorMessageConfig::extractErrorCode(text)) {
    if (std::optional<QString> known = ErrorMessageConfig::getErrorCodeMessageFromText(text)) return *known;
    return ErrorMessageConfig::resolveGeneric(QStringLiteral("creditCardPayment.unknownErrorCode"), ErrorValue(error));
  }
  if (dynamic_cast<const std::logic_error*>(&error) && !text.isEmpty()) return text;
  if (const auto* failure = dynamic_cast<const http::HttpFailure*>(&error)) {
    switch (failure->kind()) {
      case http::FailureKind::ConnectionTimeout:
      case http::FailureKind::SendTimeout:
      case http::FailureKind::ReceiveTimeout:
        return t::timeoutMessage();
      case http::FailureKind::ConnectionError:
        return t::deviceUnreachable();
      default:
        break;
    }
  }
  return ErrorMessageConfig::resolveGeneric(QStringLiteral("creditCardPayment.unmappedError"), ErrorValue(error));
}

void TabletCardPaymentPageModel::retry() {
  startUserAction("OdemeAlButtonTablet", this, &TabletCardPaymentPageModel::startPayment);
}

QCoro::Task<void> TabletCardPaymentPageModel::startPayment() {
  if (starting_ || !services_.payments) co_return;
  QPointer<TabletCardPaymentPageModel> self(this);
  starting_ = true;
  timer_.cancel();
  errorMessage_.reset();
  unresolved_ = false;
  Q_EMIT changed();
  publish();
  PaymentRequest request{.customerId = customerId_, .paymentType = PaymentType::creditCard, .totalAmount = total_};
  std::optional<QString> failure;
  bool started = false;
  try {
    const QPointer<QObject> context(this);
    started = co_await services_.payments->handlePayment(context, request);
  } catch (const std::exception& error) {
    failure = messageFor(error);
  }
  if (!self) co_return;
  starting_ = false;
  if (failure) {
    timer_.cancel();
    errorMessage_ = failure;
    Q_EMIT changed();
    publish();
    co_return;
  }
  if (!started) {
    if (onCancel_) onCancel_();
    co_return;
  }
  timer_ = timers_.singleShot(timeout_, [self] {
    if (!self || self->errorMessage_) return;
    self->unresolved_ = true;
    Q_EMIT self->changed();
    self->publish();
  });
}

// ---------------------------------------------------------------- view

TabletPaymentViewModel::TabletPaymentViewModel(PaymentScreenServices services,
                                               std::shared_ptr<PaymentModeCubit> modeCubit,
                                               std::shared_ptr<ProductPaymentPlanCubit> linePlan, Options options,
                                               QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      modeCubit_(std::move(modeCubit)),
      linePlan_(std::move(linePlan)),
      options_(std::move(options)),
      timers_(timersOr(options_.timers)),
      availableModes_(SalePaymentModeList::forIntegration(integrationOf(services_))) {
  if (!modeCubit_) modeCubit_ = std::make_shared<PaymentModeCubit>();
  if (!linePlan_) {
    std::vector<PaymentBasketLine> lines = services_.basket ? services_.basket->lines() : std::vector<PaymentBasketLine>{};
    linePlan_ = std::make_shared<ProductPaymentPlanCubit>(buildProductPaymentSelectableItems(lines));
  }
  if (SaleSignalsPort* port = services_.saleSignals.get()) {
    port->clearConfirmation(std::nullopt);
    connect(port, &SaleSignalsPort::paymentInProgressChanged, this,
            &TabletPaymentViewModel::onPaymentInProgressChanged);
    connect(port, &SaleSignalsPort::startSaleFailedChanged, this, &TabletPaymentViewModel::onStartSaleFailedChanged);
    QPointer<TabletPaymentViewModel> self(this);
    listener_ = std::make_unique<SaleConfirmedSuccessListener>(
        services_.saleSignals,
        [self](const SaleConfirmation& data) { return self && self->shouldHandleSaleConfirmed(data); },
        [self] {
          if (self) self->onSaleConfirmedSuccess();
        },
        [self] {
          if (self) self->onSaleConfirmedFailure();
        });
  }
  if (PaymentCustomerPort* customers = services_.customers.get()) {
    lastCustomer_ = customers->selected();
    connect(customers, &PaymentCustomerPort::selectedChanged, this, &TabletPaymentViewModel::onCustomerChanged);
  }
  if (PaymentBasketPort* basket = services_.basket.get()) {
    connect(basket, &PaymentBasketPort::changed, this, [this] {
      if (splitPanel_ && services_.basket) splitPanel_->updateTotal(services_.basket->totalAmount());
    });
    // A card payment's start has an answer: the app-wide loading overlay goes.
    connect(basket, &PaymentBasketPort::startSaleStateChanged, this, [this] {
      if (selectedType_ == PaymentType::creditCard) LoadingOverlay::hide();
    });
  }
}

TabletPaymentViewModel::~TabletPaymentViewModel() {
  loadingTimer_.cancel();
  listener_.reset();
  cardPage_.reset();
  if (services_.saleSignals) services_.saleSignals->setLoading(false, std::nullopt);
}

QVariantList TabletPaymentViewModel::modes() const { return paymentModeItems(availableModes_); }

QVariantList TabletPaymentViewModel::methods() const { return paymentMethodTiles(integrationOf(services_)); }

QString TabletPaymentViewModel::page() const {
  if (mode_ != SalePaymentMode::full || !selectedType_) return QStringLiteral("methods");
  switch (*selectedType_) {
    case PaymentType::cash:
      return QStringLiteral("cash");
    case PaymentType::creditCard:
      return QStringLiteral("card");
    case PaymentType::currentAccount:
      return hasCustomer() ? QStringLiteral("account") : QStringLiteral("methods");
    default:
      return QStringLiteral("methods");
  }
}

bool TabletPaymentViewModel::hasCustomer() const { return services_.customers && services_.customers->selected(); }

QString TabletPaymentViewModel::customerName() const {
  if (!services_.customers) return {};
  const std::optional<PaymentCustomer> c = services_.customers->selected();
  return c ? c->name : QString();
}

QString TabletPaymentViewModel::accountCustomer() const {
  const auto c = services_.customers ? services_.customers->selected() : std::nullopt;
  return c ? tabletOpenAccountFields(*c).customer : QString();
}

QString TabletPaymentViewModel::accountTaxNumber() const {
  const auto c = services_.customers ? services_.customers->selected() : std::nullopt;
  return c ? tabletOpenAccountFields(*c).taxNumber : QString();
}

QString TabletPaymentViewModel::accountBalance() const {
  const auto c = services_.customers ? services_.customers->selected() : std::nullopt;
  return c ? tabletOpenAccountFields(*c).balance : QString();
}

std::optional<QString> TabletPaymentViewModel::customerId() const { return selectedCustomerId(services_.customers); }

void TabletPaymentViewModel::warn(const QString& text) { showPaymentWarning(options_.warn, text); }

void TabletPaymentViewModel::pressCashKey(const QString& key) {
  cash_.press(key);
  Q_EMIT changed();
}

void TabletPaymentViewModel::selectMethod(int index) {
  startUserAction("OdemeAlTablet", this, &TabletPaymentViewModel::onPaymentMethodSelected, index);
}

void TabletPaymentViewModel::pickCustomer() {
  startUserAction("OdemeAlTablet", this, &TabletPaymentViewModel::pickCustomerTask);
}

void TabletPaymentViewModel::complete() {
  startUserAction("OdemeAlButtonTablet", this, &TabletPaymentViewModel::handlePaymentCompletion);
}

QCoro::Task<void> TabletPaymentViewModel::pickCustomerTask() {
  if (!services_.customers) co_return;
  QPointer<TabletPaymentViewModel> self(this);
  std::optional<PaymentCustomer> picked = co_await services_.customers->pick();
  if (!self || !picked) co_return;
  services_.customers->select(*picked);
}

void TabletPaymentViewModel::setMethod(std::optional<int> index, std::optional<PaymentType> type) {
  selectedIndex_ = index;
  selectedType_ = type;
  cardPage_.reset();
  if (type == PaymentType::cash) cash_ = TabletCashTender(basketTotal(services_));
  if (type == PaymentType::creditCard) {
    QPointer<TabletPaymentViewModel> self(this);
    cardPage_ = std::make_unique<TabletCardPaymentPageModel>(
        services_, customerId(), basketTotal(services_), options_.loadingTimeout,
        options_.timers, [self] {
          // Deferred: the page that calls this is destroyed by it.
          if (self) QTimer::singleShot(0, self.data(), [self] {
              if (self) self->clearPaymentSelection();
            });
        });
    // The card payment starts once the page is up.
    QPointer<TabletCardPaymentPageModel> page(cardPage_.get());
    QTimer::singleShot(0, page.data(), [page] {
      if (page) startUserAction("OdemeAlTablet", page.data(), &TabletCardPaymentPageModel::startPayment);
    });
  }
  Q_EMIT changed();
}

QCoro::Task<void> TabletPaymentViewModel::onPaymentMethodSelected(int index) {
  const QVariantList tiles = methods();
  if (index < 0 || index >= tiles.size() || choosing_ || confirming_ || isProcessing_) co_return;
  const PaymentType type = PaymentType(tiles.at(index).toMap().value(QStringLiteral("type")).toInt());
  QPointer<TabletPaymentViewModel> self(this);
  choosing_ = true;
  if (type == PaymentType::currentAccount && !hasCustomer()) {
    std::optional<PaymentCustomer> picked = co_await customerOrPick(services_.customers);
    if (!self) co_return;
    if (!picked) {
      choosing_ = false;
      co_return;
    }
  }
  const double total = basketTotal(services_);
  if ((type == PaymentType::cash || type == PaymentType::creditCard) && total >= kLargeSaleThreshold) {
    const QPointer<QObject> screen(this);
    const bool ok = co_await ensureLargeSaleCustomer(services_.customers, screen, 40);
    if (!self) co_return;
    if (!ok) {
      choosing_ = false;
      co_return;
    }
  }
  choosing_ = false;
  setMethod(index, type);
}

void TabletPaymentViewModel::onPaymentModeChanged(SalePaymentMode mode) {
  if (mode == mode_ || isProcessing_) return;
  modeCubit_->select(mode);
  mode_ = mode;
  isProcessing_ = isUnresolved_ = isNoResponse_ = false;
  cancelLoadingTimeout();
  setMethod(std::nullopt, std::nullopt);
  rebuildPanels();
  publishLoadingState();
}

void TabletPaymentViewModel::rebuildPanels() {
  splitPanel_.reset();
  linePanel_.reset();
  PaymentModePanels panels = makePaymentModePanels(this, mode_, services_, linePlan_,
                                                   &TabletPaymentViewModel::onPartialPlanSubmitted,
                                                   &TabletPaymentViewModel::onProductPlanSubmitted);
  splitPanel_ = std::move(panels.split);
  linePanel_ = std::move(panels.lines);
  Q_EMIT changed();
}

void TabletPaymentViewModel::startProcessing() {
  isProcessing_ = true;
  isUnresolved_ = false;
  isNoResponse_ = false;
  publishLoadingState();
  armLoadingTimeout();
  Q_EMIT changed();
}

QCoro::Task<void> TabletPaymentViewModel::drivePayment(PaymentRequest request) {
  QPointer<TabletPaymentViewModel> self(this);
  const QPointer<QObject> context(this);
  const bool started = co_await handOnPayment(services_.payments, context, std::move(request));
  if (!self) co_return;
  if (!started) onPaymentNotStarted();
}

QCoro::Task<void> TabletPaymentViewModel::handlePaymentCompletion() {
  if (!selectedType_ || confirming_ || isProcessing_ || !services_.payments) co_return;
  QPointer<TabletPaymentViewModel> self(this);
  confirming_ = true;
  const PaymentType type = *selectedType_;
  const double total = basketTotal(services_);
  if (type == PaymentType::cash && total >= kLargeSaleThreshold) {
    const QPointer<QObject> screen(this);
    const bool ok = co_await ensureLargeSaleCustomer(services_.customers, screen, 40);
    if (!self) co_return;
    if (!ok) {
      confirming_ = false;
      co_return;
    }
  }
  startProcessing();
  PaymentRequest request{.customerId = customerId(), .paymentType = type, .totalAmount = total};
  if (type == PaymentType::cash) {
    const double received = cash_.received();
    if (cashBelowTotal(received, total)) {
      warn(t::cashBelowTotal());
      onPaymentNotStarted();
      confirming_ = false;
      co_return;
    }
    // The change is worked out here from what was received, never typed.
    request.cashAmount = received;
    request.changeAmount = cashChangeAmount(received, total);
  } else {
    request.showProcessingOverlay = false;
  }
  co_await drivePayment(std::move(request));
  if (!self) co_return;
  confirming_ = false;
}

QCoro::Task<void> TabletPaymentViewModel::onPartialPlanSubmitted(PartialPaymentPlanState plan) {
  if (confirming_ || isProcessing_ || !services_.payments) co_return;
  const PartialPaymentPlan built = plan.toPlan(basketIdOf(services_));
  if (std::optional<QString> error = built.validationError()) {
    warn(*error);
    co_return;
  }
  confirming_ = true;
  // Into locals first: no temporaries inside the awaited call.
  const bool needsCustomer = planNeedsCustomer(built);
  std::function<PaymentRequest()> request = [this, built] { return partialPaymentRequest(customerId(), built); };
  co_await payAfterCustomer(needsCustomer, std::move(request));
}

QCoro::Task<void> TabletPaymentViewModel::onProductPlanSubmitted(ProductPaymentPlanState selection) {
  if (!selection.canSubmit() || confirming_ || isProcessing_ || !services_.payments) co_return;
  confirming_ = true;
  const bool needsCustomer = selection.selectedMethod == PaymentType::currentAccount;
  std::function<PaymentRequest()> request = [this, selection] { return productPaymentRequest(customerId(), selection); };
  co_await payAfterCustomer(needsCustomer, std::move(request));
}

QCoro::Task<void> TabletPaymentViewModel::payAfterCustomer(bool needsCustomer, std::function<PaymentRequest()> request) {
  QPointer<TabletPaymentViewModel> self(this);
  if (needsCustomer && !hasCustomer()) {
    std::optional<PaymentCustomer> picked = co_await customerOrPick(services_.customers);
    if (!self) co_return;
    if (!picked) {
      confirming_ = false;
      co_return;
    }
  }
  startProcessing();
  PaymentRequest payment = request();
  co_await drivePayment(std::move(payment));
  if (!self) co_return;
  confirming_ = false;
}

void TabletPaymentViewModel::onPaymentNotStarted() {
  cancelLoadingTimeout();
  isProcessing_ = false;
  isNoResponse_ = false;
  publishLoadingState();
  Q_EMIT changed();
}

void TabletPaymentViewModel::clearPaymentSelection() {
  isProcessing_ = isUnresolved_ = isNoResponse_ = false;
  cancelLoadingTimeout();
  setMethod(std::nullopt, std::nullopt);
  publishLoadingState();
}

std::optional<QString> TabletPaymentViewModel::activePaymentSaleId() const {
  if (!services_.basket || !services_.saleSignals) return std::nullopt;
  return services_.saleSignals->normalizeSaleId(services_.basket->startedSaleId());
}

bool TabletPaymentViewModel::shouldHandleSaleConfirmed(const SaleConfirmation& data) {
  const bool relevant = selectedType_ || isProcessing_ || isUnresolved_ || isNoResponse_;
  const std::optional<QString> active = activePaymentSaleId();
  const std::optional<QString> confirmed = services_.saleSignals->normalizeSaleId(data.saleId);
  const bool take = shouldConsumeSaleConfirmed(active, relevant, confirmed);
  if (!take && isProcessing_ && mode_ != SalePaymentMode::full && !isNoResponse_ && active && confirmed) {
    // The outcome of another sale while a split or per-line payment waits:
    // offer the way back instead of dimming the screen on.
    ProjectLogger::info(
        lcSales(),
        QStringLiteral("Başka bir satışın sonucu geldi, parçalı/ürün bazlı ödeme bekliyor. Aktif: %1 gelen: %2")
            .arg(*active, *confirmed));
    cancelLoadingTimeout();
    isNoResponse_ = true;
    publishLoadingState();
    Q_EMIT changed();
  }
  return take;
}

void TabletPaymentViewModel::onPaymentInProgressChanged() {
  const std::optional<PaymentProgress> data = services_.saleSignals->paymentInProgress();
  if (!data || !isProcessing_ || isUnresolved_) return;
  const std::optional<QString> active = activePaymentSaleId();
  const std::optional<QString> reported = services_.saleSignals->normalizeSaleId(data->saleId);
  if (active && reported && *active != *reported) return;
  // A split or per-line payment keeps its wait, so that its way back still comes.
  if (mode_ == SalePaymentMode::full) cancelLoadingTimeout();
  isUnresolved_ = true;
  isNoResponse_ = false;
  publishLoadingState();
  Q_EMIT changed();
}

void TabletPaymentViewModel::onStartSaleFailedChanged() {
  const std::optional<StartSaleFailure> data = services_.saleSignals->startSaleFailed();
  if (!data) return;
  if (!shouldConsumeSaleConfirmed(activePaymentSaleId(), isProcessing_,
                                  services_.saleSignals->normalizeSaleId(data->saleId)))
    return;
  cancelLoadingTimeout();
  isUnresolved_ = false;
  isNoResponse_ = true;
  const QString message = data->message.value_or(QString()).trimmed();
  noResponseMessage_ = message.isEmpty() ? t::startFailedDefault() : message;
  publishLoadingState();
  Q_EMIT changed();
}

void TabletPaymentViewModel::onSaleConfirmedSuccess() {
  cancelLoadingTimeout();
  if (isUnresolved_ || isNoResponse_) {
    isUnresolved_ = isNoResponse_ = false;
    publishLoadingState();
  }
  if (mode_ == SalePaymentMode::product) {
    isProcessing_ = false;
    publishLoadingState();
    Q_EMIT changed();
    if (services_.basket && services_.basket->hasPayableItems()) return;
  }
  // The route is left; the overlay goes with the wait it showed.
  isProcessing_ = false;
  publishLoadingState();
  returnFromPayment(true);
}

void TabletPaymentViewModel::onSaleConfirmedFailure() {
  cancelLoadingTimeout();
  isProcessing_ = isUnresolved_ = isNoResponse_ = false;
  publishLoadingState();
  if (mode_ != SalePaymentMode::product) {
    clearPaymentSelection();
  } else {
    Q_EMIT changed();
  }
}

void TabletPaymentViewModel::onCustomerChanged() {
  const std::optional<PaymentCustomer> now = services_.customers->selected();
  if (now != lastCustomer_) publishLoadingState();
  lastCustomer_ = now;
  if (selectedType_ == PaymentType::currentAccount && !isProcessing_ && !isUnresolved_ && !isNoResponse_ && !now) {
    clearPaymentSelection();
  }
  Q_EMIT changed();
}

void TabletPaymentViewModel::retryAfterNoResponse() {
  cancelLoadingTimeout();
  if (mode_ == SalePaymentMode::full) {
    clearPaymentSelection();
    return;
  }
  isProcessing_ = isUnresolved_ = isNoResponse_ = false;
  confirming_ = false;
  publishLoadingState();
  Q_EMIT changed();
}

void TabletPaymentViewModel::backToCartAfterNoResponse() {
  cancelLoadingTimeout();
  if (services_.saleSignals) services_.saleSignals->setLoading(false, std::nullopt);
  returnFromPayment(false);
}

void TabletPaymentViewModel::returnFromPayment(bool confirmedSuccess) {
  if (!services_.exits) return;
  if (confirmedSuccess && services_.basket && services_.basket->isTableMode()) {
    services_.exits->toTablePlanAfterPayment();
    return;
  }
  services_.exits->toSalesScreen();
}

std::optional<TabletPaymentWaitingPage> TabletPaymentViewModel::currentLoadingModal() {
  if (!isProcessing_) return std::nullopt;
  if (mode_ == SalePaymentMode::full) {
    if (selectedType_ != PaymentType::cash && selectedType_ != PaymentType::currentAccount) return std::nullopt;
    if (selectedType_ == PaymentType::currentAccount && !hasCustomer()) return std::nullopt;
  } else if (!isNoResponse_) {
    // Split and per-line payments dim the basket only, until the wait ends.
    return std::nullopt;
  }
  QPointer<TabletPaymentViewModel> self(this);
  if (isNoResponse_) {
    return TabletPaymentWaitingPage{
        .mode = TabletPaymentLoadingMode::noResponse,
        .onRetry = [self] { if (self) self->retryAfterNoResponse(); },
        .onBackToCart = [self] { if (self) self->backToCartAfterNoResponse(); },
        .message = noResponseMessage_};
  }
  return TabletPaymentWaitingPage{
      .mode = isUnresolved_ ? TabletPaymentLoadingMode::unresolved : TabletPaymentLoadingMode::processing};
}

void TabletPaymentViewModel::publishLoadingState() {
  if (!services_.saleSignals) return;
  services_.saleSignals->setLoading(isProcessing_, currentLoadingModal());
}

void TabletPaymentViewModel::armLoadingTimeout() {
  noResponseMessage_.reset();
  QPointer<TabletPaymentViewModel> self(this);
  loadingTimer_ = timers_.singleShot(options_.loadingTimeout, [self] {
    if (!self || !self->isProcessing_) return;
    const bool split = self->mode_ != SalePaymentMode::full;
    if (self->isUnresolved_ && !split) return;
    if (split) {
      ProjectLogger::error(lcSales(),
                           QStringLiteral("Parçalı/ürün bazlı ödemenin sonucu süresinde gelmedi; geri dönüş sunuldu."));
    }
    self->isUnresolved_ = false;
    self->isNoResponse_ = true;
    self->publishLoadingState();
    Q_EMIT self->changed();
  });
}

// ---------------------------------------------------------------- route

TabletPaymentRouteModel::TabletPaymentRouteModel(QObject* parent)
    : TabletPaymentRouteModel(PaymentScreenServices::fromRegistry(), {}, parent) {}

TabletPaymentRouteModel::TabletPaymentRouteModel(PaymentScreenServices services,
                                                 TabletPaymentViewModel::Options options, QObject* parent)
    : QObject(parent), services_(std::move(services)), modeCubit_(std::make_shared<PaymentModeCubit>()) {
  if (services_.basket) lastLines_ = services_.basket->lines();
  linePlan_ = std::make_shared<ProductPaymentPlanCubit>(buildProductPaymentSelectableItems(lastLines_));
  view_ = std::make_unique<TabletPaymentViewModel>(services_, modeCubit_, linePlan_, std::move(options));
  connect(modeCubit_.get(), &CubitCore::stateChanged, this, &TabletPaymentRouteModel::basketChanged);
  connect(linePlan_.get(), &CubitCore::stateChanged, this, &TabletPaymentRouteModel::basketChanged);
  if (services_.basket) {
    connect(services_.basket.get(), &PaymentBasketPort::changed, this, &TabletPaymentRouteModel::onBasketChanged);
  }
  if (services_.saleSignals) {
    connect(services_.saleSignals.get(), &SaleSignalsPort::loadingChanged, this, &TabletPaymentRouteModel::loadingChanged);
    connect(services_.saleSignals.get(), &SaleSignalsPort::paymentInProgressChanged, this,
            &TabletPaymentRouteModel::loadingChanged);
  }
}

TabletPaymentRouteModel::~TabletPaymentRouteModel() {
  view_.reset();
  modeCubit_->close();
  linePlan_->close();
}

void TabletPaymentRouteModel::onBasketChanged() {
  std::vector<PaymentBasketLine> lines = services_.basket->lines();
  if (lines != lastLines_) {
    lastLines_ = lines;
    linePlan_->updateItems(buildProductPaymentSelectableItems(lastLines_));
  }
  Q_EMIT basketChanged();
}

QVariantList TabletPaymentRouteModel::lines() const {
  QVariantList list;
  const bool selecting = lineSelection();
  const ProductPaymentPlanState& plan = linePlan_->state();
  for (const PaymentBasketLine& line : lastLines_) {
    if (selecting && (line.isPaid || line.isComplimentary)) continue;
    list.append(QVariantMap{{QStringLiteral("lineId"), line.lineId},
                            {QStringLiteral("name"), line.productName},
                            {QStringLiteral("quantity"), formatDecimalQuantity(line.quantity)},
                            {QStringLiteral("amount"), KurusFormatter::toDisplay(kurusFromLira(line.lineTotal))},
                            {QStringLiteral("paid"), line.isPaid},
                            {QStringLiteral("selected"), plan.selectedLineIds.contains(line.lineId)}});
  }
  return list;
}

QString TabletPaymentRouteModel::totalText() const {
  return KurusFormatter::toDisplay(kurusFromLira(basketTotal(services_)));
}

bool TabletPaymentRouteModel::overlayVisible() const {
  return services_.saleSignals && services_.saleSignals->loadingVisible();
}

bool TabletPaymentRouteModel::hasModal() const {
  return overlayVisible() && services_.saleSignals->loadingModal().has_value();
}

int TabletPaymentRouteModel::modalMode() const {
  return hasModal() ? int(services_.saleSignals->loadingModal()->mode) : 0;
}

namespace {
LoadingPageTexts modalTexts(const PaymentScreenServices& s) {
  if (!s.saleSignals || !s.saleSignals->loadingModal()) return {};
  const TabletPaymentWaitingPage& modal = *s.saleSignals->loadingModal();
  return loadingPageTexts(modal.mode, modal.message, s.saleSignals->paymentInProgress());
}
}  // namespace

QString TabletPaymentRouteModel::modalTitle() const { return modalTexts(services_).title; }
QString TabletPaymentRouteModel::modalBody() const { return modalTexts(services_).body; }
bool TabletPaymentRouteModel::modalAnimation() const { return modalTexts(services_).showAnimation; }

bool TabletPaymentRouteModel::modalCanRetry() const {
  return hasModal() && bool(services_.saleSignals->loadingModal()->onRetry);
}

bool TabletPaymentRouteModel::modalCanGoBack() const {
  return hasModal() && bool(services_.saleSignals->loadingModal()->onBackToCart);
}

void TabletPaymentRouteModel::retry() {
  if (!hasModal()) return;
  // A copy: the action replaces the modal it came from.
  std::function<void()> action = services_.saleSignals->loadingModal()->onRetry;
  if (action) action();
}

void TabletPaymentRouteModel::backToCart() {
  if (!hasModal()) return;
  std::function<void()> action = services_.saleSignals->loadingModal()->onBackToCart;
  if (action) action();
}

void TabletPaymentRouteModel::goBack() {
  if (std::shared_ptr<AppRouter> router = AppNavigator::router()) router->pop();
}

}  // namespace oklavo

#include "moc_tablet_payment_view_model.cpp"
