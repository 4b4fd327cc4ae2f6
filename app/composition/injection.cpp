#include "app/composition/injection.h"
#include "app/composition/error_report_wiring.h"
#include "app/composition/update_wiring.h"
#include "app/composition/receipt_printing_registration.h"
#include "feature/customers/public/invoice_info_check.h"
#include "app/composition/selected_customer_adapter.h"

#include "app/composition/feature_modules.h"
#include "core/local_network/local_network_role.h"
#include "core/config/feature_module.h"
#include "core/config/registered.h"
#include "kit/cubit/app_theme_cubit.h"
#include "kit/cubit/localization_cubit.h"
#include "kit/cubit/price_screen_context_cubit.h"
#include "kit/widgets/loading_overlay.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_alert.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "kit/platform/sound_service.h"
#include "core/cache/favorite_cache.h"
#include "core/cache/onboarding_cache.h"
#include "core/cache/sales_point_identity_cache.h"
#include "core/cache/scale_profile_cache.h"
#include "core/cache/token_cache.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/relay_hub_client.h"
#include "core/till_link/master_relay_registrar.h"
#include "core/config/app_environment.h"
#include "core/diagnostics/client_diagnostic_uploads.h"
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
#include "core/utils/heap_trim.h"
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
#include "core/hub/slave_hub_channel.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/till_link/slave/slave_session_bootstrapper.h"
#include "core/utils/project_logger.h"
#include "app/composition/basket_screen_links_adapter.h"
#include "feature/basket/basket_module.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/service/live_basket_hub_events.h"
#include "feature/point_of_sale_login/public/sales_point_identity_info_cubit.h"
#include "feature/sale_cancel/sale_cancel_module.h"
#include "feature/sales/public/sales_basket_port.h"
#include "app/composition/payment_screen_adapters.h"
#include "app/composition/partner_payment_wiring.h"
#include "app/composition/till_link_master_wiring.h"
#include "app/composition/till_link_slave_wiring.h"
#include "app/composition/slave_routing_wiring.h"
#include "app/composition/linked_till_side_wiring.h"
#include "app/composition/till_link_slave_gateways_wiring.h"
#include "app/composition/sales_basket_adapter.h"
#include "app/composition/payment_flow_registration.h"
#include "app/composition/sales_screen_basket_adapter.h"

