#pragma once
// What the till sign-in contributes to the application: its services in the
// registry and the page of its route.

#include <functional>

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

// A linked till that entered its master's session starts with an empty
// basket: the composition root hands in the basket's reset.
void setBasketResetForNewLinkedSession(std::function<void()> reset);
void resetBasketForNewLinkedSession();

}  // namespace oklavo::point_of_sale_login_module
