#pragma once
// What the user sign-in contributes to the application: its services in the
// registry and the page of its route.

#include "core/config/feature_module.h"

namespace oklavo {

class LoginModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("login"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
