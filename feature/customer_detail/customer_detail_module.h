#pragma once
// What the account card contributes to the application: its state holders
// (factories: every card has its own) and the page of CustomerDetailRoute.

namespace oklavo {
class Locator;
class RoutePages;
}  // namespace oklavo

namespace oklavo::customer_detail_module {

void registerServices(Locator& locator);
void addPages(RoutePages& pages);

}  // namespace oklavo::customer_detail_module
