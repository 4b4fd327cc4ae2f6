#pragma once
// The scale set-up screens in the registry: the PLU list's REST client,
// repository and state holder, each a factory, and the PLU list's page.

#include "core/config/feature_module.h"

namespace oklavo {

class ScaleSetupModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("scale_setup"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
