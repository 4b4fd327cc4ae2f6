/*
 * Registers the application's services with the locator, each through a function that fetches its
 * dependencies when it runs. The chain leads from the cache service to the token cache, on to
 * session mode, token refresh and the interceptors, into one HttpClient, and through the REST
 * services to the cubits. A type has to be registered before a function that asks for it runs, or
 * the lookup throws NotRegisteredError, so the order of the blocks matters. Callbacks that need a
 * type registered further down, or one absent during a reset, look it up when called, behind a
 * check.
 */
#include "core/config/injection.h"

#include "app/cubit/app_theme_cubit.h"
#include "app/cubit/localization_cubit.h"
#include "app/cubit/price_screen_context_cubit.h"
#include "core/cache/favorite_cache.h"
#include "core/cache/onboarding_cache.h"
#include "core/cache/sales_point_identity_cache.h"
#include "core/cache/scale_profile_cache.h"
#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/http/http_client.h"
#include "core/interceptor/auth_interceptor.h"
#include "core/interceptor/correlation_id_interceptor.h"
#include "core/interceptor/language_interceptor.h"
#include "core/interceptor/rate_limit_interceptor.h"
#include "core/permission/permission_cubit.h"
#include "core/permission/sales_point_module_cubit.h"
#include "core/router/app_router.h"
#include "core/service/cache_service.h"
#include "core/service/network_module.h"
#include "core/service/token_refresh_service.h"
#include "core/service/translation_service.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/utils/project_logger.h"
#include "core/service/device_info_service.h"
#include "core/service/hub_connection_starter.h"
#include "core/service/pending_payment_sales_drain_service.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/service/basket_links.h"
#include "feature/basket/service/basket_persistent_hub_events.h"
#include "feature/basket/service/transaction_service.h"
#include "feature/device_registration/service/device_info_registrar.h"
#include "feature/device_registration/service/device_registration_service.h"
#include "feature/login/cubit/login_cubit.h"
#include "feature/login/cubit/sales_point_users_cubit.h"
#include "feature/login/service/sales_point_user_service.h"
#include "feature/login/service/sign_in_error_reports.h"
#include "feature/point_of_sale_login/cubit/point_of_sale_login_cubit.h"
#include "feature/point_of_sale_login/cubit/sales_point_identity_info_cubit.h"
#include "feature/point_of_sale_login/repository/point_of_sale_repository.h"
#include "feature/point_of_sale_login/service/point_of_sale_service.h"
#include "feature/sale_cancel/cubit/cancel_sale_cubit.h"
#include "feature/login/service/user_login_service.h"
#include "feature/login/service/user_logout_service.h"

