#include "app/composition/injection.h"

#include "core/config/registered.h"
#include "app/cubit/app_theme_cubit.h"
#include "app/cubit/localization_cubit.h"
#include "app/cubit/price_screen_context_cubit.h"
#include "app/navigation/app_navigator.h"
#include "app/overlay/app_scaffold_messenger.h"
#include "app/platform/sound_service.h"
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
#include "core/service/device_info_service.h"
#include "core/service/hub_connection_starter.h"
#include "core/service/network_module.h"
#include "core/service/pending_payment_sales_drain_service.h"
#include "core/service/token_refresh_service.h"
#include "core/service/translation_service.h"
#include "core/service/user_login_service.h"
#include "core/service/user_logout_service.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/utils/project_logger.h"
#include "feature/basket/basket_module.h"
#include "feature/device_registration/device_registration_module.h"
#include "feature/login/login_module.h"
#include "feature/point_of_sale_login/point_of_sale_login_module.h"
#include "feature/sale_cancel/sale_cancel_module.h"

namespace oklavo {

// The numbers are the places in the full registration order; services of
// subsystems that are added later take the places between them.
Locator& configureDependencies(Locator& l) {
  // A registry reset rebuilds the registry with this same list.
  l.setConfiguration([](Locator& locator) { configureDependencies(locator); });
  // 5
  l.registerSingleton<AppThemeCubit>([] { return std::make_shared<AppThemeCubit>(); });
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
  // 19
  l.registerLazySingleton<PriceScreenContextCubit>([] { return std::make_shared<PriceScreenContextCubit>(); });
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
  // 32
  l.registerSingleton<LanguageInterceptor>([] { return std::make_shared<LanguageInterceptor>(registered<TranslationService>()); });
  // 33
  l.registerLazySingleton<LocalizationCubit>([] { return std::make_shared<LocalizationCubit>(registered<TranslationService>()); });
  // 41 to 45
  l.registerSingleton<FavoriteCache>([] { return std::make_shared<FavoriteCache>(registered<CacheService>()); });
  l.registerSingleton<OnboardingCache>([] { return std::make_shared<OnboardingCache>(registered<CacheService>()); });
  l.registerSingleton<SalesPointIdentityCache>([] { return std::make_shared<SalesPointIdentityCache>(registered<CacheService>()); });
  l.registerSingleton<ScaleProfileCache>([] { return std::make_shared<ScaleProfileCache>(registered<CacheService>()); });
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
                                             registered<SessionModeController>());
  });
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
  // 99
  basket_module::registerHubEvents(l);
  // 102
  sale_cancel_module::registerCancelSaleCubit(l);
  // 108
  basket_module::registerTransactionService(l);
  // 113
  device_registration_module::registerRegistrationService(l);
  // 116 to 119
  login_module::registerSalesPointUserService(l);
  l.registerFactory<UserLoginService>([] { return std::make_shared<UserLoginService>(registered<http::HttpClient>()); });
  l.registerFactory<UserLogoutService>([] { return std::make_shared<UserLogoutService>(registered<http::HttpClient>()); });
  point_of_sale_login_module::registerPointOfSaleService(l);
  // 129
  login_module::registerLoginCubit(l);
  // 130
  basket_module::registerBasketCubit(l);
  // 133: the pending card payments of the terminal integration; nothing to drain yet.
  l.registerSingleton<PendingPaymentSalesDrainService>([] { return std::make_shared<InactivePendingPaymentSalesDrainService>(); });
  // 136
  point_of_sale_login_module::registerRepository(l);
  // 142
  device_registration_module::registerInfoRegistrar(l);
  // 163
  login_module::registerSalesPointUsersCubit(l);
  // 169
  point_of_sale_login_module::registerIdentityInfoCubit(l);
  // 170
  point_of_sale_login_module::registerLoginCubit(l);
  // The persistent hubs come with the payment flow; until then starting them
  // only says so in the log.
  l.registerSingleton<HubConnectionStarter>([] { return std::make_shared<InactiveHubConnectionStarter>(); });
  return l;
}

}  // namespace oklavo
