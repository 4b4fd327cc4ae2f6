#include "app/composition/payment_flow_registration.h"

#include "app/composition/payment_flow_adapters.h"
#include "app/kit/loading_overlay.h"
#include "app/navigation/app_navigator.h"
#include "app/overlay/app_alert.h"
#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/diagnostics/network_status_cubit.h"
#include "core/hub/collection_persistent_hub_events.h"
#include "core/hub/persistent_hub_service.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/http/http_client.h"
#include "core/interceptor/auth_interceptor.h"
#include "core/payment_device/payment_device_gateway.h"
#include "l10n/payment_flow_texts_tr.h"
#include "core/payment_device/payment_device_pending_store.h"
#include "core/payment_flow/payment_channel_policy.h"
#include "core/payment_flow/payment_handler_service.h"
#include "core/payment_flow/payment_without_device.h"
#include "core/payment_flow/sales_hub_sale_handlers.h"
#include "core/config/app_environment.h"
#include "core/session_mode/relay_request_scope.h"
#include "feature/sales/cubit/sales_cubit.h"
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

// The partner app, the terminal flow and the master till as the registry has
// them when a payment needs them (their subsystems register them).
class RegistryPartnerLauncher final : public PartnerPaymentLauncher {
 public:
  QCoro::Task<void> launchPaymentApp(QString saleId, PaymentType type) override {
    const auto launcher = resolve();
    co_await launcher->launchPaymentApp(std::move(saleId), type);
  }
  QCoro::Task<void> launchPaymentAppWithoutContext(QString id) override {
    const auto launcher = resolve();
    co_await launcher->launchPaymentAppWithoutContext(std::move(id));
  }

 private:
  static std::shared_ptr<PartnerPaymentLauncher> resolve() {
    auto launcher = ifRegistered<PartnerPaymentLauncher>();
    if (!launcher) throw std::runtime_error(paymentflowtexts::partnerAppUnavailable().toStdString());
    return launcher;
  }
};

class RegistryLocalDevice final : public LocalDevicePaymentRunner {
 public:
  QCoro::Task<void> runSale(Sale sale) override {
    const auto runner = resolve();
    co_await runner->runSale(std::move(sale));
  }
  QCoro::Task<void> runCollection(std::shared_ptr<const PaymentDeviceGateway> gateway, QString collectionId,
                                  double amount) override {
    const auto runner = resolve();
    co_await runner->runCollection(std::move(gateway), std::move(collectionId), amount);
  }

 private:
  static std::shared_ptr<LocalDevicePaymentRunner> resolve() {
    auto runner = ifRegistered<LocalDevicePaymentRunner>();
    if (!runner) throw std::runtime_error(paymentflowtexts::paymentDeviceUnavailable().toStdString());
    return runner;
  }
};

class RegistryMaster final : public MasterTillPayment {
 public:
  bool isConnected() const override {
    auto master = ifRegistered<MasterTillPayment>();
    return master && master->isConnected();
  }
  QCoro::Task<MasterPaymentResult> pay(MasterPaymentRequest request) override {
    auto master = ifRegistered<MasterTillPayment>();
    if (!master) throw std::runtime_error(paymentflowtexts::masterNotConnected().toStdString());
    MasterPaymentResult result = co_await master->pay(std::move(request));
    co_return result;
  }
};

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
    // The partner payment app, the local terminal flow and the master till
    // are looked up when a payment needs them; the recovery's check of a
    // stale terminal record plugs in here when it exists.
    deps.partnerApp = std::make_shared<RegistryPartnerLauncher>();
    deps.localDevice = std::make_shared<RegistryLocalDevice>();
    deps.master = std::make_shared<RegistryMaster>();
    return std::make_shared<PaymentHandlerService>(std::move(deps));
  });
}

