#pragma once
// What the business dashboard contributes to the application: its REST
// client (new at each look-up), its one state holder, the drill-down's
// state holder (new for each screen), and the pages of DashboardRoute and
// WidgetDetailRoute.

namespace oklavo {
class Locator;
class RoutePages;
}  // namespace oklavo

namespace oklavo::dashboard_module {

void registerServices(Locator& locator);
void addPages(RoutePages& pages);

}  // namespace oklavo::dashboard_module
