#pragma once
// What the sale cancelling contributes to the application.

namespace oklavo {
class Locator;
}

namespace oklavo::sale_cancel_module {

void registerCancelSaleCubit(Locator& locator);

}  // namespace oklavo::sale_cancel_module