void registerCollectionHubEvents(Locator& l) {
  l.registerSingleton<hub::CollectionPersistentHubEvents>([] {
    hub::CollectionHubHooks hooks;
    hooks.configuredGateway = []() -> std::shared_ptr<const PaymentDeviceGateway> {
      return PaymentDeviceGatewayFactory::forIntegration(registered<PaymentChannelPolicy>()->posIntegrationType());
    };
    hooks.launchPartnerApp = [](QString collectionId) -> QCoro::Task<void> {
      auto payments = registered<PaymentHandlerService>();
      co_await payments->launchPaymentAppWithoutContext(std::move(collectionId));
    };
    hooks.launchDeviceCollection = [](std::shared_ptr<const PaymentDeviceGateway> gateway, QString collectionId,
                                      double amount) -> QCoro::Task<void> {
      auto payments = registered<PaymentHandlerService>();
      co_await payments->launchLocalDeviceCollectionWithoutContext(std::move(gateway), std::move(collectionId), amount);
    };
    hooks.hidePaymentLoading = [] { PaymentHandlerService::hidePaymentLoading(); };
    hooks.commitOverRest = [](CommitInvoiceCollectionRequest request) -> QCoro::Task<void> {
      auto client = registered<http::HttpClient>();
      http::RequestOptions options;
      options.method = QStringLiteral("POST");
      options.path = QStringLiteral("/App/Party/CommitInvoiceCollection");
      options.body = request.toJson();
      // A collection outcome is never sent twice on a renewed token.
      options.extra[AuthInterceptor::kDisableAuthRetryKey] = true;
      const http::Response answer = co_await client->fetch(std::move(options));
      if (answer.statusCode && *answer.statusCode < 400) co_return;
      QString code;
      if (const auto body = answer.json(); body && body->is_object()) {
        for (const char* key : {"meta", "Meta"}) {
          const auto meta = body->find(key);
          if (meta == body->end() || !meta->is_object()) continue;
          for (const char* field : {"errorCode", "ErrorCode"}) {
            const auto value = meta->find(field);
            if (value != meta->end() && value->is_string()) code = QString::fromStdString(value->get<std::string>());
          }
        }
      }
      throw std::runtime_error(QStringLiteral("CommitInvoiceCollection refused (status %1): %2")
                                   .arg(answer.statusCode.value_or(0))
                                   .arg(code)
                                   .toStdString());
    };
    auto ui = std::make_shared<AppPaymentFlowUi>();
    hooks.collectionConfirmed = [ui](std::optional<bool> success) {
      CollectionConfirmedNotifier::notifyCollectionConfirmed();
      defaultTimers()
          .singleShot(SalesHubSaleHandlers::kResultDialogDelayMs,
                      [ui, success] {
                        if (success == true) {
                          ui->showSuccess(paymentflowtexts::collectionSucceeded());
                        } else {
                          ui->showWarning(paymentflowtexts::collectionNotCompleted());
                        }
                      })
          .detach();
    };
    return std::make_shared<hub::CollectionPersistentHubEvents>(registered<hub::CollectionPersistentHubService>(),
                                                                registered<CacheService>(), std::move(hooks));
  });
}

void installSalesHubSaleFlow(const std::shared_ptr<hub::SalesPersistentHubEvents>& events) {
  events->bridgedOverRelay = [] {
    auto modes = ifRegistered<SessionModeController>();
    return modes && modes->isSlave() && modes->bridgeActive();
  };
  events->servesLinkedTills = [] {
    auto modes = ifRegistered<SessionModeController>();
    return modes && !modes->isSlave() && (modes->hubsBypassed() || RelayRequestScope::active());
  };
  SalesHubSaleDeps deps;
  deps.clientType = [] { return AppEnvironment::isSet() ? AppEnvironment::current().clientType() : ClientType::POS; };
  deps.channel = [] { return registered<PaymentChannelPolicy>()->inputs(); };
  auto basket = std::make_shared<BasketCubitPaymentBasket>();
  deps.basket = [basket] { return basket; };
  deps.ui = std::make_shared<AppPaymentFlowUi>();
  deps.payments = [] { return registered<PaymentHandlerService>(); };
  // The terminal recovery, looked up when a push needs it.
  deps.recoverBySaleId = [](QString saleId) -> QCoro::Task<void> {
    if (auto recovery = ifRegistered<PendingSaleRecovery>()) co_await recovery->recoverBySaleId(std::move(saleId));
  };
  deps.hasUnfinishedDevicePayment = [](const QString& saleId) {
    auto settings = ifRegistered<CacheService>();
    if (!settings) return false;
    const PendingRecordReadResult read = PaymentDevicePendingStore(settings).read();
    return read.isValid() && read.record->saleId == saleId &&
           read.record->lifecycle != PendingDevicePaymentLifecycle::finalized;
  };
  deps.reloadProducts = []() -> QCoro::Task<void> {
    auto sales = ifRegistered<SalesCubit>();
    if (!sales) co_return;
    SalesLoadRequest request;
    request.isRefresh = true;
    co_await sales->loadProductsByCategory(request);
  };
  std::make_shared<SalesHubSaleHandlers>(std::move(deps))->install(events);
}

}  // namespace oklavo::payment_flow_registration
