#include "feature/splash/splash_module.h"

#include "app/navigation/route_pages.h"

namespace oklavo::splash_module {

void addPages(RoutePages& pages) {
  pages.add(QStringLiteral("SplashRoute"), QUrl(QStringLiteral("qrc:/Oklavo/Feature/Splash/SplashView.qml")));
}

}  // namespace oklavo::splash_module
