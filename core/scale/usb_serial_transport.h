#pragma once
// USB-to-serial adapters served by native code (the terminal builds' USB
// host) as a scale transport. The application lists the adapters of the
// supported chip makers, finds the stored one among them, opens and
// configures it through the method channel "oklavo/usb_serial", receives its
// bytes through the event channel "oklavo/usb_serial/input" and follows plug
// and unplug events on "oklavo/usb_serial/hotplug". The native side serves
// one open port at a time.

#include <QObject>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "core/scale/scale_transport.h"
#include "core/utils/event_channel.h"

namespace oklavo {

struct UsbSerialDevice {
  QString deviceName;
  std::int64_t vendorId = 0;
  std::int64_t productId = 0;
  std::optional<std::int64_t> deviceId;
  std::optional<QString> productName;
  std::optional<QString> manufacturerName;
  std::optional<QString> serialNumber;

  bool operator==(const UsbSerialDevice&) const = default;
  // Every key may be missing; values of another kind count as missing.
  static UsbSerialDevice fromMap(const QVariantMap& map);
  QVariantMap toMap() const;
};

enum class UsbSerialHotplugKind { attached, detached };

struct UsbSerialHotplugEvent {
  UsbSerialHotplugKind kind = UsbSerialHotplugKind::attached;
  UsbSerialDevice device;
  // A map with "event" ("attached" or "detached") and "device"; none for any
  // other shape.
  static std::optional<UsbSerialHotplugEvent> fromEvent(const QVariant& event);
};

// One adapter's port. Input arrives as signals once `startInput` ran.
class UsbSerialPortHandle : public QObject {
  Q_OBJECT

 public:
  ~UsbSerialPortHandle() override = default;
  virtual std::int64_t deviceId() const = 0;
  // Listens to the port's input (before it is opened, so no early byte is
  // lost). Throws what the channel throws.
  virtual void startInput() = 0;
  virtual void stopInput() = 0;
  // The channel calls; each throws what the channel throws.
  virtual QCoro::Task<bool> open() = 0;
  virtual QCoro::Task<void> setParameters(int baudRate, int dataBits, int stopBits, int parity) = 0;
  virtual QCoro::Task<void> setFlowControl(int flowControl) = 0;
  virtual QCoro::Task<void> setDtr(bool enabled) = 0;
  virtual QCoro::Task<void> setRts(bool enabled) = 0;
  virtual QCoro::Task<void> write(QByteArray data) = 0;
  virtual QCoro::Task<void> close() = 0;

  Q_SIGNAL void chunkReceived(const QByteArray& chunk);
  Q_SIGNAL void inputFailed(const QString& message);
  Q_SIGNAL void inputEnded();
};

class UsbSerialBackend {
 public:
  virtual ~UsbSerialBackend() = default;
  // Throws what the channel throws.
  virtual QCoro::Task<std::vector<UsbSerialDevice>> listDevices() = 0;
  // None for a device without a device id.
  virtual std::unique_ptr<UsbSerialPortHandle> createPort(const UsbSerialDevice& device) = 0;
  // Throws MissingPluginException without a native side.
  virtual std::unique_ptr<EventSubscription> listenHotplug(std::function<void(const UsbSerialHotplugEvent&)> onEvent) = 0;
};

// Over the native channels; holds no state.
class AndroidUsbSerialBackend final : public UsbSerialBackend {
 public:
  static constexpr const char* kMethodChannel = "oklavo/usb_serial";
  static constexpr const char* kHotplugChannel = "oklavo/usb_serial/hotplug";
  static constexpr const char* kInputChannel = "oklavo/usb_serial/input";

  QCoro::Task<std::vector<UsbSerialDevice>> listDevices() override;
  std::unique_ptr<UsbSerialPortHandle> createPort(const UsbSerialDevice& device) override;
  std::unique_ptr<EventSubscription> listenHotplug(std::function<void(const UsbSerialHotplugEvent&)> onEvent) override;

  // An input event's bytes: a byte array, or a list of integers; anything
  // else is no bytes.
  static QByteArray bytesOf(const QVariant& event);
};

class UsbSerialTransport final : public ScaleTransport {
  Q_OBJECT

 public:
  // FTDI, WCH CH34x, Prolific, Silicon Labs CP210x.
  static constexpr std::int64_t kSupportedVendors[] = {0x0403, 0x1A86, 0x067B, 0x10C4};

  // One open link (the port handle, its bytes and its unplug watch).
  struct Session;

  explicit UsbSerialTransport(std::shared_ptr<UsbSerialBackend> backend);
  ~UsbSerialTransport() override;

  QCoro::Task<void> open(ScaleDeviceRef device, SerialPortSettings settings) override;
  QCoro::Task<void> write(QByteArray bytes) override;
  std::shared_ptr<ScaleByteChannel> bytes() override;
  QCoro::Task<void> close() override;
  QCoro::Task<std::vector<ScaleDeviceInfo>> listDevices() override;

  static bool isSupported(const UsbSerialDevice& device);
  // The stored device among the supported ones: serial number, then name
  // with ids, then ids, then name.
  static std::optional<UsbSerialDevice> findDevice(const ScaleDeviceRef& ref, const std::vector<UsbSerialDevice>& devices);
  static ScaleDeviceInfo toInfo(const UsbSerialDevice& device);
  // The line settings as the channel takes them.
  static int dataBitsCode(std::int64_t dataBits);
  static int stopBitsCode(std::int64_t stopBits);
  static int parityCode(SerialParity parity);
  static int flowControlCode(SerialFlowControl flowControl);

 protected:
  void setWatching(bool on) override;

 private:
  QCoro::Task<std::vector<UsbSerialDevice>> supportedDevices();
  QCoro::Task<void> configure(UsbSerialPortHandle& handle, SerialPortSettings settings);
  // Ends the given link, or the current one when none is given.
  QCoro::Task<void> terminate(std::shared_ptr<Session> session);

  std::shared_ptr<UsbSerialBackend> backend_;
  std::shared_ptr<Session> session_;
  std::unique_ptr<EventSubscription> deviceEvents_;
};

}  // namespace oklavo
