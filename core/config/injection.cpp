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
#include "core/permission/permission_cubit.h"
#include "core/permission/sales_point_module_cubit.h"
#include "core/router/app_router.h"
#include "core/service/cache_service.h"
#include "core/service/network_module.h"
#include "core/service/translation_service.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {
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
    return std::make_shared<CacheService>(QString(), [](const QString& problem) { ProjectLogger::error(problem); });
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
  // 33
  l.registerLazySingleton<LocalizationCubit>([] { return std::make_shared<LocalizationCubit>(get<TranslationService>()); });
  // 41 to 45
  l.registerSingleton<FavoriteCache>([] { return std::make_shared<FavoriteCache>(get<CacheService>()); });
  l.registerSingleton<OnboardingCache>([] { return std::make_shared<OnboardingCache>(get<CacheService>()); });
  l.registerSingleton<SalesPointIdentityCache>([] { return std::make_shared<SalesPointIdentityCache>(get<CacheService>()); });
  l.registerSingleton<ScaleProfileCache>([] { return std::make_shared<ScaleProfileCache>(get<CacheService>()); });
  l.registerSingleton<TokenCache>([] {
    return std::make_shared<TokenCache>(get<CacheService>(), TokenCache::platformSecureStorage());
  });
  // 50, 51
  l.registerLazySingleton<SalesPointModuleCubit>([] { return std::make_shared<SalesPointModuleCubit>(get<TokenCache>()); });
  l.registerLazySingleton<PermissionCubit>([] { return std::make_shared<PermissionCubit>(get<TokenCache>()); });
  // 91
  l.registerLazySingleton<http::HttpClient>([] {
    const auto& env = AppEnvironment::current();
    return NetworkModule::apiClient(env.baseUrl(), env.version(), clientTypeName(env.clientType()));
  });
  return l;
}

}  // namespace oklavo
