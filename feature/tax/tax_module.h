#pragma once
// The VAT list in the registry: service, repository and state holder, each a
// factory.

#include "core/config/feature_module.h"

namespace oklavo {

class TaxModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("tax"); }
  std::vector<ServiceRegistration> services() const override;
};

}  // namespace oklavo
