#pragma once
// What the restaurant tables contribute to the application: the REST clients
// of the table plan and the reservations (factories), the one table plan and
// table session state holders (singletons, created at start-up) with their
// ports for the basket screen's bill views and the sales screens'
// navigation, a reservation state holder per reservations screen, the
// table-opening flow over the basket engine's `TableBillBasket` (registered
// by the application), and the pages of the table plan and the reservations.

#include <QCoroTask>
#include <QVariant>

#include "core/config/feature_module.h"

namespace oklavo::tables_module {

// The guest count sheet over the current window, from `initial`: the chosen
// count, or an invalid value when it was closed without confirming.
QCoro::Task<QVariant> askGuestCount(int initial);

}  // namespace oklavo::tables_module

namespace oklavo {

class TablesModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("tables"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
