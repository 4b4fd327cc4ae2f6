#pragma once
// What the home screen contributes to the application: the weather card's
// client, location service and holders, and the page of HomeRoute.

namespace oklavo {
class Locator;
class RoutePages;
}  // namespace oklavo

namespace oklavo::home_module {

void registerServices(Locator& l);
void addPages(RoutePages& pages);

}  // namespace oklavo::home_module
