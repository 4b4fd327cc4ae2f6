#include "feature/splash/splash_module.h"

#include "app/navigation/route_pages.h"

namespace oklavo::splash_module {

void addPages(RoutePages& pages) {
  pages.add(QStringLiteral("SplashRoute"), QUrl(QStringLiteral("qrc:/oklavo/screens/SplashView.qml")));
}

}  // namespace oklavo::splash_module
