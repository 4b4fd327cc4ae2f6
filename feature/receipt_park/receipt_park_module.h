#pragma once
// What the parked receipts contribute to the application: the category
// client and the three state holders in the registry (each a factory, so
// every screen and dialog has its own), and the page of ReceiptParkRoute.

#include "core/config/feature_module.h"

namespace oklavo {

class ReceiptParkModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("receipt_park"); }
  std::vector<ServiceRegistration> services() const override;
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
