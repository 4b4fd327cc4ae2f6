#pragma once
// What the transaction history contributes to the application: the list and
// detail clients, their state holders (factories: each screen has its own),
// and the pages of TransactionRoute and TransactionDetailRoute.

namespace oklavo {
class Locator;
class RoutePages;
}  // namespace oklavo

namespace oklavo::history_module {

void registerServices(Locator& locator);
void addPages(RoutePages& pages);

}  // namespace oklavo::history_module
