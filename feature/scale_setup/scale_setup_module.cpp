/*
 * Wires the scale setup feature into the application: services() lists a name and a register
 * function for each class, and routes() ties the two screens to their QML views. Each register
 * function hands the locator a factory, and the dependencies are looked up only when that factory
 * runs. The PLU list builds up in a chain, from HTTP client to service to repository to cubit,
 * while the settings cubit stands apart and takes the scale service, profile cache and settings
 * repository.
 */
#include "feature/scale_setup/scale_setup_module.h"

#include "core/config/locator.h"
#include "core/config/registered.h"
#include "feature/home/home_routes.h"
#include "core/scale/scale_service.h"
#include "feature/scale_setup/cubit/scale_plu_list_cubit.h"
#include "feature/scale_setup/cubit/scale_settings_cubit.h"

namespace oklavo::scale_setup_module {

void registerScalePluService(Locator& l) {
  l.registerFactory<ScalePluService>([] { return std::make_shared<ScalePluService>(registered<http::HttpClient>()); });
}
void registerScalePluRepository(Locator& l) {
  // The folder argument is left out, so the repository's constructor falls back to the user's
  // documents folder.
  l.registerFactory<ScalePluRepository>([] {
    return std::make_shared<ScalePluRepository>(registered<ScalePluService>(), registered<ScaleSettingsRepository>(),
                                                registered<CacheService>());
  });
}
void registerScalePluListCubit(Locator& l) {
  l.registerFactory<ScalePluListCubit>(
      [] { return std::make_shared<ScalePluListCubit>(registered<ScalePluRepository>()); });
}

// A new wizard state for each visit, over the one scale link of the process.
void registerScaleSettingsCubit(Locator& l) {
  l.registerFactory<ScaleSettingsCubit>([] {
    return std::make_shared<ScaleSettingsCubit>(registered<ScaleService>(), registered<ScaleProfileCache>(),
                                                registered<ScaleSettingsRepository>());
  });
}

}  // namespace oklavo::scale_setup_module

namespace oklavo {

std::vector<ServiceRegistration> ScaleSetupModule::services() const {
  // Only function pointers are stored here; nothing is registered or built until the functions are
  // called.
  return {
      {{128, 10}, QStringLiteral("ScalePluService"), &scale_setup_module::registerScalePluService},
      {{154, 10}, QStringLiteral("ScalePluRepository"), &scale_setup_module::registerScalePluRepository},
      {{158, 10}, QStringLiteral("ScalePluListCubit"), &scale_setup_module::registerScalePluListCubit},
      {{158, 11}, QStringLiteral("ScaleSettingsCubit"), &scale_setup_module::registerScaleSettingsCubit},
  };
}

// The account menu of home pushes both.
std::vector<RouteDefinition> ScaleSetupModule::routes() const {
  return {routeShowing(kScalePluListRoute, QStringLiteral("qrc:/Oklavo/Feature/ScaleSetup/ScalePluListView.qml")),
          routeShowing(kScaleSettingsRoute, QStringLiteral("qrc:/Oklavo/Feature/ScaleSetup/ScaleSettingsView.qml"))};
}

}  // namespace oklavo
