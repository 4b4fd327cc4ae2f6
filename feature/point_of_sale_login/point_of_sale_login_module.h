#pragma once
// What the till sign-in contributes to the application: its services in the
// registry and the page of its route.

#include <functional>

#include "core/config/feature_module.h"

namespace oklavo::point_of_sale_login_module {

// A linked till that entered its master's session starts with an empty
// basket: the composition root hands in the basket's reset.
void setBasketResetForNewLinkedSession(std::function<void()> reset);
void resetBasketForNewLinkedSession();

}  // namespace oklavo::point_of_sale_login_module

namespace oklavo {

class PointOfSaleLoginModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("point_of_sale_login"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
