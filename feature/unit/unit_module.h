#pragma once
// The unit list in the registry: service, repository and state holder, each
// a factory.

#include "core/config/feature_module.h"

namespace oklavo {

class UnitModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("unit"); }
  std::vector<ServiceRegistration> services() const override;
};

}  // namespace oklavo
