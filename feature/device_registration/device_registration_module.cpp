/*
 * Declares how the device registration's two objects are built and hands those declarations to the
 * application. The registrar is made from the registration service and three other registered
 * objects.
 */
#include "feature/device_registration/device_registration_module.h"

#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/http/http_client.h"
#include "core/service/device_info_service.h"
#include "core/session_mode/session_mode_controller.h"
#include "feature/device_registration/public/device_info_registrar.h"
#include "feature/device_registration/service/device_registration_service.h"

namespace oklavo::device_registration_module {

void registerRegistrationService(Locator& l) {
  // The HTTP client is looked up inside the lambda, so it must be registered by the time the
  // lambda runs, not before this call.
  l.registerFactory<DeviceRegistrationService>([] { return std::make_shared<DeviceRegistrationService>(registered<http::HttpClient>()); });
}

void registerInfoRegistrar(Locator& l) {
  l.registerSingleton<DeviceInfoRegistrar>([] {
    // The argument order must match the constructor of DeviceInfoRegistrar.
    return std::make_shared<DeviceInfoRegistrar>(registered<DeviceRegistrationService>(), registered<DeviceInfoService>(), registered<TokenCache>(),
                                                 registered<SessionModeController>());
  });
}

}  // namespace oklavo::device_registration_module

namespace oklavo {

std::vector<ServiceRegistration> DeviceRegistrationModule::services() const {
  // Each entry ties a position and a name to the function that does the registering. The service
  // is listed ahead of the registrar that needs it.
  return {
      {{113, 0}, QStringLiteral("DeviceRegistrationService"), &device_registration_module::registerRegistrationService},
      {{142, 0}, QStringLiteral("DeviceInfoRegistrar"), &device_registration_module::registerInfoRegistrar},
  };
}

}  // namespace oklavo
