#pragma once
// The built-in hardware barcode scanner of some payment terminals, reached
// through the native method channel "oklavo/barcode_scanner_gateway". The
// codes the scanner reads arrive as keyboard input (the keyboard-wedge
// listener); this gateway only starts and stops its preview or the vendor's
// own scan screen. A build without the native side has no gateway, and the
// scanner screen falls back to the camera.

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace oklavo {

// A running hardware preview: the native texture that shows it and its size.
struct BarcodeScanSession {
  int textureId = 0;
  int width = 0;
  int height = 0;
  bool operator==(const BarcodeScanSession&) const = default;
};

class BarcodeScannerGateway {
 public:
  virtual ~BarcodeScannerGateway() = default;
  virtual QString id() const = 0;
  virtual QCoro::Task<bool> isAvailable() = 0;
  virtual QCoro::Task<std::optional<BarcodeScanSession>> startPreview() = 0;
  // Asks the device to show its own scan screen.
  virtual QCoro::Task<void> startVendorUiScan() = 0;
  // Ends preview and scan.
  virtual QCoro::Task<void> stop() = 0;
};

class NexgoBarcodeGateway : public BarcodeScannerGateway {
 public:
  static constexpr const char* kChannel = "oklavo/barcode_scanner_gateway";

  QString id() const override { return QStringLiteral("nexgo"); }
  QCoro::Task<bool> isAvailable() override;
  QCoro::Task<std::optional<BarcodeScanSession>> startPreview() override;
  QCoro::Task<void> startVendorUiScan() override;
  QCoro::Task<void> stop() override;

  // The process-wide mark that the device answered "available"; tests clear it.
  static bool availabilityMarked();
  static void resetAvailabilityForTests();
};

// The fixed list of gateways and the one the device resolved to.
class BarcodeScannerGatewayFactory {
 public:
  // The resolved gateway, or the first of the list that is available (then
  // kept for the process); none when none is (nothing kept: the next call asks
  // again).
  static QCoro::Task<std::shared_ptr<BarcodeScannerGateway>> resolve();
  // The gateway resolved so far, or none.
  static std::shared_ptr<BarcodeScannerGateway> resolved();
  static void resetForTests();
};

// The scan buttons of the sales and basket screens: resolves the gateway
// (so the scanner screen the action opens finds it at once), runs the scan
// action while the caller is mounted, and hands a non-empty result to the
// setter while the caller is still mounted.
QCoro::Task<void> scanBarcodeIntoField(std::function<bool()> mounted,
                                       std::function<QCoro::Task<std::optional<QString>>()> scanAction,
                                       std::function<void(const QString&)> setResult);

// The quick-add dialog's scan: resolve the gateway, then run the action, which
// takes care of its own result.
QCoro::Task<void> triggerBarcodeScan(std::function<QCoro::Task<void>()> scanAction);

}  // namespace oklavo