namespace oklavo {

namespace {
// Asks Locator::instance(), not the locator passed to configureDependencies, so the two have to be
// the same object for the functions below to find what was registered. Singletons come back as the
// shared instance, factory types as a new object on each call.
template <typename T>
std::shared_ptr<T> get() {
  return Locator::instance().get<T>();
}
}  // namespace

// The numbers are the places in the full registration order; services of
// subsystems that are added later take the places between them.
Locator& configureDependencies(Locator& l) {
  // 5
  l.registerSingleton<AppThemeCubit>([] { return std::make_shared<AppThemeCubit>(); });
  // 12: not initialised here; start-up and the reset await CacheService::init.
  l.registerSingleton<CacheService>([] {
    return std::make_shared<CacheService>(QString(), [](const QString& problem) { ProjectLogger::error(lcRegistry(), problem); });
  });
  // 13
  l.registerSingleton<DeviceInfoService>([] {
    // This can run before CacheService::init has been awaited, so a constructor that takes the
    // cache should keep the pointer and not count on stored values yet.
    return std::make_shared<DeviceInfoService>(DeviceInfoService::platformSecureStorage(), get<CacheService>());
  });
  // 14
  l.registerSingleton<TranslationService>([] { return std::make_shared<TranslationService>(QStringLiteral("tr")); });
  // 19
  l.registerLazySingleton<PriceScreenContextCubit>([] { return std::make_shared<PriceScreenContextCubit>(); });
  // 22: the guards ask the registry at navigation time, so the router kept
  // across a reset reads the new session's stores.
  l.registerLazySingleton<AppRouter>([] {
    return std::make_shared<AppRouter>(AppRouterQueries{
        .isPosAuthenticated =
            [] {
              auto& r = Locator::instance();
              // The registration check comes first because get throws for an unknown type. While a
              // reset has the registry emptied, the answer is false, so the till counts as not
              // signed in.
              return r.isRegistered<TokenCache>() && r.get<TokenCache>()->isPosAuthenticated();
            },
        .isRestaurant =
            [] {
              auto& r = Locator::instance();
              // A lazy cubit counts as registered before it is built, so the first navigation that
              // asks this may be what builds it. With no registration the answer is false, the
              // same as for a till that is not a restaurant.
              return r.isRegistered<SalesPointModuleCubit>() && r.get<SalesPointModuleCubit>()->isRestaurant();
            },
    });
  });
  // 32
  l.registerSingleton<LanguageInterceptor>([] { return std::make_shared<LanguageInterceptor>(get<TranslationService>()); });
  // 33
  l.registerLazySingleton<LocalizationCubit>([] { return std::make_shared<LocalizationCubit>(get<TranslationService>()); });
  // 41 to 45
  l.registerSingleton<FavoriteCache>([] { return std::make_shared<FavoriteCache>(get<CacheService>()); });
  // The five caches of this block wrap the same CacheService instance, so they share one
  // underlying store and its initialisation.
  l.registerSingleton<OnboardingCache>([] { return std::make_shared<OnboardingCache>(get<CacheService>()); });
  l.registerSingleton<SalesPointIdentityCache>([] { return std::make_shared<SalesPointIdentityCache>(get<CacheService>()); });
  l.registerSingleton<ScaleProfileCache>([] { return std::make_shared<ScaleProfileCache>(get<CacheService>()); });
  l.registerSingleton<TokenCache>([] {
    return std::make_shared<TokenCache>(get<CacheService>(), TokenCache::platformSecureStorage());
  });
  // 50, 51
  l.registerLazySingleton<SalesPointModuleCubit>([] { return std::make_shared<SalesPointModuleCubit>(get<TokenCache>()); });
  // Takes the same TokenCache as SalesPointModuleCubit, so permissions and module are worked out
  // from one set of tokens.
  l.registerLazySingleton<PermissionCubit>([] { return std::make_shared<PermissionCubit>(get<TokenCache>()); });
  // 85: the linked-till side plugs in here once it exists; until then the
  // till always works in its own mode.
  l.registerSingleton<SessionModeController>(
      [] { return std::make_shared<SessionModeController>(get<TokenCache>()); },
      [](SessionModeController& controller) { return controller.dispose(); });
  // 86, 89: both navigate through the router on screen, asked when they
  // navigate, so the router kept across a reset is the one they use.
  l.registerSingleton<TokenRefreshService>(
      [] { return std::make_shared<TokenRefreshService>(get<TokenCache>(), get<SessionModeController>()); });
  l.registerSingleton<AuthInterceptor>([] {
    // The interceptor and the refresh service it calls on hold the same TokenCache and
    // SessionModeController. Giving either one its own copy would let a refreshed token go unseen
    // by the other.
    return std::make_shared<AuthInterceptor>(get<TokenCache>(), get<TokenRefreshService>(),
                                             get<SessionModeController>());
  });
  // 91
  l.registerLazySingleton<http::HttpClient>([] {
    // The environment is read when the client is first asked for, not at registration. As a
    // singleton the client is then kept, so a changed base URL or client type needs a cleared and
    // newly configured registry to take effect.
    const auto& env = AppEnvironment::current();
    return NetworkModule::apiClient(
        env.baseUrl(), env.version(), clientTypeName(env.clientType()),
        ApiClientInterceptors{
            .auth = get<AuthInterceptor>(),
            .language = get<LanguageInterceptor>(),
            .rateLimit = std::make_shared<RateLimitInterceptor>(RateLimitNotifier::withWarningToast()),
            // The current basket's correlation id; none while the basket
            // holder is not built (or not registered, during a reset).
            .correlationId = std::make_shared<CorrelationIdInterceptor>([]() -> std::optional<QString> {
              auto& r = Locator::instance();
              // isBuilt is asked instead of isRegistered because get would build a registered but
              // unbuilt basket, and building a basket asks for a TransactionService and through it
              // for this client. A request sent before the basket exists must not set that off.
              if (!r.isBuilt<BasketCubit>()) return std::nullopt;
              // Read from the basket's state on every call, so a changed id is picked up without
              // rebuilding the client.
              return r.get<BasketCubit>()->state().correlationId;
            }),
        });
  });
  // 99: the basket hub comes with the payment flow; until then it is never
  // ready and every basket operation goes over REST.
  l.registerSingleton<BasketPersistentHubEvents>([] { return std::make_shared<UnavailableBasketHubEvents>(); });
  // 102: the sales hub events it will be built with come with the payment flow.
  l.registerSingleton<CancelSaleCubit>([] { return std::make_shared<CancelSaleCubit>(); });
  // 108
  l.registerFactory<TransactionService>([] { return std::make_shared<TransactionService>(get<http::HttpClient>()); });
  // 113
  l.registerFactory<DeviceRegistrationService>([] { return std::make_shared<DeviceRegistrationService>(get<http::HttpClient>()); });
  // 116 to 119
  l.registerFactory<SalesPointUserService>([] { return std::make_shared<SalesPointUserService>(get<http::HttpClient>()); });
  // A factory type: two askers get two service objects, yet both send through the one HttpClient
  // and so pass the same interceptors.
  l.registerFactory<UserLoginService>([] { return std::make_shared<UserLoginService>(get<http::HttpClient>()); });
  l.registerFactory<UserLogoutService>([] { return std::make_shared<UserLogoutService>(get<http::HttpClient>()); });
  l.registerFactory<PointOfSaleService>([] { return std::make_shared<PointOfSaleService>(get<http::HttpClient>()); });
  // 129
  l.registerFactory<LoginCubit>([] {
    // The cubit itself is new for each asker, but the token cache, permission cubit and module
    // cubit it receives are the shared ones. A change made through them during login therefore
    // reaches the router guards, which ask the same instances.
    return std::make_shared<LoginCubit>(LoginCubit::Dependencies{
        .loginService = get<UserLoginService>(),
        .tokenCache = get<TokenCache>(),
        .deviceInfo = get<DeviceInfoService>(),
        .permissions = get<PermissionCubit>(),
        .salesPointModule = get<SalesPointModuleCubit>(),
        .seedIdentity =
            [](const QString& number, const QString& name) {
              // SalesPointIdentityInfoCubit is registered further down, at 169, so it is looked up
              // when the callback runs. If it is missing, the number and name are dropped
              // silently; if it is registered but unbuilt, get builds it before seeding.
              auto& r = Locator::instance();
              if (r.isRegistered<SalesPointIdentityInfoCubit>()) r.get<SalesPointIdentityInfoCubit>()->seed(number, name);
            },
        .clientType = AppEnvironment::current().clientType(),
        .errorReports = SignInErrorReports::fromInstalledSink(),
    });
  });
  // 130
  l.registerSingleton<BasketCubit>([] {
    // Building the basket also builds the lazy HttpClient if nothing has yet, because the
    // TransactionService factory asks for it. The basket's own TransactionService is not shared
    // with other askers.
    return std::make_shared<BasketCubit>(get<TransactionService>(), get<TokenCache>(), std::make_shared<SilentBeep>(),
                                         get<BasketPersistentHubEvents>());
  });
  // 133: the pending card payments of the terminal integration; nothing to drain yet.
  l.registerSingleton<PendingPaymentSalesDrainService>([] { return std::make_shared<InactivePendingPaymentSalesDrainService>(); });
  // 136
  l.registerFactory<PointOfSaleRepository>([] {
    // Each asker gets its own repository, so SalesPointIdentityInfoCubit and PointOfSaleLoginCubit
    // do not share one. Whatever both have to see must go through the shared TokenCache.
    return std::make_shared<PointOfSaleRepository>(get<PointOfSaleService>(), get<TokenCache>());
  });
  // 142
  l.registerSingleton<DeviceInfoRegistrar>([] {
    return std::make_shared<DeviceInfoRegistrar>(get<DeviceRegistrationService>(), get<DeviceInfoService>(), get<TokenCache>(),
                                                 get<SessionModeController>());
  });
  // 163
  l.registerFactory<SalesPointUsersCubit>([] {
    // Every ask starts a new cubit with its own state, so a screen has to hold on to the one it
    // was given; asking again does not return it.
    return std::make_shared<SalesPointUsersCubit>(get<SalesPointUserService>(), get<TokenCache>());
  });
  // 169
  l.registerLazySingleton<SalesPointIdentityInfoCubit>([] {
    // A singleton, unlike the login cubits, so that the identity seeded during login is found by
    // whoever asks for the cubit later.
    return std::make_shared<SalesPointIdentityInfoCubit>(get<PointOfSaleRepository>(), get<SalesPointIdentityCache>());
  });
  // 170
  l.registerFactory<PointOfSaleLoginCubit>([] {
    return std::make_shared<PointOfSaleLoginCubit>(get<PointOfSaleRepository>(), get<TokenCache>(),
                                                   SignInErrorReports::fromInstalledSink());
  });
  // The persistent hubs come with the payment flow; until then starting them
  // only says so in the log.
  l.registerSingleton<HubConnectionStarter>([] { return std::make_shared<InactiveHubConnectionStarter>(); });
  // A second run on a filled registry fails at the first type, since the locator throws on
  // duplicates; a reset has to await Locator::clear before calling this again.
  return l;
}

}  // namespace oklavo
