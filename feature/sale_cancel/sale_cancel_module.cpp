#include "feature/sale_cancel/sale_cancel_module.h"

#include "core/config/locator.h"
#include "feature/sale_cancel/public/cancel_sale_cubit.h"

namespace oklavo::sale_cancel_module {

void registerCancelSaleCubit(Locator& l) {
  // The sales hub events it will be built with come with the payment flow.
  l.registerSingleton<CancelSaleCubit>([] { return std::make_shared<CancelSaleCubit>(); });
}

}  // namespace oklavo::sale_cancel_module
