#pragma once
// What the master till's linked-till screens contribute to the application:
// the pairing scan screen (PairingScanRoute) and its state holder, made anew
// for each visit from the registry's MasterPairingService; the linked-till
// list's state holder and device controller (factories) and the service
// bridge. The waiting gate and the disconnect button are laid over every
// page by the application root (app/qml/RootContent.qml).

#include "core/config/feature_module.h"

namespace oklavo {

class LinkMasterModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("link_master"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
