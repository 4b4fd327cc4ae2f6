#pragma once
// The scale and the barcode scanners of the application shell: the scale's
// reconnection at start-up, and the fallback that puts a code scanned on the
// sales or basket screen into the basket, and the camera question of the
// barcode scanner screen.

#include <QCoroTask>
#include <memory>

namespace oklavo {

class ScaleService;
class VisibleRouteTracker;

namespace input_devices_wiring {

// Registers the barcode fallback (active on the sales and basket screens
// while no text field has the focus: a focused field takes the code as
// typing) and starts the keyboard-wedge listener.
void startBarcodeFallback(std::weak_ptr<VisibleRouteTracker> routes);

// The stored scale profile, reconnected once after the root is shown; an
// error is logged and start-up goes on.
QCoro::Task<void> autoConnectScale();
// The same for a given service.
QCoro::Task<void> autoConnect(std::shared_ptr<ScaleService> scale);

// Whether the item with the focus takes text input.
bool textInputHasFocus();

}  // namespace input_devices_wiring
}  // namespace oklavo
