#include "feature/home/home_module.h"

#include <QUrl>

#include "app/navigation/route_pages.h"

namespace oklavo::home_module {

void addPages(RoutePages& pages) {
  pages.add(QStringLiteral("HomeRoute"), QUrl(QStringLiteral("qrc:/Oklavo/Feature/Home/HomeView.qml")));
}

}  // namespace oklavo::home_module
