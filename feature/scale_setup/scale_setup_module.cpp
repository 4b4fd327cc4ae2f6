#include "feature/scale_setup/scale_setup_module.h"

#include "core/config/locator.h"
#include "core/config/registered.h"
#include "feature/home/home_routes.h"
#include "feature/scale_setup/cubit/scale_plu_list_cubit.h"

namespace oklavo::scale_setup_module {

void registerScalePluService(Locator& l) {
  l.registerFactory<ScalePluService>([] { return std::make_shared<ScalePluService>(registered<http::HttpClient>()); });
}
void registerScalePluRepository(Locator& l) {
  l.registerFactory<ScalePluRepository>([] {
    return std::make_shared<ScalePluRepository>(registered<ScalePluService>(), registered<ScaleSettingsRepository>(),
                                                registered<CacheService>());
  });
}
void registerScalePluListCubit(Locator& l) {
  l.registerFactory<ScalePluListCubit>(
      [] { return std::make_shared<ScalePluListCubit>(registered<ScalePluRepository>()); });
}

}  // namespace oklavo::scale_setup_module

namespace oklavo {

std::vector<ServiceRegistration> ScaleSetupModule::services() const {
  return {
      {{128, 10}, QStringLiteral("ScalePluService"), &scale_setup_module::registerScalePluService},
      {{154, 10}, QStringLiteral("ScalePluRepository"), &scale_setup_module::registerScalePluRepository},
      {{158, 10}, QStringLiteral("ScalePluListCubit"), &scale_setup_module::registerScalePluListCubit},
  };
}

// The account menu of home pushes it.
std::vector<RouteDefinition> ScaleSetupModule::routes() const {
  return {routeShowing(kScalePluListRoute, QStringLiteral("qrc:/Oklavo/Feature/ScaleSetup/ScalePluListView.qml"))};
}

}  // namespace oklavo
