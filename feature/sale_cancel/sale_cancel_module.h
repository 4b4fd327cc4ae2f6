#pragma once
// What the sale cancelling contributes to the application.

#include <QString>
#include <functional>
#include <optional>

namespace oklavo {
class Locator;
namespace hub {
class SalesPersistentHubEvents;
}
}  // namespace oklavo

namespace oklavo::sale_cancel_module {

// `correlationId` gives the current basket's correlation id.
void registerCancelSaleCubit(Locator& locator, std::function<std::optional<QString>()> correlationId);
// The sales hub's cancel pushes ("CancelledSale", "CommittedCancelSale"),
// handed to the registry's CancelSaleCubit.
void installSalesHubCancelHandlers(hub::SalesPersistentHubEvents& events);

}  // namespace oklavo::sale_cancel_module
