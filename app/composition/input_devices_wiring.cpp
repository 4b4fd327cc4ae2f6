/*
 * Connects barcode input and the scale to the rest of the application. Codes reaching the fallback
 * go to the basket when the route check passes and no text input has focus. The callbacks hold the
 * route tracker weakly, so they don't keep it alive. Connecting the scale is a coroutine that logs
 * a failure instead of passing it to its caller.
 */
#include "app/composition/input_devices_wiring.h"

#include <QGuiApplication>
#include <QInputMethodQueryEvent>

#include "kit/platform/camera_barcode_scanner.h"
#include "core/barcode/barcode_input_dispatcher.h"
#include "core/config/locator.h"
#include "core/router/route_observers.h"
#include "core/scale/scale_service.h"
#include "core/utils/exception_text.h"
#include "core/utils/method_channel.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "feature/basket/cubit/basket_cubit.h"

namespace oklavo::input_devices_wiring {

// Asks the focused object itself through an input method query. An object that leaves the query
// unanswered yields an invalid variant, which reads as false.
bool textInputHasFocus() {
  QObject* focus = QGuiApplication::focusObject();
  if (!focus) return false;
  QInputMethodQueryEvent query(Qt::ImEnabled);
  QCoreApplication::sendEvent(focus, &query);
  return query.value(Qt::ImEnabled).toBool();
}

void startBarcodeFallback(std::weak_ptr<VisibleRouteTracker> routes) {
  auto& dispatcher = BarcodeInputDispatcher::instance();
  dispatcher.registerFallback(
      [routes] {
        const auto tracker = routes.lock();
        return tracker && tracker->isAnyOf() && !textInputHasFocus();
      },
      [](const QString& code) {
        // Looked up per scan, so a basket registered or removed later is respected; without one
        // the code is dropped.
        auto& registry = Locator::instance();
        if (!registry.isRegistered<BasketCubit>()) return;
        unawaited(registry.get<BasketCubit>()->addProductByBarcode(code));
      });
  // A burst nobody takes on a sign-in screen is a password typed fast.
  dispatcher.setQuietWhile([routes] {
    const auto tracker = routes.lock();
    // Once the tracker is gone this answers true, while the fallback's condition above answers
    // false.
    return !tracker || tracker->isSignInScreen();
  });
  dispatcher.ensureListening();
  // The scanner screen asks whether the device has a camera; a stand-in the
  // process already put there is kept.
  if (!MethodChannelRegistry::instance().handler(QString::fromLatin1(BarcodeScannerService::kCameraChannel)))
    installCameraAvailabilityChannel();
}

QCoro::Task<void> autoConnect(std::shared_ptr<ScaleService> scale) {
  if (!scale) co_return;
  std::optional<QString> error;
  try {
    // Held here: a registry reset meanwhile disposes it, which ends the attempt.
    co_await scale->autoConnect();
  } catch (...) {
    error = currentExceptionText();
  }
  if (error) ProjectLogger::error(lcBootstrap(), QStringLiteral("⚠️ Terazi otomatik bağlantı hatası: ") + *error);
}

QCoro::Task<void> autoConnectScale() {
  auto& registry = Locator::instance();
  if (!registry.isRegistered<ScaleService>()) co_return;
  std::shared_ptr<ScaleService> scale;
  std::optional<QString> error;
  try {
    // Resolving the service can throw as well as connecting, so it has its own handler, which logs
    // and ends before any connection attempt.
    scale = registry.get<ScaleService>();
  } catch (...) {
    error = currentExceptionText();
  }
  if (error) {
    ProjectLogger::error(lcBootstrap(), QStringLiteral("⚠️ Terazi otomatik bağlantı hatası: ") + *error);
    co_return;
  }
  co_await autoConnect(std::move(scale));
}

}  // namespace oklavo::input_devices_wiring
