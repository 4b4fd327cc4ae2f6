/*
 * Reaches a device's barcode scanner through a method channel and keeps the first gateway that
 * reports itself available for the whole process. The scan helpers at the end wait for that
 * resolution before they run the caller's action. Answers from the channel are checked for type
 * before use, and a platform failure is logged and becomes a plain negative result or a normal
 * end. The availability mark and the resolved gateway are separate process-wide states.
 */
#include "core/barcode/barcode_scanner_gateway.h"

#include <QVariantMap>
#include <limits>

#include "core/diagnostics/log_categories.h"
#include "core/utils/method_channel.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// Set only by a positive answer. A negative one is not kept, so the next `isAvailable` asks the
// channel again.
bool& availableMark() {
  static bool mark = false;
  return mark;
}

std::shared_ptr<BarcodeScannerGateway>& resolvedGateway() {
  static std::shared_ptr<BarcodeScannerGateway> gateway;
  return gateway;
}

MethodChannel channel() { return MethodChannel(QString::fromLatin1(NexgoBarcodeGateway::kChannel)); }

void logFailure(const char* operation) {
  ProjectLogger::error(lcSales(), QStringLiteral("NexgoBarcodeGateway.%1 hata").arg(QLatin1String(operation)));
}

// An integer of the channel's answer; a text or a fraction is none.
std::optional<int> integerOf(const QVariant& value) {
  // The type is tested first because QVariant would also convert the text "640" to a number.
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: {
      bool ok = false;
      const qlonglong v = value.toLongLong(&ok);
      // A value such as 3000000000 is above the int maximum of 2147483647 and is refused, not
      // wrapped.
      if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
      return static_cast<int>(v);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

bool NexgoBarcodeGateway::availabilityMarked() { return availableMark(); }
void NexgoBarcodeGateway::resetAvailabilityForTests() { availableMark() = false; }

QCoro::Task<bool> NexgoBarcodeGateway::isAvailable() {
  if (availableMark()) co_return true;
  QVariant answer;
  try {
    answer = co_await channel().invokeMethod(QStringLiteral("isAvailable"));
  } catch (const MissingPluginException&) {
    co_return false;
  } catch (const PlatformException&) {
    logFailure("isAvailable");
    co_return false;
  }
  // Only a real boolean counts: the text "true" or the number 1, which `toBool` would accept,
  // leaves the scanner unavailable.
  if (answer.typeId() == QMetaType::Bool && answer.toBool()) {
    availableMark() = true;
    co_return true;
  }
  co_return false;
}

QCoro::Task<std::optional<BarcodeScanSession>> NexgoBarcodeGateway::startPreview() {
  QVariant answer;
  try {
    answer = co_await channel().invokeMethod(QStringLiteral("startPreview"));
  } catch (const MissingPluginException&) {
    co_return std::nullopt;
  } catch (const PlatformException&) {
    logFailure("startPreview");
    co_return std::nullopt;
  }
  if (answer.typeId() != QMetaType::QVariantMap) co_return std::nullopt;
  const QVariantMap map = answer.toMap();
  // A missing key yields an invalid QVariant, which `integerOf` turns into no value, so an
  // incomplete answer gives no session.
  const std::optional<int> texture = integerOf(map.value(QStringLiteral("textureId")));
  const std::optional<int> width = integerOf(map.value(QStringLiteral("width")));
  const std::optional<int> height = integerOf(map.value(QStringLiteral("height")));
  if (!texture || !width || !height) co_return std::nullopt;
  co_return BarcodeScanSession{*texture, *width, *height};
}

QCoro::Task<void> NexgoBarcodeGateway::startVendorUiScan() {
  // Built before the call: g++ 12 cannot keep a braced temporary across co_await.
  QVariantMap args;
  args.insert(QStringLiteral("timeout"), 30);
  try {
    // The channel's answer is dropped. After a platform failure the task still ends normally, so
    // the caller learns of it only from the log.
    co_await channel().invokeMethod(QStringLiteral("startScan"), args);
  } catch (const PlatformException&) {
    logFailure("startVendorUiScan");
  }
}

QCoro::Task<void> NexgoBarcodeGateway::stop() {
  try {
    co_await channel().invokeMethod(QStringLiteral("stopPreview"));
    co_await channel().invokeMethod(QStringLiteral("stopScan"));
  } catch (const PlatformException&) {
    logFailure("stop");
  }
}

QCoro::Task<std::shared_ptr<BarcodeScannerGateway>> BarcodeScannerGatewayFactory::resolve() {
  // A failed resolve stores nothing, so a later call tries again. Calls that overlap can both get
  // past this check, since the gateway is stored only after the wait below.
  if (resolvedGateway()) co_return resolvedGateway();
  const std::vector<std::shared_ptr<BarcodeScannerGateway>> gateways{std::make_shared<NexgoBarcodeGateway>()};
  for (const auto& gateway : gateways) {
    const bool available = co_await gateway->isAvailable();
    // A resolve that overlapped this one and answered first wins.
    if (resolvedGateway()) co_return resolvedGateway();
    if (available) {
      resolvedGateway() = gateway;
      co_return gateway;
    }
  }
  co_return std::shared_ptr<BarcodeScannerGateway>();
}

std::shared_ptr<BarcodeScannerGateway> BarcodeScannerGatewayFactory::resolved() { return resolvedGateway(); }

// Leaves the availability mark alone: while it is set, the next resolve succeeds without asking
// the channel. A test that needs a fresh question must also call `resetAvailabilityForTests`.
void BarcodeScannerGatewayFactory::resetForTests() { resolvedGateway().reset(); }

// The callbacks are taken by value so that they live in the coroutine's frame across the waits.
QCoro::Task<void> scanBarcodeIntoField(std::function<bool()> mounted,
                                       std::function<QCoro::Task<std::optional<QString>>()> scanAction,
                                       std::function<void(const QString&)> setResult) {
  // Only the waiting matters here: the result is ignored, and the scan runs even when no gateway
  // was found.
  co_await BarcodeScannerGatewayFactory::resolve();
  if (!mounted || !mounted() || !scanAction) co_return;
  const std::optional<QString> result = co_await scanAction();
  // `mounted` is asked again because the screen may have gone while the scan ran. No result or an
  // empty one leaves the field as it was.
  if (!mounted() || !result || result->isEmpty() || !setResult) co_return;
  setResult(*result);
}

QCoro::Task<void> triggerBarcodeScan(std::function<QCoro::Task<void>()> scanAction) {
  co_await BarcodeScannerGatewayFactory::resolve();
  // Nothing is caught here, so an exception of the action reaches whoever awaits this task.
  if (scanAction) co_await scanAction();
}

}  // namespace oklavo
