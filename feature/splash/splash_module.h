#pragma once
// What the splash screen contributes to the application: the page of its route.

#include "core/config/feature_module.h"

namespace oklavo {

class SplashModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("splash"); }
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
