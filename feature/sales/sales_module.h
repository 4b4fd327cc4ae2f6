#pragma once
// What the sales catalogue contributes to the application, each service at
// its place in the registration order: the keyboard state (eager singleton),
// the product client, repositories and search holder (factories), the sales
// holder (eager singleton, also the basket engine's `SalesBasketSync`; it
// reaches the basket through `SalesBasketPort` in the registry), the product
// detail holder (factory), and the pages of the sales routes.

#include "core/config/feature_module.h"

namespace oklavo {

class SalesModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("sales"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
