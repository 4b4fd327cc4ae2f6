#include "feature/pos_waiting/pos_waiting_module.h"

#include "app/navigation/route_pages.h"

namespace oklavo::pos_waiting_module {

void addPages(RoutePages& pages) {
  pages.add(QStringLiteral("PosWaitingRoute"), QUrl(QStringLiteral("qrc:/Oklavo/Feature/PosWaiting/PosWaitingView.qml")));
}

}  // namespace oklavo::pos_waiting_module
