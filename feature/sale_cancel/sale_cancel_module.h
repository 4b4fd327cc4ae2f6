#pragma once
// What the sale cancelling contributes to the application: the one
// CancelSaleCubit (eager singleton) and the sales hub's cancel handlers.

#include <QCoroTask>
#include <QString>

#include "core/config/feature_module.h"
#include "core/utils/clock.h"

namespace oklavo {
namespace hub {
class SalesPersistentHubEvents;
}
}  // namespace oklavo

namespace oklavo::sale_cancel_module {

// The sales hub's cancel pushes ("CancelledSale", "CommittedCancelSale"),
// handed to the registry's CancelSaleCubit.
void installSalesHubCancelHandlers(hub::SalesPersistentHubEvents& events);
// A linked till's "CancelSale", run on this (master) till: the cancel flow of
// this till's terminal is started as for the sales hub's "CancelledSale",
// and the answer is whether the registry's CancelSaleCubit reported that
// sale cancelled (false when it reported it not cancelled or failed after
// committing, or gave no outcome within 300 s on `timers`).
QCoro::Task<bool> cancelSaleForLinkedTill(QString saleRefId, TimerSource* timers = nullptr);

}  // namespace oklavo::sale_cancel_module

namespace oklavo {

class SaleCancelModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("sale_cancel"); }
  std::vector<ServiceRegistration> services() const override;
};

}  // namespace oklavo
