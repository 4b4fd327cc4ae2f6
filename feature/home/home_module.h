#pragma once
// What the home screen contributes to the application: the page of HomeRoute.

namespace oklavo {
class RoutePages;
}  // namespace oklavo

namespace oklavo::home_module {

void addPages(RoutePages& pages);

}  // namespace oklavo::home_module
