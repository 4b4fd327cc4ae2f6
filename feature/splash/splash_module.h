#pragma once
// What the splash screen contributes to the application: the page of its route.

namespace oklavo {
class RoutePages;
}

namespace oklavo::splash_module {

void addPages(RoutePages& pages);

}  // namespace oklavo::splash_module
