#pragma once
// Quick product creation in the registry: service, repository and state
// holder, each a factory.

#include "core/config/feature_module.h"

namespace oklavo {

class QuickProductModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("quick_product"); }
  std::vector<ServiceRegistration> services() const override;
};

}  // namespace oklavo
