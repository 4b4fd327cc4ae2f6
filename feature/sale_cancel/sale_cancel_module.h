#pragma once
// What the sale cancelling contributes to the application: the one
// CancelSaleCubit (eager singleton) and the sales hub's cancel handlers.

#include "core/config/feature_module.h"

namespace oklavo {
namespace hub {
class SalesPersistentHubEvents;
}
}  // namespace oklavo

namespace oklavo::sale_cancel_module {

// The sales hub's cancel pushes ("CancelledSale", "CommittedCancelSale"),
// handed to the registry's CancelSaleCubit.
void installSalesHubCancelHandlers(hub::SalesPersistentHubEvents& events);

}  // namespace oklavo::sale_cancel_module

namespace oklavo {

class SaleCancelModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("sale_cancel"); }
  std::vector<ServiceRegistration> services() const override;
};

}  // namespace oklavo
