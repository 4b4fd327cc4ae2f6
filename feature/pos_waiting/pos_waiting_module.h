#pragma once
// What the payment-terminal waiting screen contributes to the application:
// the page of its route.

#include "core/config/feature_module.h"

namespace oklavo {

class PosWaitingModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("pos_waiting"); }
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
