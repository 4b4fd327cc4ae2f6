#pragma once
// What the device registration contributes to the application.

#include "core/config/feature_module.h"

namespace oklavo {

class DeviceRegistrationModule final : public FeatureModule {
 public:
  QString name() const override { return QStringLiteral("device_registration"); }
  std::vector<ServiceRegistration> services() const override;
};

}  // namespace oklavo
