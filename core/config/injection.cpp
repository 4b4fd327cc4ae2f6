#include "core/config/injection.h"

#include "core/config/app_environment.h"
#include "core/http/http_client.h"
#include "core/router/app_router.h"
#include "core/service/cache_service.h"
#include "core/service/network_module.h"
#include "core/service/translation_service.h"
#include "core/utils/project_logger.h"

namespace oklavo {

Locator& configureDependencies(Locator& l) {
  // The order is fixed: every registration depends only on earlier ones.
  l.registerSingleton<CacheService>([] {
    return std::make_shared<CacheService>(QString(), [](const QString& problem) { ProjectLogger::error(problem); });
  });
  l.registerSingleton<TranslationService>([] { return std::make_shared<TranslationService>(QStringLiteral("tr")); });
  l.registerLazySingleton<AppRouter>([] {
    return std::make_shared<AppRouter>(AppRouterQueries{
        .isPosAuthenticated = [] { return false; },
        .isRestaurant = [] { return false; },
    });
  });
  l.registerLazySingleton<http::HttpClient>([] {
    const auto& env = AppEnvironment::current();
    return NetworkModule::apiClient(env.baseUrl(), env.version(), clientTypeName(env.clientType()));
  });
  return l;
}

}  // namespace oklavo
