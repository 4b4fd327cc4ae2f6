#pragma once
// What the sale cancelling contributes to the application.

#include <QString>
#include <functional>
#include <optional>

namespace oklavo {
class Locator;
}

namespace oklavo::sale_cancel_module {

// `correlationId` gives the current basket's correlation id.
void registerCancelSaleCubit(Locator& locator, std::function<std::optional<QString>()> correlationId);

}  // namespace oklavo::sale_cancel_module
