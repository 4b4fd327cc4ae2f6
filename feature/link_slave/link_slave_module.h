#pragma once
// The linked till's link panel in the registry: its two state holders, a new
// pair for each panel (the pairing holder with a pairing flow of its own).

#include "core/config/feature_module.h"

namespace oklavo {

class LinkSlaveModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("link_slave"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override { return {}; }
};

}  // namespace oklavo
