#pragma once
// What the business dashboard contributes to the application: its REST
// client (new at each look-up), its one state holder, the drill-down's
// state holder (new for each screen), and the pages of DashboardRoute and
// WidgetDetailRoute.

#include "core/config/feature_module.h"

namespace oklavo {

class DashboardModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("dashboard"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
