#pragma once
// What the till sign-in contributes to the application: its services in the
// registry and the page of its route.

namespace oklavo {
class Locator;
class RoutePages;
}

namespace oklavo::point_of_sale_login_module {

void registerPointOfSaleService(Locator& locator);
void registerRepository(Locator& locator);
void registerIdentityInfoCubit(Locator& locator);
void registerLoginCubit(Locator& locator);

void addPages(RoutePages& pages);

}  // namespace oklavo::point_of_sale_login_module
