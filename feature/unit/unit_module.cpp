/*
 * Puts the unit list's service, repository and state holder into the locator as factories, each of
 * which looks up its dependencies when it runs, not when it is registered.
 */
#include "feature/unit/unit_module.h"

#include "core/config/locator.h"
#include "core/config/registered.h"
#include "feature/unit/cubit/unit_list_cubit.h"

namespace oklavo::unit_module {

void registerUnitListService(Locator& l) {
  l.registerFactory<UnitListService>([] { return std::make_shared<UnitListService>(registered<http::HttpClient>()); });
}
void registerUnitRepository(Locator& l) {
  l.registerFactory<UnitRepository>([] { return std::make_shared<UnitRepository>(registered<UnitListService>()); });
}
void registerUnitListCubit(Locator& l) {
  // This module registers neither the token cache nor the HTTP client at the end of the chain, so
  // both must be registered before the first cubit is requested.
  l.registerFactory<UnitListCubit>(
      [] { return std::make_shared<UnitListCubit>(registered<UnitRepository>(), registered<TokenCache>()); });
}

}  // namespace oklavo::unit_module

namespace oklavo {

std::vector<ServiceRegistration> UnitModule::services() const {
  return {
      {{128, 0}, QStringLiteral("UnitListService"), &unit_module::registerUnitListService},
      {{144, 0}, QStringLiteral("UnitRepository"), &unit_module::registerUnitRepository},
      {{174, 0}, QStringLiteral("UnitListCubit"), &unit_module::registerUnitListCubit},
  };
}

}  // namespace oklavo
