#pragma once
// What the account card contributes to the application: its state holders
// (factories: every card has its own) and the page of CustomerDetailRoute.

#include "core/config/feature_module.h"

namespace oklavo {

class CustomerDetailModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("customer_detail"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
