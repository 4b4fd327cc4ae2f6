#pragma once
// What the user sign-in contributes to the application: its services in the
// registry and the page of its route.

namespace oklavo {
class Locator;
class RoutePages;
}

namespace oklavo::login_module {

void registerSalesPointUserService(Locator& locator);
void registerLoginCubit(Locator& locator);
void registerSalesPointUsersCubit(Locator& locator);

void addPages(RoutePages& pages);

}  // namespace oklavo::login_module
