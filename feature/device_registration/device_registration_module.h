#pragma once
// What the device registration contributes to the application.

namespace oklavo {
class Locator;
}

namespace oklavo::device_registration_module {

void registerRegistrationService(Locator& locator);
void registerInfoRegistrar(Locator& locator);

}  // namespace oklavo::device_registration_module
