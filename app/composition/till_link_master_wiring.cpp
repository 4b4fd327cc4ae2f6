#include "app/composition/till_link_master_wiring.h"

#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/service/cache_service.h"
#include "core/service/token_refresh_service.h"
#include "core/till_link/master/master_api_forwarder.h"

namespace oklavo::till_link_master_wiring {

void registerServices(Locator& locator) {
  locator.registerSingleton<MasterApiBaseUrlProvider>([] {
    return std::make_shared<CachedMasterApiBaseUrlProvider>(registered<CacheService>(),
                                                            [] { return AppEnvironment::isSet() ? AppEnvironment::current().baseUrl() : QString(); });
  });
  locator.registerSingleton<MasterSessionProvider>([] {
    return std::make_shared<TokenCacheMasterSessionProvider>(registered<TokenCache>(),
                                                             [] { return registeredOrNull<TokenRefreshService>(); });
  });
  locator.registerSingleton<MasterApiRequestHandler>([] {
    return std::make_shared<MasterApiForwarder>(registered<MasterApiBaseUrlProvider>(),
                                                registered<MasterSessionProvider>());
  });
}

}  // namespace oklavo::till_link_master_wiring