namespace oklavo {

namespace {

QCoro::Task<QString> diagnosticDeviceSerial(std::shared_ptr<DeviceInfoService> devices) {
  co_return co_await devices->getDeviceSerial();
}

template <typename Service>
void registerHubService(Locator& l) {
  l.registerSingleton<Service>([] {
    auto modes = registered<SessionModeController>();
    auto environment =
        hub::PersistentHubEnvironment::of(registered<TokenCache>(), registered<TokenRefreshService>(), modes);
    // In bridge mode the hub's traffic goes over the linked till's device message channel.
    environment.slaveChannel = [] { return registeredOrNull<hub::SlaveHubChannel>(); };
    auto service = std::make_shared<Service>(std::move(environment));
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

// A linked till whose session the master's side refused for good: its user
// session is cleared (the till token stays) before the till sign-in shows.
QCoro::Task<void> clearLinkedTillSession() {
  const auto bootstrapper = registeredOrNull<SlaveSessionBootstrapper>();
  if (!bootstrapper) co_return;
  co_await bootstrapper->clear();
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

// The composition root's own services, at their places in the full
// registration order; the features' services take theirs between them
// (FeatureModule::services). The numbers are the places in that order;
// services of subsystems that are added later take the places between them.
std::vector<ServiceRegistration> ownServices() {
  return {
      // 2, 3: routers without guards beside the application router; the
      // screens show the AppRouter alone, so nothing asks for these.
      {{2, 0}, QStringLiteral("DevRouter"), [](Locator& l) { l.registerFactory<DevRouter>([] { return std::make_shared<DevRouter>(appRoutes()); }); }},
      {{3, 0}, QStringLiteral("ProdRouter"), [](Locator& l) { l.registerFactory<ProdRouter>([] { return std::make_shared<ProdRouter>(appRoutes()); }); }},
      // 5
      {{5, 0}, QStringLiteral("AppThemeCubit"), [](Locator& l) { l.registerSingleton<AppThemeCubit>([] { return std::make_shared<AppThemeCubit>(); }); }},
      // 6: this build is never a till link master.
      {{6, 0}, QStringLiteral("LocalNetworkCapabilityResolver"), [](Locator& l) {
        l.registerSingleton<LocalNetworkCapabilityResolver>([] { return std::make_shared<LocalNetworkCapabilityResolver>(false); });
      }},
      // 10
      {{10, 0}, QStringLiteral("NetworkPathMonitor"), [](Locator& l) { l.registerSingleton<NetworkPathMonitor>([] { return std::make_shared<NetworkPathMonitor>(); }); }},
      // 11
      {{11, 0}, QStringLiteral("PaymentDeviceRecoveryGate"), [](Locator& l) { l.registerSingleton<PaymentDeviceRecoveryGate>([] { return PaymentDeviceRecoveryGate::testing(); }); }},
      // 12: not initialised here; start-up and the reset await CacheService::init.
      {{12, 0}, QStringLiteral("CacheService"), [](Locator& l) {
        l.registerSingleton<CacheService>([] {
          return std::make_shared<CacheService>(QString(), [](const QString& problem) { ProjectLogger::error(lcRegistry(), problem); });
        });
      }},
      // 13
      {{13, 0}, QStringLiteral("DeviceInfoService"), [](Locator& l) {
        l.registerSingleton<DeviceInfoService>([] {
          return std::make_shared<DeviceInfoService>(DeviceInfoService::platformSecureStorage(), registered<CacheService>());
        });
      }},
      // 14
      {{14, 0}, QStringLiteral("TranslationService"), [](Locator& l) { l.registerSingleton<TranslationService>([] { return std::make_shared<TranslationService>(QStringLiteral("tr")); }); }},
      // 17: the sale's customer; the basket engine reaches it as its customer link.
      {{17, 0}, QStringLiteral("SelectedCustomerCubit"), [](Locator& l) { l.registerSingleton<SelectedCustomerCubit>([] { return std::make_shared<SelectedCustomerCubit>(); }); }},
      {{17, 1}, QStringLiteral("SelectedCustomerLink"), [](Locator& l) {
        l.registerLazySingleton<SelectedCustomerLink>(
            [] { return std::make_shared<SelectedCustomerAdapter>(registered<SelectedCustomerCubit>()); });
      }},
      // 19
      {{19, 0}, QStringLiteral("PriceScreenContextCubit"), [](Locator& l) { l.registerLazySingleton<PriceScreenContextCubit>([] { return std::make_shared<PriceScreenContextCubit>(); }); }},
      // 20: closed by a registry reset; the connection monitors take the new one.
      {{20, 0}, QStringLiteral("NetworkStatusCubit"), [](Locator& l) {
        l.registerLazySingleton<NetworkStatusCubit>([] { return std::make_shared<NetworkStatusCubit>(); },
                                                    [](NetworkStatusCubit& cubit) -> QCoro::Task<void> {
                                                      cubit.close();
                                                      co_return;
                                                    });
      }},
      // 22: the guards ask the registry at navigation time, so the router kept
      // across a reset reads the new session's stores.
      {{22, 0}, QStringLiteral("AppRouter"), [](Locator& l) {
        l.registerLazySingleton<AppRouter>([] {
          auto router = std::make_shared<AppRouter>(appRoutes(), AppRouterQueries{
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
          // The screen left behind is taken down: its memory goes back once
          // the new one has settled.
          QObject::connect(router.get(), &AppRouter::stackChanged, router.get(), [] { HeapTrim::shared().soon(); });
          return router;
        });
      }},
      // 23: the alert beep; the sound is loaded on the first beep.
      {{23, 0}, QStringLiteral("SoundService"), [](Locator& l) { l.registerLazySingleton<SoundService>([] { return std::make_shared<MultimediaSoundService>(); }); }},
      // 29: opened on first use.
      {{29, 0}, QStringLiteral("PosIntentQueue"), [](Locator& l) { l.registerLazySingleton<PosIntentQueue>([] { return std::make_shared<SqlitePosIntentQueue>(); }); }},
      // 32
      {{32, 0}, QStringLiteral("LanguageInterceptor"), [](Locator& l) { l.registerSingleton<LanguageInterceptor>([] { return std::make_shared<LanguageInterceptor>(registered<TranslationService>()); }); }},
      // 33
      {{33, 0}, QStringLiteral("LocalizationCubit"), [](Locator& l) { l.registerLazySingleton<LocalizationCubit>([] { return std::make_shared<LocalizationCubit>(registered<TranslationService>()); }); }},
      // 34: the client-diagnostics queue, a database of its own in the data folder.
      {{34, 0}, QStringLiteral("ClientDiagnosticQueue"), [](Locator& l) { l.registerLazySingleton<ClientDiagnosticQueue>([] { return std::make_shared<SqliteClientDiagnosticQueue>(); }); }},
      // 41 to 45
      {{41, 0}, QStringLiteral("FavoriteCache"), [](Locator& l) { l.registerSingleton<FavoriteCache>([] { return std::make_shared<FavoriteCache>(registered<CacheService>()); }); }},
      {{41, 1}, QStringLiteral("OnboardingCache"), [](Locator& l) { l.registerSingleton<OnboardingCache>([] { return std::make_shared<OnboardingCache>(registered<CacheService>()); }); }},
      {{41, 2}, QStringLiteral("SalesPointIdentityCache"), [](Locator& l) { l.registerSingleton<SalesPointIdentityCache>([] { return std::make_shared<SalesPointIdentityCache>(registered<CacheService>()); }); }},
      {{41, 3}, QStringLiteral("ScaleProfileCache"), [](Locator& l) { l.registerSingleton<ScaleProfileCache>([] { return std::make_shared<ScaleProfileCache>(registered<CacheService>()); }); }},
      // The one scale link of the process, and what the screens see of it.
      {{41, 4}, QStringLiteral("ScaleService"), [](Locator& l) {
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
      }},
      {{41, 5}, QStringLiteral("ScaleCubit"), [](Locator& l) {
        l.registerLazySingleton<ScaleCubit>([] { return std::make_shared<ScaleCubit>(registered<ScaleService>()); },
                                            [](ScaleCubit& cubit) -> QCoro::Task<void> {
                                              cubit.close();
                                              co_return;
                                            });
      }},
      {{41, 6}, QStringLiteral("TokenCache"), [](Locator& l) {
        l.registerSingleton<TokenCache>([] {
          return std::make_shared<TokenCache>(registered<CacheService>(), TokenCache::platformSecureStorage(),
                                              error_report_wiring::sessionHooks());
        });
      }},
      // The till link's secrets (link tokens, slave sessions, relay credentials).
      {{41, 7}, QStringLiteral("LocalNetworkSecretStore"), [](Locator& l) {
        l.registerSingleton<LocalNetworkSecretStore>([] {
          return std::make_shared<SecureLocalNetworkSecretStore>(SecureLocalNetworkSecretStore::platformStorage());
        });
      }},
      // Relay frames arrive in chunks; every relay client puts them back
      // together with the bounded reassembler.
      {{41, 8}, QStringLiteral("installRelayFrameReassembler"), [](Locator&) {
        relay::RelayHubClient::installReassemblerFactory(relay::boundedChunkReassemblerFactory());
      }},
      // 50, 51
      {{50, 0}, QStringLiteral("SalesPointModuleCubit"), [](Locator& l) { l.registerLazySingleton<SalesPointModuleCubit>([] { return std::make_shared<SalesPointModuleCubit>(registered<TokenCache>()); }); }},
      {{50, 1}, QStringLiteral("PermissionCubit"), [](Locator& l) { l.registerLazySingleton<PermissionCubit>([] { return std::make_shared<PermissionCubit>(registered<TokenCache>()); }); }},
      // 52: the till link's device role.
      {{52, 0}, QStringLiteral("LocalNetworkRoleStore"), [](Locator& l) {
        l.registerSingleton<LocalNetworkRoleStore>([] {
          return std::make_shared<LocalNetworkRoleStore>(registered<CacheService>(), registered<LocalNetworkCapabilityResolver>());
        });
      }},
      // The master's relay pairing jobs. The program's own role is always slave,
      // so only a master runtime (the developer master, OKLAVO_LINK_MASTER=1)
      // enrols tills through it and, while it runs, retries the kept jobs;
      // otherwise the registrar only keeps what is stored.
      {{52, 1}, QStringLiteral("MasterRelayRegistrar"), [](Locator& l) {
        l.registerSingleton<relay::MasterRelayRegistrar>([] {
          relay::MasterRelayRegistrar::Options options;
          options.settings = registered<CacheService>();
          options.pairings = std::make_shared<relay::StoredRelayPairingSource>(options.settings);
          options.openPairingClient = [] {
            auto settings = registered<CacheService>();
            return std::make_shared<relay::HttpRelayRestClient>(
                std::make_shared<relay::PersistedRelayBaseUrlSource>(settings),
                relay::pinLoginRelayTokenSource(registered<TokenCache>(), settings));
          };
          options.removePairingClient = [] {
            auto settings = registered<CacheService>();
            auto tokens = registered<TokenCache>();
            return std::make_shared<relay::HttpRelayRestClient>(
                std::make_shared<relay::PersistedRelayBaseUrlSource>(settings),
                std::make_shared<relay::PinLoginPreferredRelayTokenSource>(relay::pinLoginRelayTokenSource(tokens, settings),
                                                                          relay::salesPointRelayTokenSource(tokens, settings)));
          };
          return std::make_shared<relay::MasterRelayRegistrar>(std::move(options));
        });
      }},
      // The master side's settings, database and de-duplication, used once a
      // master runtime starts (the developer master; the database opens on first use).
      {{52, 2}, QStringLiteral("till_link_master_wiring"), [](Locator& l) { till_link_master_wiring::registerServices(l); }},
      // 70: the linked till's master link and its parts (started by the runtime at 87).
      {{70, 0}, QStringLiteral("till_link_slave_wiring"), [](Locator& l) { till_link_slave_wiring::registerLink(l); }},
      // The linked till's API session, session bootstrapper and the sign-in's side of the link.
      {{70, 1}, QStringLiteral("linked_till_side_wiring"), [](Locator& l) { linked_till_side_wiring::registerServices(l); }},
      // 85: the session modes over the linked till's master link, and the
      // shared client's gateway through the master.
      {{85, 0}, QStringLiteral("SessionModeController"), [](Locator& l) {
        l.registerSingleton<SessionModeController>(
            [] {
              return std::make_shared<SessionModeController>(registered<TokenCache>(),
                                                             slave_routing_wiring::sessionModeLink());
            },
            [](SessionModeController& controller) { return controller.dispose(); });
      }},
      {{85, 1}, QStringLiteral("SlaveApiGateway"), [](Locator& l) { slave_routing_wiring::registerServices(l); }},
      // 86, 89: both navigate through the router on screen, asked when they
      // navigate, so the router kept across a reset is the one they use.
      {{86, 0}, QStringLiteral("TokenRefreshService"), [](Locator& l) {
        l.registerSingleton<TokenRefreshService>(
            [] { return std::make_shared<TokenRefreshService>(registered<TokenCache>(), registered<SessionModeController>()); });
      }},
      {{86, 1}, QStringLiteral("AuthInterceptor"), [](Locator& l) {
        l.registerSingleton<AuthInterceptor>([] {
          return std::make_shared<AuthInterceptor>(registered<TokenCache>(), registered<TokenRefreshService>(),
                                                   registered<SessionModeController>(),
                                                   AuthInterceptorHooks{.reconnectHubs = &reconnectHubsAfterRenewal,
                                                                        .clearSlaveSession = &clearLinkedTillSession});
        });
      }},
      // 87: the linked-till runtime; start-up and the registry reset start it.
      {{87, 0}, QStringLiteral("LocalNetworkSlaveRuntime"), [](Locator& l) { till_link_slave_wiring::registerRuntime(l); }},
      // 88: a new policy at every lookup, reading the session as it is then.
      {{88, 0}, QStringLiteral("PaymentChannelPolicy"), [](Locator& l) {
        l.registerFactory<PaymentChannelPolicy>(
            [] { return std::make_shared<PaymentChannelPolicy>(registered<TokenCache>(), registered<SessionModeController>()); });
      }},
      // 91
      // 90
      {{90, 0}, QStringLiteral("LocalNetworkRoleCubit"), [](Locator& l) {
        l.registerLazySingleton<LocalNetworkRoleCubit>(
            [] { return std::make_shared<LocalNetworkRoleCubit>(*registered<LocalNetworkCapabilityResolver>()); });
      }},
      {{91, 0}, QStringLiteral("HttpClient"), [](Locator& l) {
        l.registerLazySingleton<http::HttpClient>([] {
          const auto& env = AppEnvironment::current();
          return NetworkModule::apiClient(
              env.baseUrl(), env.version(), clientTypeName(env.clientType()),
              ApiClientInterceptors{
                  .auth = registered<AuthInterceptor>(),
                  .language = registered<LanguageInterceptor>(),
                  .rateLimit = std::make_shared<RateLimitInterceptor>(RateLimitNotifier::withWarningToast(
                      [](const QString& message, std::chrono::milliseconds duration) {
                        AppNavigator::toasts().showExplainingWarning(message, duration);
                      })),
                  .correlationId = std::make_shared<CorrelationIdInterceptor>(&basket_module::currentCorrelationId),
              },
              slave_routing_wiring::apiClientRouting());
        });
      }},
      // 92
      {{92, 0}, QStringLiteral("PaymentService"), [](Locator& l) { l.registerFactory<PaymentService>([] { return std::make_shared<PaymentService>(registered<http::HttpClient>()); }); }},
      // 94 to 96
      {{94, 0}, QStringLiteral("BasketPersistentHubService"), [](Locator& l) { registerHubService<hub::BasketPersistentHubService>(l); }},
      {{94, 1}, QStringLiteral("CollectionPersistentHubService"), [](Locator& l) { registerHubService<hub::CollectionPersistentHubService>(l); }},
      {{94, 2}, QStringLiteral("SalesPersistentHubService"), [](Locator& l) { registerHubService<hub::SalesPersistentHubService>(l); }},
      // 98
      {{98, 0}, QStringLiteral("registerCollectionHubEvents"), [](Locator& l) { payment_flow_registration::registerCollectionHubEvents(l); }},
      // 101
      {{101, 0}, QStringLiteral("SalesPersistentHubEvents"), [](Locator& l) {
        l.registerSingleton<hub::SalesPersistentHubEvents>([] {
          auto events = std::make_shared<hub::SalesPersistentHubEvents>(registered<hub::SalesPersistentHubService>());
          events->refreshActiveBasket = &refreshActiveBasketAfterReconnect;
          payment_flow_registration::installSalesHubSaleFlow(events);
          sale_cancel_module::installSalesHubCancelHandlers(*events);
          return events;
        });
      }},
      {{101, 1}, QStringLiteral("registerPavoSuspendedSales"), [](Locator& l) { payment_flow_registration::registerPavoSuspendedSales(l); }},
      // 103
      {{103, 0}, QStringLiteral("HubConnectivityCoordinator"), [](Locator& l) {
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
      }},
      {{117, 0}, QStringLiteral("UserLoginService"), [](Locator& l) { l.registerFactory<UserLoginService>([] { return std::make_shared<UserLoginService>(registered<http::HttpClient>()); }); }},
      {{118, 0}, QStringLiteral("UserLogoutService"), [](Locator& l) { l.registerFactory<UserLogoutService>([] { return std::make_shared<UserLogoutService>(registered<http::HttpClient>()); }); }},
      // The back-end's scale settings document of the signed-in sales point (the
      // id of its identity, loaded when not loaded yet).
      {{128, 1}, QStringLiteral("ScaleSettingsService"), [](Locator& l) {
        l.registerFactory<ScaleSettingsService>(
            [] { return std::make_shared<ScaleSettingsService>(registered<http::HttpClient>()); });
      }},
      {{128, 2}, QStringLiteral("SalesPointIdProvider"), [](Locator& l) {
        l.registerLazySingleton<SalesPointIdProvider>([] {
          return std::make_shared<SalesPointIdProvider>(SalesPointIdentitySource{
              .currentId = []() -> std::optional<QString> {
                const SalesPointIdentityInfoState& state = registered<SalesPointIdentityInfoCubit>()->state();
                if (!state.isLoaded() || !state.data || !state.data->result) return std::nullopt;
                return state.data->result->id;
              },
              .load = []() -> QCoro::Task<void> {
                const std::shared_ptr<SalesPointIdentityInfoCubit> identity = registered<SalesPointIdentityInfoCubit>();
                co_await identity->loadIdentityWithId();
              },
          });
        });
      }},
      {{128, 3}, QStringLiteral("ScaleSettingsRepository"), [](Locator& l) {
        l.registerLazySingleton<ScaleSettingsRepository>([] {
          return std::make_shared<ScaleSettingsRepository>([] { return registered<ScaleSettingsService>(); },
                                                           registered<SalesPointIdProvider>());
        });
      }},
      // The payment without a terminal and the payment handler of the
      // take-payment flow, over the registry's basket and alerts.
      {{130, 1}, QStringLiteral("registerPaymentHandler"), [](Locator& l) { payment_flow_registration::registerPaymentHandler(l); }},
      {{130, 2}, QStringLiteral("registerRecoveryCoordinator"), [](Locator& l) { payment_flow_registration::registerRecoveryCoordinator(l); }},
      {{130, 3}, QStringLiteral("installTerminalGateways"), [](Locator&) { payment_flow_registration::installTerminalGateways(); }},
      // The partner payment app: its sale record, status lookup, launcher and
      // return-link handling.
      {{130, 4}, QStringLiteral("partner_payment_wiring"), [](Locator& l) { partner_payment_wiring::registerServices(l); }},
      // 133: the sales the back-end still lists as waiting for a PAVO payment.
      {{133, 0}, QStringLiteral("PendingPaymentSalesDrainService"), [](Locator& l) {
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
      }},
      // 153: the diagnostics and error-report uploads, over the shared client.
      {{153, 0}, QStringLiteral("RestClient"), [](Locator& l) { l.registerLazySingleton<RestClient>([] { return std::make_shared<RestClient>(registered<http::HttpClient>()); }); }},
      {{153, 1}, QStringLiteral("PosIntentSender"), [](Locator& l) { l.registerLazySingleton<PosIntentSender>([] { return std::make_shared<HttpPosIntentSender>(registered<RestClient>()); }); }},
      {{153, 2}, QStringLiteral("ErrorReportService"), [](Locator& l) { error_report_wiring::registerServices(l); }},
      // The self-update (its own download path, not the shared client) and the patch updates.
      {{153, 3}, QStringLiteral("update_wiring"), [](Locator& l) { update_wiring::registerServices(l); }},
      // The till link's master services (a master till's runtime uses them).
      {{153, 4}, QStringLiteral("till_link_master_wiring"), [](Locator& l) { till_link_master_wiring::registerRequestServices(l); }},
      // A linked till's payments, collections, sales requests and bridged hub traffic through its master.
      {{153, 5}, QStringLiteral("till_link_slave_gateways_wiring"), [](Locator& l) { till_link_slave_gateways_wiring::registerServices(l); }},
      {{164, 0}, QStringLiteral("ClientDiagnosticSender"), [](Locator& l) { l.registerLazySingleton<ClientDiagnosticSender>([] { return std::make_shared<HttpClientDiagnosticSender>(registered<RestClient>()); }); }},
      // 168
      {{168, 0}, QStringLiteral("PosIntentLogger"), [](Locator& l) {
        l.registerSingleton<PosIntentLogger>([] {
          return std::make_shared<PosIntentLogger>(registered<PosIntentQueue>(), registered<PosIntentSender>(),
                                                   &basket_module::currentCorrelationId);
        });
      }},
      // 173: the intake of client diagnostics; `ProjectLogger` hands it every
      // error line through the registry's `ClientDiagnosticLogger`.
      {{173, 0}, QStringLiteral("ClientDiagnosticLogger"), [](Locator& l) {
        l.registerSingleton<QueuedClientDiagnosticLogger>([] {
          return std::make_shared<QueuedClientDiagnosticLogger>(
              registered<ClientDiagnosticQueue>(), registered<ClientDiagnosticSender>(),
              // The service is taken now: the logger may still ask for the
              // serial while the registry is being torn down around it.
              [devices = registered<DeviceInfoService>()] { return diagnosticDeviceSerial(devices); });
        });
        l.registerSingleton<ClientDiagnosticLogger>([] { return registered<QueuedClientDiagnosticLogger>(); });
      }},
      // 171: the catalogue reaches the basket engine through this adapter, and
      // the basket engine finds the catalogue as its SalesBasketSync.
      {{171, 0}, QStringLiteral("SalesBasketPort"), [](Locator& l) { l.registerSingleton<SalesBasketPort>([] { return std::make_shared<SalesBasketAdapter>(); }); }},
      {{171, 1}, QStringLiteral("SalesTableContext"), [](Locator& l) { l.registerSingleton<SalesTableContext>([] { return std::make_shared<SalesTableContextAdapter>(); }); }},
      {{171, 2}, QStringLiteral("TableBillBasket"), [](Locator& l) { l.registerSingleton<TableBillBasket>([] { return std::make_shared<TableBillBasketAdapter>(); }); }},
      // The payment screens' neighbours: the basket, the customer of the sale and
      // where a finished payment leaves to.
      {{171, 3}, QStringLiteral("PaymentBasketPort"), [](Locator& l) { l.registerSingleton<PaymentBasketPort>([] { return std::make_shared<PaymentBasketAdapter>(registered<BasketCubit>()); }); }},
      {{171, 4}, QStringLiteral("PaymentCustomerPort"), [](Locator& l) {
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
      }},
      {{171, 12}, QStringLiteral("PaymentExitPort"), [](Locator& l) { l.registerSingleton<PaymentExitPort>([] { return std::make_shared<PaymentExitAdapter>(); }); }},
      {{171, 13}, QStringLiteral("PaymentStarter"), [](Locator& l) { l.registerSingleton<PaymentStarter>([] { return std::make_shared<PaymentStarterAdapter>(); }); }},
      {{171, 14}, QStringLiteral("SaleSignalsPort"), [](Locator& l) { l.registerSingleton<SaleSignalsPort>([] { return std::make_shared<SaleSignalsAdapter>(); }); }},
      // The basket screen reaches the sales navigation and the catalogue search through this adapter.
      {{171, 15}, QStringLiteral("BasketScreenLinks"), [](Locator& l) { l.registerSingleton<BasketScreenLinks>([] { return std::make_shared<BasketScreenLinksAdapter>(); }); }},
      // The sales screen's view of the basket engine and the scan beep.
      {{171, 17}, QStringLiteral("SalesScreenBasket"), [](Locator& l) {
        l.registerLazySingleton<SalesScreenBasket>([] {
          return std::make_shared<SalesScreenBasketAdapter>(registered<BasketCubit>(),
                                                            [] { return registered<SoundService>(); });
        });
      }},
      // 177: started by the application root, which keeps the first one for the
      // whole process; no dispose function, so a registry reset leaves it running,
      // and each upload goes through the logger of the registry of that moment.
      {{177, 0}, QStringLiteral("PosIntentFlushCoordinator"), [](Locator& l) {
        l.registerSingleton<PosIntentFlushCoordinator>([] {
          return std::make_shared<PosIntentFlushCoordinator>([]() -> std::shared_ptr<PosIntentLogger> {
            auto& r = Locator::instance();
            return r.isRegistered<PosIntentLogger>() ? r.get<PosIntentLogger>() : nullptr;
          });
        });
      }},
      // The receipt printer (lazy) and the receipts of KPay sales points.
      {{178, 1}, QStringLiteral("receipt_printing_registration"), [](Locator& l) { receipt_printing_registration::registerServices(l); }},
      {{178, 2}, QStringLiteral("HubConnectionStarter"), [](Locator& l) {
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
      }},
      // 181: like the POS-intent coordinator, one for the whole process, started
      // by the application root; each step goes through the logger of the
      // registry of that moment.
      // 180: the master runtime, after everything its server is built from.
      {{180, 0}, QStringLiteral("LocalNetworkMasterRuntime"), [](Locator& l) { till_link_master_wiring::registerRuntime(l); }},
      {{181, 0}, QStringLiteral("ClientDiagnosticFlushCoordinator"), [](Locator& l) {
        l.registerSingleton<ClientDiagnosticFlushCoordinator>([] {
          return std::make_shared<ClientDiagnosticFlushCoordinator>([]() -> std::shared_ptr<QueuedClientDiagnosticLogger> {
            auto& r = Locator::instance();
            return r.isRegistered<QueuedClientDiagnosticLogger>() ? r.get<QueuedClientDiagnosticLogger>() : nullptr;
          });
        });
      }},
  };
}

}  // namespace

Locator& configureDependencies(Locator& l) {
  // A registry reset rebuilds the registry with this same list.
  l.setConfiguration([](Locator& locator) { configureDependencies(locator); });
  QStringList problems;
  for (const ServiceRegistration& registration : registrationOrder(ownServices(), featureModules(), &problems))
    registration.add(l);
  for (const QString& problem : problems) ProjectLogger::error(lcRegistry(), problem);
  return l;
}

}  // namespace oklavo
