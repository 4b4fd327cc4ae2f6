#include "app/composition/payment_flow_registration.h"

#include "app/composition/payment_flow_adapters.h"
#include "app/kit/loading_overlay.h"
#include "app/navigation/app_navigator.h"
#include "app/overlay/app_alert.h"
#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/diagnostics/network_status_cubit.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/payment_flow/payment_channel_policy.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/payment_without_device.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/service/cache_service.h"
#include "core/service/payment_service.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/utils/unawaited.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/service/basket_links.h"
#include "feature/sales/util/sales_navigation.h"

namespace oklavo::payment_flow_registration {

namespace {

template <typename T>
std::shared_ptr<T> ifRegistered() {
  Locator& r = Locator::instance();
  return r.isRegistered<T>() ? r.get<T>() : nullptr;
}

SaleSuccessSteps saleSuccessSteps() {
  SaleSuccessSteps steps;
  steps.clearCustomer = [] {
    if (auto customers = ifRegistered<SelectedCustomerLink>()) customers->clearCustomer();
  };
  steps.commitPurchasedLines = [](const std::optional<QString>& saleId) {
    if (auto basket = ifRegistered<BasketCubit>()) basket->commitPurchasedLines(saleId);
  };
  steps.maybeReturnToTablePlan = [] {
    auto basket = ifRegistered<BasketCubit>();
    auto router = AppNavigator::router();
    if (!basket || !basket->tableModeTableId() || basket->state().hasPayableItems() || !router) return;
    unawaited(SalesNavigation::returnToTablePlanAfterPaymentComplete(*router));
  };
  return steps;
}

}  // namespace

void registerPaymentHandler(Locator& l) {
  // The steps after a successful sale and the alerts the loading state closes
  // are process-wide; they resolve the registry at each use.
  SaleConfirmedNotifier::setSuccessSteps(saleSuccessSteps());
  PaymentHandlerService::setLoadingUi(std::make_shared<AppPaymentFlowUi>());

  l.registerFactory<PaymentWithoutDevice>([] {
    PaymentWithoutDeviceHooks hooks;
    hooks.overlayShowing = [] { return LoadingOverlay::isShowing(); };
    hooks.showBlockingLoading = []() -> std::function<QCoro::Task<void>()> {
      auto handle = AppNavigator::alerts().showBlockingLoading();
      if (!handle) return {};
      return [closer = *handle]() { return closer.close(); };
    };
    hooks.basketPaymentSucceeded = [](const QString& saleId) { registered<BasketCubit>()->handlePaymentSuccess(saleId); };
    hooks.basketPaymentFailed = [](const QString& saleId, const QString& reason) {
      registered<BasketCubit>()->handlePaymentFailure(saleId, reason);
    };
    hooks.saleConfirmed = [](const QString& saleId, bool success) {
      SaleConfirmedNotifier::notifySaleConfirmed(true, SaleConfirmedFields{.isSuccessPayment = success, .saleId = saleId});
    };
    hooks.runOnSaleSuccess = [] { SaleConfirmedNotifier::runOnSaleSuccess(); };
    hooks.showSuccess = [](const QString& message) { unawaited(AppNavigator::alerts().showSuccess(message)); };
    hooks.showError = [](const QString& message) { unawaited(AppNavigator::alerts().showError(message)); };
    return std::make_shared<PaymentWithoutDevice>(registered<PaymentService>(), std::move(hooks));
  });

  // One instance: it holds the one-payment-at-a-time flag.
  l.registerLazySingleton<PaymentHandlerService>([] {
    PaymentHandlerDeps deps;
    deps.isOffline = [] {
      auto network = ifRegistered<NetworkStatusCubit>();
      return network && network->isOffline();
    };
    deps.slaveOverLocalNetwork = [] {
      auto modes = ifRegistered<SessionModeController>();
      return modes && modes->isSlave() && !modes->bridgeActive();
    };
    deps.channel = [] { return registered<PaymentChannelPolicy>()->inputs(); };
    auto basket = std::make_shared<BasketCubitPaymentBasket>();
    deps.basket = [basket] { return basket; };
    deps.ui = std::make_shared<AppPaymentFlowUi>();
    deps.salesHubInitialize = []() -> QCoro::Task<void> {
      auto events = registered<hub::SalesPersistentHubEvents>();
      co_await events->initialize();
    };
    deps.salesHubStartSale = [](Json record) -> QCoro::Task<void> {
      auto events = registered<hub::SalesPersistentHubEvents>();
      co_await events->startSale(std::move(record));
    };
    deps.withoutDevice = [] { return registered<PaymentWithoutDevice>(); };
    deps.hasPendingDeviceRecord = [] {
      auto settings = ifRegistered<CacheService>();
      return settings && PaymentDevicePendingStore(settings).read().isValid();
    };
    // The partner payment app, the local terminal flow, the recovery's check
    // of a stale terminal record and the master till plug in here as they
    // are registered.
    if (auto partner = ifRegistered<PartnerPaymentLauncher>()) deps.partnerApp = partner;
    if (auto device = ifRegistered<LocalDevicePaymentRunner>()) deps.localDevice = device;
    if (auto master = ifRegistered<MasterTillPayment>()) deps.master = master;
    return std::make_shared<PaymentHandlerService>(std::move(deps));
  });
}

}  // namespace oklavo::payment_flow_registration
