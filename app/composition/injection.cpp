#include "app/composition/injection.h"
#include "app/composition/receipt_printing_registration.h"
#include "feature/customer_detail/customer_detail_module.h"
#include "feature/customers/customers_module.h"
#include "feature/dashboard/dashboard_module.h"
#include "feature/home/home_module.h"
#include "feature/history/history_module.h"
#include "feature/tables/tables_module.h"
#include "feature/customers/public/invoice_info_check.h"
#include "app/composition/selected_customer_adapter.h"

#include "core/config/registered.h"
#include "app/cubit/app_theme_cubit.h"
#include "app/cubit/localization_cubit.h"
#include "app/cubit/price_screen_context_cubit.h"
#include "app/kit/loading_overlay.h"
#include "app/navigation/app_navigator.h"
#include "app/overlay/app_alert.h"
#include "app/overlay/app_scaffold_messenger.h"
#include "app/platform/sound_service.h"
#include "core/cache/favorite_cache.h"
#include "core/cache/onboarding_cache.h"
#include "core/cache/sales_point_identity_cache.h"
#include "core/cache/scale_profile_cache.h"
#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/diagnostics/network_path_monitor.h"
#include "core/diagnostics/network_status_cubit.h"
#include "core/hub/collection_persistent_hub_events.h"
#include "core/hub/hub_connectivity_coordinator.h"
#include "core/hub/persistent_hub_service.h"
#include "core/scale/scale_service.h"
#include "core/scale/scale_settings_service.h"
#include "app/composition/input_devices_wiring.h"
#include "core/hub/registered_hubs.h"
#include "core/hub/sales_persistent_hub_events.h"
#include "core/http/http_client.h"
#include "core/interceptor/auth_interceptor.h"
#include "core/interceptor/correlation_id_interceptor.h"
#include "core/interceptor/language_interceptor.h"
#include "core/interceptor/rate_limit_interceptor.h"
#include "core/payment_device/payment_device_recovery_gate.h"
#include "core/permission/permission_cubit.h"
#include "core/pos_intent/pos_intent_logger.h"
#include "core/pos_intent/pos_intent_queue.h"
#include "core/permission/sales_point_module_cubit.h"
#include "core/router/app_router.h"
#include "core/service/cache_service.h"
#include "core/service/device_info_service.h"
#include "core/service/hub_connection_starter.h"
#include "core/service/network_module.h"
#include "core/payment_flow/payment_channel_policy.h"
#include "core/payment_flow/payment_without_device.h"
#include "core/utils/unawaited.h"
#include "core/service/payment_service.h"
#include "core/service/pending_payment_sales_drain_service.h"
#include "core/service/rest_client.h"
#include "core/payment_flow/pending_payment_sales_drain.h"
#include "core/payment_flow/payment_device_recovery_coordinator.h"
#include "feature/basket/service/transaction_service.h"
#include "l10n/payment_flow_texts_tr.h"
#include "core/service/token_refresh_service.h"
#include "core/service/translation_service.h"
#include "core/service/user_login_service.h"
#include "core/service/user_logout_service.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/utils/project_logger.h"
#include "app/composition/basket_screen_links_adapter.h"
#include "feature/basket/basket_module.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/service/live_basket_hub_events.h"
#include "feature/device_registration/device_registration_module.h"
#include "feature/login/login_module.h"
#include "feature/point_of_sale_login/point_of_sale_login_module.h"
#include "feature/point_of_sale_login/public/sales_point_identity_info_cubit.h"
#include "feature/sale_cancel/sale_cancel_module.h"
#include "feature/quick_product/quick_product_module.h"
#include "feature/receipt_park/receipt_park_module.h"
#include "feature/sales/public/sales_basket_port.h"
#include "feature/sales/sales_module.h"
#include "feature/collection/collection_module.h"
#include "feature/tax/tax_module.h"
#include "feature/unit/unit_module.h"
#include "app/composition/payment_screen_adapters.h"
#include "app/composition/partner_payment_wiring.h"
#include "app/composition/sales_basket_adapter.h"
#include "app/composition/payment_flow_registration.h"
#include "app/composition/sales_screen_basket_adapter.h"

