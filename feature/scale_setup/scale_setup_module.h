#pragma once
// The scale set-up screens in the registry: the PLU list's REST client,
// repository and state holder, each a factory.

#include "core/config/feature_module.h"

namespace oklavo {

class ScaleSetupModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("scale_setup"); }
  std::vector<ServiceRegistration> services() const override;
};

}  // namespace oklavo
