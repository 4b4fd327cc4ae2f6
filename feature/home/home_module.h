#pragma once
// What the home screen contributes to the application: the weather card's
// client, location service and holders, and the page of HomeRoute.

#include "core/config/feature_module.h"

namespace oklavo {

class HomeModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("home"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