namespace oklavo {

namespace {

template <typename Service>
void registerHubService(Locator& l) {
  l.registerSingleton<Service>([] {
    auto modes = registered<SessionModeController>();
    auto service = std::make_shared<Service>(
        hub::PersistentHubEnvironment::of(registered<TokenCache>(), registered<TokenRefreshService>(), modes));
    QObject::connect(modes.get(), &SessionModeController::modeChanged, service.get(),
                     [raw = service.get()] { raw->onSlaveModeChanged(); });
    return service;
  });
}

// After a renewed token every hub checks its connection; nothing waits.
QCoro::Task<void> reconnectHubsAfterRenewal() {
  hub::connectRegisteredHubsIfNeeded();
  co_return;
}

// An external device reloads its basket after the sales hub came back: the
// table's basket in table mode, else the active one.
QCoro::Task<void> refreshActiveBasketAfterReconnect() {
  auto& r = Locator::instance();
  if (!r.isRegistered<TokenCache>() || !r.get<TokenCache>()->userAuthorizationHeader()) co_return;
  if (!r.isRegistered<BasketCubit>()) co_return;
  auto basket = r.get<BasketCubit>();
  if (const auto tableBasket = basket->tableModeBasketId()) {
    co_await basket->loadBasketById(*tableBasket, basket->tableModeTableId());
  } else {
    co_await basket->getActiveBasket();
  }
}

}  // namespace

// The numbers are the places in the full registration order; services of
// subsystems that are added later take the places between them.
Locator& configureDependencies(Locator& l) {
  // A registry reset rebuilds the registry with this same list.
  l.setConfiguration([](Locator& locator) { configureDependencies(locator); });
  // 5
  l.registerSingleton<AppThemeCubit>([] { return std::make_shared<AppThemeCubit>(); });
  // 10
  l.registerSingleton<NetworkPathMonitor>([] { return std::make_shared<NetworkPathMonitor>(); });
  // 11
  l.registerSingleton<PaymentDeviceRecoveryGate>([] { return PaymentDeviceRecoveryGate::testing(); });
  // 12: not initialised here; start-up and the reset await CacheService::init.
  l.registerSingleton<CacheService>([] {
    return std::make_shared<CacheService>(QString(), [](const QString& problem) { ProjectLogger::error(lcRegistry(), problem); });
  });
  // 13
  l.registerSingleton<DeviceInfoService>([] {
    return std::make_shared<DeviceInfoService>(DeviceInfoService::platformSecureStorage(), registered<CacheService>());
  });
  // 14
  l.registerSingleton<TranslationService>([] { return std::make_shared<TranslationService>(QStringLiteral("tr")); });
  // 17: the sale's customer; the basket engine reaches it as its customer link.
  l.registerSingleton<SelectedCustomerCubit>([] { return std::make_shared<SelectedCustomerCubit>(); });
  l.registerLazySingleton<SelectedCustomerLink>(
      [] { return std::make_shared<SelectedCustomerAdapter>(registered<SelectedCustomerCubit>()); });
  // 18
  sales_module::registerKeyboardCubit(l);
  // 19
  l.registerLazySingleton<PriceScreenContextCubit>([] { return std::make_shared<PriceScreenContextCubit>(); });
  // 20: closed by a registry reset; the connection monitors take the new one.
  l.registerLazySingleton<NetworkStatusCubit>([] { return std::make_shared<NetworkStatusCubit>(); },
                                              [](NetworkStatusCubit& cubit) -> QCoro::Task<void> {
                                                cubit.close();
                                                co_return;
                                              });
  // 22: the guards ask the registry at navigation time, so the router kept
  // across a reset reads the new session's stores.
  l.registerLazySingleton<AppRouter>([] {
    return std::make_shared<AppRouter>(AppRouterQueries{
        .isPosAuthenticated =
            [] {
              auto& r = Locator::instance();
              return r.isRegistered<TokenCache>() && r.get<TokenCache>()->isPosAuthenticated();
            },
        .isRestaurant =
            [] {
              auto& r = Locator::instance();
              return r.isRegistered<SalesPointModuleCubit>() && r.get<SalesPointModuleCubit>()->isRestaurant();
            },
    });
  });
  // 23: the alert beep; the sound is loaded on the first beep.
  l.registerLazySingleton<SoundService>([] { return std::make_shared<MultimediaSoundService>(); });
  // 29: opened on first use.
  l.registerLazySingleton<PosIntentQueue>([] { return std::make_shared<SqlitePosIntentQueue>(); });
  // 32
  l.registerSingleton<LanguageInterceptor>([] { return std::make_shared<LanguageInterceptor>(registered<TranslationService>()); });
  // 33
  l.registerLazySingleton<LocalizationCubit>([] { return std::make_shared<LocalizationCubit>(registered<TranslationService>()); });
  // 41 to 45
  l.registerSingleton<FavoriteCache>([] { return std::make_shared<FavoriteCache>(registered<CacheService>()); });
  l.registerSingleton<OnboardingCache>([] { return std::make_shared<OnboardingCache>(registered<CacheService>()); });
  l.registerSingleton<SalesPointIdentityCache>([] { return std::make_shared<SalesPointIdentityCache>(registered<CacheService>()); });
  l.registerSingleton<ScaleProfileCache>([] { return std::make_shared<ScaleProfileCache>(registered<CacheService>()); });
  // The one scale link of the process, and what the screens see of it.
  l.registerLazySingleton<ScaleService>(
      [] {
        auto scale = ScaleService::forPlatform(registered<ScaleProfileCache>());
        // At start-up the bootstrap reconnects the stored scale; after a
        // registry reset (sign-out) the new service does it itself, or the
        // scale would stay away until the till is restarted.
        if (Locator::resetGeneration() > 0) unawaited(input_devices_wiring::autoConnect(scale));
        return scale;
      },
      [](ScaleService& scale) -> QCoro::Task<void> { co_await scale.dispose(); });
  l.registerLazySingleton<ScaleCubit>([] { return std::make_shared<ScaleCubit>(registered<ScaleService>()); },
                                      [](ScaleCubit& cubit) -> QCoro::Task<void> {
                                        cubit.close();
                                        co_return;
                                      });
  l.registerSingleton<TokenCache>([] {
    return std::make_shared<TokenCache>(registered<CacheService>(), TokenCache::platformSecureStorage());
  });
  // 50, 51
  l.registerLazySingleton<SalesPointModuleCubit>([] { return std::make_shared<SalesPointModuleCubit>(registered<TokenCache>()); });
  l.registerLazySingleton<PermissionCubit>([] { return std::make_shared<PermissionCubit>(registered<TokenCache>()); });
  // 85: the linked-till side plugs in here once it exists; until then the
  // till always works in its own mode.
  l.registerSingleton<SessionModeController>(
      [] { return std::make_shared<SessionModeController>(registered<TokenCache>()); },
      [](SessionModeController& controller) { return controller.dispose(); });
  // 86, 89: both navigate through the router on screen, asked when they
  // navigate, so the router kept across a reset is the one they use.
  l.registerSingleton<TokenRefreshService>(
      [] { return std::make_shared<TokenRefreshService>(registered<TokenCache>(), registered<SessionModeController>()); });
  l.registerSingleton<AuthInterceptor>([] {
    return std::make_shared<AuthInterceptor>(registered<TokenCache>(), registered<TokenRefreshService>(),
                                             registered<SessionModeController>(),
                                             AuthInterceptorHooks{.reconnectHubs = &reconnectHubsAfterRenewal});
  });
  // 88: a new policy at every lookup, reading the session as it is then.
  l.registerFactory<PaymentChannelPolicy>(
      [] { return std::make_shared<PaymentChannelPolicy>(registered<TokenCache>(), registered<SessionModeController>()); });
  // 91
  l.registerLazySingleton<http::HttpClient>([] {
    const auto& env = AppEnvironment::current();
    return NetworkModule::apiClient(
        env.baseUrl(), env.version(), clientTypeName(env.clientType()),
        ApiClientInterceptors{
            .auth = registered<AuthInterceptor>(),
            .language = registered<LanguageInterceptor>(),
            .rateLimit = std::make_shared<RateLimitInterceptor>(RateLimitNotifier::withWarningToast(
                [](const QString& message, std::chrono::milliseconds duration) {
                  AppNavigator::toasts().showWarningSnackBar(message, duration);
                })),
            .correlationId = std::make_shared<CorrelationIdInterceptor>(&basket_module::currentCorrelationId),
        });
  });
  // 92
  l.registerFactory<PaymentService>([] { return std::make_shared<PaymentService>(registered<http::HttpClient>()); });
  // 94 to 96
  registerHubService<hub::BasketPersistentHubService>(l);
  registerHubService<hub::CollectionPersistentHubService>(l);
  registerHubService<hub::SalesPersistentHubService>(l);
  // 98
  payment_flow_registration::registerCollectionHubEvents(l);
  // 99
  basket_module::registerHubEvents(l);
  // 101
  l.registerSingleton<hub::SalesPersistentHubEvents>([] {
    auto events = std::make_shared<hub::SalesPersistentHubEvents>(registered<hub::SalesPersistentHubService>());
    events->refreshActiveBasket = &refreshActiveBasketAfterReconnect;
    payment_flow_registration::installSalesHubSaleFlow(events);
    sale_cancel_module::installSalesHubCancelHandlers(*events);
    return events;
  });
  payment_flow_registration::registerPavoSuspendedSales(l);
  // 102
  sale_cancel_module::registerCancelSaleCubit(l, &basket_module::currentCorrelationId);
  // 103
  l.registerSingleton<hub::HubConnectivityCoordinator>([] {
    auto coordinator = std::make_shared<hub::HubConnectivityCoordinator>(
        std::vector<hub::ManagedHub*>{registered<hub::SalesPersistentHubService>().get(),
                                      registered<hub::BasketPersistentHubService>().get(),
                                      registered<hub::CollectionPersistentHubService>().get()},
        registered<NetworkPathMonitor>().get());
    // The back-end reachable again, or still reachable after a change.
    QObject::connect(registered<NetworkStatusCubit>().get(), &NetworkStatusCubit::networkEvent, coordinator.get(),
                     [raw = coordinator.get()] { raw->onNetworkEvent(); });
    return coordinator;
  });
  // 108
  basket_module::registerTransactionService(l);
  // 110
  receipt_park_module::registerBasketCategoryService(l);
  // 113
  device_registration_module::registerRegistrationService(l);
  // 116 to 119
  login_module::registerSalesPointUserService(l);
  l.registerFactory<UserLoginService>([] { return std::make_shared<UserLoginService>(registered<http::HttpClient>()); });
  l.registerFactory<UserLogoutService>([] { return std::make_shared<UserLogoutService>(registered<http::HttpClient>()); });
  point_of_sale_login_module::registerPointOfSaleService(l);
  // 120, 122, 125, 128
  quick_product_module::registerQuickProductService(l);
  sales_module::registerProductService(l);
  tax_module::registerTaxService(l);
  unit_module::registerUnitListService(l);
  // The back-end's scale settings document of the signed-in sales point (the
  // id of its identity, loaded when not loaded yet).
  l.registerFactory<ScaleSettingsService>(
      [] { return std::make_shared<ScaleSettingsService>(registered<http::HttpClient>()); });
  l.registerLazySingleton<SalesPointIdProvider>([] {
    return std::make_shared<SalesPointIdProvider>(SalesPointIdentitySource{
        .currentId = []() -> std::optional<QString> {
          const SalesPointIdentityInfoState& state = registered<SalesPointIdentityInfoCubit>()->state();
          if (!state.isLoaded() || !state.data || !state.data->result) return std::nullopt;
          return state.data->result->id;
        },
        .load = []() -> QCoro::Task<void> {
          const std::shared_ptr<SalesPointIdentityInfoCubit> identity = registered<SalesPointIdentityInfoCubit>();
          co_await identity->loadIdentityInfo();
        },
    });
  });
  l.registerLazySingleton<ScaleSettingsRepository>([] {
    return std::make_shared<ScaleSettingsRepository>([] { return registered<ScaleSettingsService>(); },
                                                     registered<SalesPointIdProvider>());
  });
  // 129
  login_module::registerLoginCubit(l);
  // 130
  basket_module::registerBasketCubit(l);
  // The payment without a terminal and the payment handler of the
  // take-payment flow, over the registry's basket and alerts.
  payment_flow_registration::registerPaymentHandler(l);
  payment_flow_registration::registerRecoveryCoordinator(l);
  payment_flow_registration::installTerminalGateways();
  // The partner payment app: its sale record, status lookup, launcher and
  // return-link handling.
  partner_payment_wiring::registerServices(l);
  // 133: the sales the back-end still lists as waiting for a PAVO payment.
  l.registerSingleton<PendingPaymentSalesDrainService>([] {
    PendingPaymentSalesDrainDeps d;
    d.isPavoTill = [] { return registered<TokenCache>()->posIntegrationTypeResolved() == PosIntegrationType::pavo; };
    d.authorization = []() -> std::optional<QString> {
      auto tokens = registered<TokenCache>();
      if (auto user = tokens->userAuthorizationHeader()) return user;
      return tokens->posAuthorizationHeader();
    };
    d.listPendingPaymentSales = [](QString authorization) -> QCoro::Task<ListPendingPaymentSalesResponse> {
      auto transactions = registered<TransactionService>();
      co_return co_await transactions->listPendingPaymentSales(std::move(authorization));
    };
    d.settings = [] { return registered<CacheService>(); };
    d.coordinator = [] { return registered<PaymentDeviceRecoveryCoordinator>(); };
    d.showLoading = [] {
      unawaited(AppNavigator::alerts().showLoading(paymentflowtexts::drainTitle(), paymentflowtexts::drainMessage()));
      return AppNavigator::alerts().shownCount();
    };
    d.dismissIfOwned = [](int shown) { AppNavigator::alerts().dismissIfOwned(shown); };
    return std::make_shared<PendingPaymentSalesDrain>(std::move(d));
  });
  // 136
  point_of_sale_login_module::registerRepository(l);
  // 139
  quick_product_module::registerQuickProductRepository(l);
  // 142
  device_registration_module::registerInfoRegistrar(l);
  // 143
  receipt_park_module::registerParkingBasketsCubit(l);
  // 144
  unit_module::registerUnitRepository(l);
  // 147
  quick_product_module::registerQuickProductCubit(l);
  // 148, 149
  receipt_park_module::registerAddReceiptCubit(l);
  receipt_park_module::registerBasketCategoryCubit(l);
  receipt_park_module::registerParkDialogOpener(l);
  // 151, 152
  sales_module::registerProductRepositories(l);
  // 153: the diagnostics and error-report uploads, over the shared client.
  l.registerLazySingleton<RestClient>([] { return std::make_shared<RestClient>(registered<http::HttpClient>()); });
  l.registerLazySingleton<PosIntentSender>([] { return std::make_shared<HttpPosIntentSender>(registered<RestClient>()); });
  // 154
  tax_module::registerTaxRepository(l);
  // 158
  tax_module::registerVatListCubit(l);
  // 163
  login_module::registerSalesPointUsersCubit(l);
  // 167
  sales_module::registerProductSearchCubit(l);
  // 168
  l.registerSingleton<PosIntentLogger>([] {
    return std::make_shared<PosIntentLogger>(registered<PosIntentQueue>(), registered<PosIntentSender>(),
                                             &basket_module::currentCorrelationId);
  });
  // 169
  point_of_sale_login_module::registerIdentityInfoCubit(l);
  // 170
  point_of_sale_login_module::registerLoginCubit(l);
  // 171: the catalogue reaches the basket engine through this adapter, and
  // the basket engine finds the catalogue as its SalesBasketSync.
  l.registerSingleton<SalesBasketPort>([] { return std::make_shared<SalesBasketAdapter>(); });
  l.registerSingleton<SalesTableContext>([] { return std::make_shared<SalesTableContextAdapter>(); });
  l.registerSingleton<TableBillBasket>([] { return std::make_shared<TableBillBasketAdapter>(); });
  // The payment screens' neighbours: the basket, the customer of the sale and
  // where a finished payment leaves to.
  l.registerSingleton<PaymentBasketPort>([] { return std::make_shared<PaymentBasketAdapter>(registered<BasketCubit>()); });
  l.registerSingleton<PaymentCustomerPort>([] {
    auto adapter = std::make_shared<PaymentCustomerAdapter>(registered<SelectedCustomerCubit>());
    // The payment screens' invoice-data check: the customer accounts' rules
    // over the back-end's customer detail, and their form in a dialog.
    adapter->setInvoiceCheck([](QString id) { return invoice_info_check::incompleteMessage(std::move(id)); },
                             [](QString id, int inset) -> QCoro::Task<void> {
                               co_await invoice_info_check::editInvoiceInfo(std::move(id), inset);
                             });
    return adapter;
  });
  // The customer list, form and look-ups, and the picker's invoice editor.
  customers_module::registerServices(l);
  customer_detail_module::registerServices(l);
  // Collections: the card collection runner of this till's terminal.
  collection_module::registerServices(l);
  // The transaction history: its clients and state holders.
  history_module::registerServices(l);
  // The table plan and table sessions of a restaurant, and their ports for
  // the bill views and the sales screens' navigation.
  tables_module::registerServices(l);
  // The business dashboard.
  dashboard_module::registerServices(l);
  // The home screen's weather card.
  home_module::registerServices(l);
  l.registerSingleton<PaymentExitPort>([] { return std::make_shared<PaymentExitAdapter>(); });
  l.registerSingleton<PaymentStarter>([] { return std::make_shared<PaymentStarterAdapter>(); });
  l.registerSingleton<SaleSignalsPort>([] { return std::make_shared<SaleSignalsAdapter>(); });
  // The basket screen reaches the sales navigation and the catalogue search through this adapter.
  l.registerSingleton<BasketScreenLinks>([] { return std::make_shared<BasketScreenLinksAdapter>(); });
  sales_module::registerSalesCubit(l);
  // The sales screen's view of the basket engine and the scan beep.
  l.registerLazySingleton<SalesScreenBasket>([] {
    return std::make_shared<SalesScreenBasketAdapter>(registered<BasketCubit>(),
                                                      [] { return registered<SoundService>(); });
  });
  // 174
  unit_module::registerUnitListCubit(l);
  // 177: started by the application root, which keeps the first one for the
  // whole process; no dispose function, so a registry reset leaves it running,
  // and each upload goes through the logger of the registry of that moment.
  l.registerSingleton<PosIntentFlushCoordinator>([] {
    return std::make_shared<PosIntentFlushCoordinator>([]() -> std::shared_ptr<PosIntentLogger> {
      auto& r = Locator::instance();
      return r.isRegistered<PosIntentLogger>() ? r.get<PosIntentLogger>() : nullptr;
    });
  });
  // 178
  sales_module::registerProductDetailCubit(l);
  // The receipt printer (lazy) and the receipts of KPay sales points.
  receipt_printing_registration::registerServices(l);
  l.registerSingleton<HubConnectionStarter>([] {
    auto sales = registered<hub::SalesPersistentHubEvents>();
    return std::make_shared<LiveHubConnectionStarter>(
        registered<hub::HubConnectivityCoordinator>(),
        LiveHubConnectionStarter::Hub{registered<hub::BasketPersistentHubService>(),
                                      []() -> QCoro::Task<void> {
                                        auto events = std::dynamic_pointer_cast<LiveBasketHubEvents>(
                                            registered<BasketPersistentHubEvents>());
                                        if (events) co_await events->initialize();
                                      }},
        LiveHubConnectionStarter::Hub{registered<hub::SalesPersistentHubService>(),
                                      [sales]() -> QCoro::Task<void> { co_await sales->initialize(); }},
        LiveHubConnectionStarter::Hub{registered<hub::CollectionPersistentHubService>(),
                                      [collections = registered<hub::CollectionPersistentHubEvents>()]()
                                          -> QCoro::Task<void> { co_await collections->initialize(); }});
  });
  return l;
}

}  // namespace oklavo
