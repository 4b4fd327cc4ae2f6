/*
 * Registers the weather card's objects with the locator and describes the home page's route. Each
 * card's holder gets a weather client of its own, while the location service is one shared
 * instance created on first use.
 */
#include "feature/home/home_module.h"

#include <QUrl>

#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/http/http_client.h"
#include "feature/home/cubit/weather_cubit.h"
#include "feature/home/home_routes.h"
#include "feature/home/service/weather_service.h"
#include "feature/home/util/weather_location_service.h"

namespace oklavo::home_module {

// The lambdas look up their dependencies when they run, not while registering, so the HTTP client
// is not needed at this point. `services` hands this function over as a pointer and does not call
// it.
void registerServices(Locator& l) {
  l.registerFactory<WeatherService>([] { return std::make_shared<WeatherService>(registered<http::HttpClient>()); });
  l.registerLazySingleton<WeatherLocationService>(
      [] { return std::make_shared<WeatherLocationService>(WeatherLocationService::platformSource()); });
  // One per weather card.
  l.registerFactory<WeatherCubit>([] {
    return std::make_shared<WeatherCubit>(registered<WeatherService>(), registered<WeatherLocationService>());
  });
}

}  // namespace oklavo::home_module

namespace oklavo {

std::vector<ServiceRegistration> HomeModule::services() const {
  return {
      {{171, 11}, QStringLiteral("the weather card"), &home_module::registerServices},
  };
}

std::vector<RouteDefinition> HomeModule::routes() const {
  RouteDefinition home = routeShowing(kHomeRoute, QStringLiteral("qrc:/Oklavo/Feature/Home/HomeView.qml"));
  home.role = RouteRole::home;
  return {home};
}

}  // namespace oklavo
