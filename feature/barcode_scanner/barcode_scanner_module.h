#pragma once
// What the barcode scanner screen contributes to the application: the page of
// BarcodeScannerRoute (opened in adding mode by the router, in return-only
// mode by the scan buttons).

#include "core/config/feature_module.h"

namespace oklavo {

class BarcodeScannerModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("barcode_scanner"); }
  std::vector<RouteDefinition> routes() const override;
};

}  // namespace oklavo
