#pragma once
// What the customer accounts contribute to the application: the REST
// clients and state holders of the customer list, the customer form and the
// city and district look-ups (factories, so every screen and dialog has its
// own), the invoice-data editor of the customer picker, and the pages of
// CustomersRoute and AddCustomerRoute.

namespace oklavo {
class Locator;
class RoutePages;
}  // namespace oklavo

namespace oklavo::customers_module {

void registerServices(Locator& locator);
void addPages(RoutePages& pages);

}  // namespace oklavo::customers_module
