/*
 * Declares the splash page as the application's initial route, with the sign-in screen trait set,
 * and returns it as a one-element list.
 */
#include "feature/splash/splash_module.h"

#include "feature/splash/splash_routes.h"

namespace oklavo::splash_module {

}  // namespace oklavo::splash_module

namespace oklavo {

std::vector<RouteDefinition> SplashModule::routes() const {
  RouteDefinition splash = routeShowing(kSplashRoute, QStringLiteral("qrc:/Oklavo/Feature/Splash/SplashView.qml"));
  splash.role = RouteRole::initial;
  splash.traits.signInScreen = true;
  return {splash};
}

}  // namespace oklavo
