#pragma once
// What the master till's linked-till screens contribute to the application:
// the pairing scan screen (PairingScanRoute) and its state holder, made anew
// for each visit from the registry's MasterPairingService.

#include "core/config/feature_module.h"

namespace oklavo {

class LinkMasterModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("link_master"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
