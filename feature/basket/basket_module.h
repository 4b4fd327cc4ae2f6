#pragma once
// What the basket contributes to the application: its services in the
// registry and the current basket's correlation id for the REST client.

#include <QString>
#include <optional>

namespace oklavo {
class Locator;
class RoutePages;
}

namespace oklavo::basket_module {

// The basket hub's events (none until the hub exists).
void registerHubEvents(Locator& locator);
void registerTransactionService(Locator& locator);
void registerBasketCubit(Locator& locator);

// The page of the basket route.
void addPages(RoutePages& pages);

// The current basket's correlation id; none while the basket holder is not
// built (or not registered, during a reset).
std::optional<QString> currentCorrelationId();

}  // namespace oklavo::basket_module
