#pragma once
// What the basket contributes to the application: its services in the
// registry, the page of the basket route, and the current basket's
// correlation id for the REST client (feature/basket/public/basket_correlation.h).

#include "core/config/feature_module.h"
#include "feature/basket/public/basket_correlation.h"

namespace oklavo {

class BasketModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("basket"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
