/*
 * Runs one USB serial link to a scale, from finding the adapter to closing its port.
 * UsbSerialTransport::open builds a Session; input events then pass through bytesOf and the
 * handle's chunkReceived signal into the session's ScaleByteChannel, which readers get from
 * bytes(). The member session_ marks the live link and is set before the port opens. Close,
 * unplug, end of input and a failed open all go through terminate, which empties session_ and
 * leaves the rest to endSession. Coroutines can outlive the transport, so code after a wait checks
 * a QPointer or stays off the members.
 */
#include "core/scale/usb_serial_transport.h"

#include <QPointer>
#include <algorithm>
#include <exception>

#include "core/utils/method_channel.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

// Checks the stored type first, because toLongLong would also convert a string, a bool or a
// double. Such values count as absent here: the text "12" gives none, the integer 12 gives 12.
std::optional<std::int64_t> integerOf(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: return value.toLongLong();
    default: return std::nullopt;
  }
}

std::optional<QString> textOf(const QVariant& value) {
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

MethodChannel usbChannel() { return MethodChannel(QString::fromLatin1(AndroidUsbSerialBackend::kMethodChannel)); }

QString failureText(const PlatformException& e) { return e.message().isEmpty() ? e.code() : e.message(); }

// A failure while listing or writing.
ScaleTransportException genericFailure(const PlatformException& e) {
  return ScaleTransportException(failureText(e), ScaleTransportErrorCode::generic);
}

// A failure while opening: a refused permission has its own code.
ScaleTransportException openFailure(const PlatformException& e) {
  // The search runs on lower-cased text, so "USB Permission denied" gives permissionDenied. With
  // an empty message the code is searched instead, through failureText.
  const QString text = failureText(e);
  return ScaleTransportException(text, text.toLower().contains(QLatin1String("permission"))
                                           ? ScaleTransportErrorCode::permissionDenied
                                           : ScaleTransportErrorCode::generic);
}

// Ids decide only when both sides have one; otherwise the device names are compared. Ids 5 and 7
// differ even under one name.
bool sameDevice(const UsbSerialDevice& a, const UsbSerialDevice& b) {
  if (a.deviceId && b.deviceId) return *a.deviceId == *b.deviceId;
  return a.deviceName == b.deviceName;
}

// Pads to at least four digits and adds the prefix after upper-casing, so the x stays small: 1027
// becomes 403, then 0403, then 0x0403.
QString hex(std::int64_t value) { return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(4, u'0'); }

class AndroidUsbSerialPortHandle final : public UsbSerialPortHandle {
 public:
  explicit AndroidUsbSerialPortHandle(std::int64_t deviceId) : deviceId_(deviceId) {}

  std::int64_t deviceId() const override { return deviceId_; }

  void startInput() override {
    // The callbacks hold a QPointer, which turns null on destruction, so a late event does not
    // reach a handle that is gone.
    QPointer<AndroidUsbSerialPortHandle> self(this);
    EventSink sink;
    sink.event = [self](const QVariant& event) {
      const QByteArray bytes = AndroidUsbSerialBackend::bytesOf(event);
      if (self && !bytes.isEmpty()) Q_EMIT self->chunkReceived(bytes);
    };
    sink.error = [self](const QString& code, const QString& message) {
      if (self) Q_EMIT self->inputFailed(message.isEmpty() ? code : message);
    };
    sink.done = [self] {
      if (self) Q_EMIT self->inputEnded();
    };
    input_ = EventChannel(QString::fromLatin1(AndroidUsbSerialBackend::kInputChannel)).listen(std::move(sink));
  }
  void stopInput() override { input_.reset(); }

  QCoro::Task<bool> open() override {
    // qlonglong is spelled out because std::int64_t is long on some platforms, and QVariant has no
    // constructor for long.
    const QVariantMap args{{QStringLiteral("deviceId"), QVariant::fromValue<qlonglong>(deviceId_)}};
    const QVariant answer = co_await usbChannel().invokeMethod(QStringLiteral("open"), args);
    // Anything but a true bool, such as a null answer, counts as not opened, which the transport
    // turns into an error.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
  }
  QCoro::Task<void> setParameters(int baudRate, int dataBits, int stopBits, int parity) override {
    const QVariantMap args{{QStringLiteral("baudRate"), baudRate},
                           {QStringLiteral("dataBits"), dataBits},
                           {QStringLiteral("stopBits"), stopBits},
                           {QStringLiteral("parity"), parity}};
    co_await usbChannel().invokeMethod(QStringLiteral("setParameters"), args);
  }
  QCoro::Task<void> setFlowControl(int flowControl) override {
    const QVariantMap args{{QStringLiteral("flowControl"), flowControl}};
    co_await usbChannel().invokeMethod(QStringLiteral("setFlowControl"), args);
  }
  QCoro::Task<void> setDtr(bool enabled) override {
    const QVariantMap args{{QStringLiteral("enabled"), enabled}};
    co_await usbChannel().invokeMethod(QStringLiteral("setDtr"), args);
  }
  QCoro::Task<void> setRts(bool enabled) override {
    const QVariantMap args{{QStringLiteral("enabled"), enabled}};
    co_await usbChannel().invokeMethod(QStringLiteral("setRts"), args);
  }
  QCoro::Task<void> write(QByteArray data) override {
    const QVariantMap args{{QStringLiteral("data"), data}};
    co_await usbChannel().invokeMethod(QStringLiteral("write"), args);
  }
  QCoro::Task<void> close() override { co_await usbChannel().invokeMethod(QStringLiteral("close")); }

 private:
  std::int64_t deviceId_;
  std::unique_ptr<EventSubscription> input_;
};

}  // namespace

// ------------------------------------------------------------ records

UsbSerialDevice UsbSerialDevice::fromMap(const QVariantMap& map) {
  // Missing vendor and product ids become 0 and a missing name becomes empty, but deviceId stays
  // none, because createPort must tell an absent id from a real one.
  UsbSerialDevice d;
  d.deviceName = textOf(map.value(QStringLiteral("deviceName"))).value_or(QString());
  d.vendorId = integerOf(map.value(QStringLiteral("vendorId"))).value_or(0);
  d.productId = integerOf(map.value(QStringLiteral("productId"))).value_or(0);
  d.deviceId = integerOf(map.value(QStringLiteral("deviceId")));
  d.productName = textOf(map.value(QStringLiteral("productName")));
  d.manufacturerName = textOf(map.value(QStringLiteral("manufacturerName")));
  d.serialNumber = textOf(map.value(QStringLiteral("serialNumber")));
  return d;
}

QVariantMap UsbSerialDevice::toMap() const {
  QVariantMap map{{QStringLiteral("deviceName"), deviceName},
                  {QStringLiteral("vendorId"), QVariant::fromValue<qlonglong>(vendorId)},
                  {QStringLiteral("productId"), QVariant::fromValue<qlonglong>(productId)}};
  // Absent fields get no key, not a null value, so fromMap gives back an equal record.
  if (deviceId) map.insert(QStringLiteral("deviceId"), QVariant::fromValue<qlonglong>(*deviceId));
  if (productName) map.insert(QStringLiteral("productName"), *productName);
  if (manufacturerName) map.insert(QStringLiteral("manufacturerName"), *manufacturerName);
  if (serialNumber) map.insert(QStringLiteral("serialNumber"), *serialNumber);
  return map;
}

std::optional<UsbSerialHotplugEvent> UsbSerialHotplugEvent::fromEvent(const QVariant& event) {
  if (event.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap map = event.toMap();
  const QVariant device = map.value(QStringLiteral("device"));
  if (device.typeId() != QMetaType::QVariantMap) return std::nullopt;
  // An unknown or missing kind drops the event; were it kept, the default kind would report it as
  // attached.
  const QString kind = map.value(QStringLiteral("event")).toString();
  UsbSerialHotplugEvent e;
  if (kind == QLatin1String("attached")) {
    e.kind = UsbSerialHotplugKind::attached;
  } else if (kind == QLatin1String("detached")) {
    e.kind = UsbSerialHotplugKind::detached;
  } else {
    return std::nullopt;
  }
  e.device = UsbSerialDevice::fromMap(device.toMap());
  return e;
}

// ------------------------------------------------------------ backend

QCoro::Task<std::vector<UsbSerialDevice>> AndroidUsbSerialBackend::listDevices() {
  const QVariant answer = co_await usbChannel().invokeMethod(QStringLiteral("listDevices"));
  std::vector<UsbSerialDevice> devices;
  for (const QVariant& entry : answer.toList()) {
    if (entry.typeId() == QMetaType::QVariantMap) devices.push_back(UsbSerialDevice::fromMap(entry.toMap()));
  }
  co_return devices;
}

std::unique_ptr<UsbSerialPortHandle> AndroidUsbSerialBackend::createPort(const UsbSerialDevice& device) {
  if (!device.deviceId) return nullptr;
  return std::make_unique<AndroidUsbSerialPortHandle>(*device.deviceId);
}

std::unique_ptr<EventSubscription> AndroidUsbSerialBackend::listenHotplug(
    std::function<void(const UsbSerialHotplugEvent&)> onEvent) {
  EventSink sink;
  sink.event = [onEvent = std::move(onEvent)](const QVariant& event) {
    if (const auto e = UsbSerialHotplugEvent::fromEvent(event)) onEvent(*e);
  };
  return EventChannel(QString::fromLatin1(kHotplugChannel)).listen(std::move(sink));
}

QByteArray AndroidUsbSerialBackend::bytesOf(const QVariant& event) {
  if (event.typeId() == QMetaType::QByteArray) return event.toByteArray();
  if (event.typeId() != QMetaType::QVariantList) return {};
  QByteArray bytes;
  for (const QVariant& value : event.toList()) {
    const auto byte = integerOf(value);
    // One element that is no integer discards the whole list, so no chunk with a gap is passed on.
    if (!byte) return {};
    // Keeps the low eight bits, so signed and unsigned forms of a byte agree: -1 and 255 both give
    // 0xFF.
    bytes.append(char(*byte & 0xFF));
  }
  return bytes;
}

// ------------------------------------------------------------ transport

struct UsbSerialTransport::Session {
  UsbSerialDevice device;
  std::unique_ptr<UsbSerialPortHandle> handle;
  // Shared with whoever called bytes(), so it can outlive the session; endSession closes it to
  // tell them the link is over.
  std::shared_ptr<ScaleByteChannel> channel = std::make_shared<ScaleByteChannel>();
  std::unique_ptr<EventSubscription> hotplug;
};

namespace {

// The link's last steps, touching nothing of the transport: stop listening,
// close the port (its failure is not reported) and end the link's bytes.
QCoro::Task<void> endSession(std::shared_ptr<UsbSerialTransport::Session> session);

}  // namespace

UsbSerialTransport::UsbSerialTransport(std::shared_ptr<UsbSerialBackend> backend) : backend_(std::move(backend)) {}

UsbSerialTransport::~UsbSerialTransport() {
  deviceEvents_.reset();
  // A destructor cannot await, so the session is handed to a coroutine that owns it and can finish
  // closing after the transport is gone. The signals to this object are cut first, since their
  // lambdas would use it after destruction.
  if (auto current = std::move(session_)) {
    if (current->handle) QObject::disconnect(current->handle.get(), nullptr, this, nullptr);
    unawaited(endSession(std::move(current)));
  }
}

bool UsbSerialTransport::isSupported(const UsbSerialDevice& device) {
  return std::find(std::begin(kSupportedVendors), std::end(kSupportedVendors), device.vendorId) != std::end(kSupportedVendors);
}

std::optional<UsbSerialDevice> UsbSerialTransport::findDevice(const ScaleDeviceRef& ref,
                                                              const std::vector<UsbSerialDevice>& devices) {
  const QString port = ref.portName.value_or(QString());
  const auto first = [&](auto&& matches) -> std::optional<UsbSerialDevice> {
    const auto found = std::find_if(devices.begin(), devices.end(), matches);
    if (found == devices.end()) return std::nullopt;
    return *found;
  };
  // A serial number settles the match whatever the name and ids. An empty one is passed over,
  // since it would match an adapter that reports an empty serial.
  if (ref.serialNumber && !ref.serialNumber->isEmpty()) {
    if (auto d = first([&](const UsbSerialDevice& d) { return d.serialNumber == ref.serialNumber; })) return d;
  }
  if (auto d = first([&](const UsbSerialDevice& d) {
        return d.deviceName == port && d.vendorId == ref.vendorId && d.productId == ref.productId;
      })) {
    return d;
  }
  // Covers an adapter that came back under another name: stored as A with 0x0403 and 0x6001, now
  // listed as B with the same ids, it fails the step before and matches here. Two zero ids are
  // skipped because 0 is what fromMap puts for a missing id.
  if (ref.vendorId != 0 || ref.productId != 0) {
    if (auto d = first([&](const UsbSerialDevice& d) { return d.vendorId == ref.vendorId && d.productId == ref.productId; }))
      return d;
  }
  return first([&](const UsbSerialDevice& d) { return d.deviceName == port; });
}

ScaleDeviceInfo UsbSerialTransport::toInfo(const UsbSerialDevice& device) {
  ScaleDeviceInfo info;
  info.ref.kind = ScaleTransportKind::usbSerial;
  info.ref.vendorId = device.vendorId;
  info.ref.productId = device.productId;
  if (device.serialNumber && !device.serialNumber->isEmpty()) info.ref.serialNumber = device.serialNumber;
  info.ref.portName = device.deviceName;
  info.name = device.productName && !device.productName->isEmpty() ? *device.productName : QStringLiteral("USB Serial");
  QString description = QStringLiteral("VID ") + hex(device.vendorId) + QStringLiteral(" PID ") + hex(device.productId);
  if (device.manufacturerName && !device.manufacturerName->isEmpty()) {
    description = *device.manufacturerName + QStringLiteral(" - ") + description;
  }
  info.description = description;
  return info;
}

int UsbSerialTransport::dataBitsCode(std::int64_t dataBits) {
  // A count outside 5 to 7 becomes 8, so 9 or 0 also opens with 8 data bits.
  return dataBits == 5 || dataBits == 6 || dataBits == 7 ? int(dataBits) : 8;
}

int UsbSerialTransport::stopBitsCode(std::int64_t stopBits) { return stopBits == 2 ? 2 : 1; }

int UsbSerialTransport::parityCode(SerialParity parity) {
  switch (parity) {
    case SerialParity::none: return 0;
    case SerialParity::odd: return 1;
    case SerialParity::even: return 2;
    case SerialParity::mark: return 3;
    case SerialParity::space: return 4;
  }
  return 0;
}

int UsbSerialTransport::flowControlCode(SerialFlowControl flowControl) {
  switch (flowControl) {
    case SerialFlowControl::none: return 0;
    case SerialFlowControl::rtsCts: return 1;
    case SerialFlowControl::dtrDsr: return 2;
    case SerialFlowControl::xonXoff: return 3;
  }
  return 0;
}

QCoro::Task<std::vector<UsbSerialDevice>> UsbSerialTransport::supportedDevices() {
  // The local copy keeps the backend alive if the transport is destroyed during the wait. What
  // follows uses no member, as isSupported is static.
  std::shared_ptr<UsbSerialBackend> backend = backend_;
  std::vector<UsbSerialDevice> all;
  std::optional<ScaleTransportException> failure;
  try {
    all = co_await backend->listDevices();
  } catch (const PlatformException& e) {
    failure = genericFailure(e);
  }
  if (failure) throw *failure;
  std::vector<UsbSerialDevice> supported;
  std::copy_if(all.begin(), all.end(), std::back_inserter(supported), isSupported);
  co_return supported;
}

QCoro::Task<void> UsbSerialTransport::configure(UsbSerialPortHandle& handle, SerialPortSettings settings) {
  co_await handle.setParameters(int(settings.baudRate), dataBitsCode(settings.dataBits), stopBitsCode(settings.stopBits),
                                parityCode(settings.parity));
  co_await handle.setFlowControl(flowControlCode(settings.flowControl));
  // The DTR and RTS settings apply only without flow control; in the other modes they are not
  // sent, so their stored values have no effect.
  if (settings.flowControl == SerialFlowControl::none) {
    co_await handle.setDtr(settings.dtr);
    co_await handle.setRts(settings.rts);
  }
}

QCoro::Task<void> UsbSerialTransport::open(ScaleDeviceRef device, SerialPortSettings settings) {
  QPointer<UsbSerialTransport> self(this);
  // The old link is closed and awaited first, because the native side serves one open port at a
  // time.
  co_await terminate(nullptr);
  if (!self) co_return;
  const std::vector<UsbSerialDevice> devices = co_await supportedDevices();
  if (!self) co_return;
  const std::optional<UsbSerialDevice> found = findDevice(device, devices);
  if (!found) throw ScaleTransportException(QStringLiteral("usb device not found"), ScaleTransportErrorCode::deviceNotFound);

  auto session = std::make_shared<Session>();
  session->device = *found;
  try {
    session->handle = backend_->createPort(*found);
  } catch (const PlatformException& e) {
    throw openFailure(e);
  }
  if (!session->handle) {
    throw ScaleTransportException(QStringLiteral("usb port could not be created"), ScaleTransportErrorCode::generic);
  }
  // Set before the first wait on the port, so that an end of input, a close or another open during
  // opening can find this link and end it.
  session_ = session;

  // Input first, so no early byte is lost; its error or end ends this link.
  UsbSerialPortHandle* handle = session->handle.get();
  // Weak, because the session owns the handle and the hotplug subscription whose callbacks capture
  // it; a shared pointer there would form a cycle and could keep the session from being freed.
  std::weak_ptr<Session> weak = session;
  const auto channel = session->channel;
  // The channel, not the transport, is the receiver, so the disconnect in terminate leaves this
  // connection in place and chunks can still arrive until stopInput.
  connect(handle, &UsbSerialPortHandle::chunkReceived, channel.get(), [channel](const QByteArray& c) { channel->add(c); });
  // The signal may come late: if the session is gone, lock gives null, and if it was replaced,
  // terminate sees another session_ and does nothing.
  const auto end = [this, weak] {
    if (auto s = weak.lock()) unawaited(terminate(s));
  };
  connect(handle, &UsbSerialPortHandle::inputFailed, this, end);
  connect(handle, &UsbSerialPortHandle::inputEnded, this, end);

  std::exception_ptr failed;
  std::optional<ScaleTransportException> converted;
  // C++ does not allow co_await inside a catch block, so the handlers only record the failure and
  // the cleanup waits below.
  try {
    handle->startInput();
    const bool opened = co_await handle->open();
    if (!opened) throw ScaleTransportException(QStringLiteral("usb port open failed"), ScaleTransportErrorCode::generic);
    co_await configure(*handle, settings);
  } catch (const PlatformException& e) {
    converted = openFailure(e);
  } catch (...) {
    failed = std::current_exception();
  }
  if (converted || failed) {
    // Names its own session so that a newer link, opened during the wait, is left alone. The
    // caller gets the first error, as endSession swallows that of closing.
    if (self) co_await self->terminate(session);
    if (converted) throw *converted;
    std::rethrow_exception(failed);
  }
  // The native open can succeed although the link has ended meanwhile, by end of input or by
  // close(); session_ then no longer holds this session. Without this check open would report
  // success for a dead link.
  if (!self || self->session_ != session) {
    throw ScaleTransportException(QStringLiteral("usb device removed while opening"), ScaleTransportErrorCode::deviceNotFound);
  }
  // Unplugging this adapter ends the link; other adapters leave it be.
  try {
    session->hotplug = backend_->listenHotplug([this, weak](const UsbSerialHotplugEvent& event) {
      auto s = weak.lock();
      // With device id 5 open, a detach of id 7 fails sameDevice and changes nothing; a detach of
      // id 5 ends the link.
      if (s && event.kind == UsbSerialHotplugKind::detached && sameDevice(event.device, s->device)) unawaited(terminate(s));
    });
  } catch (const MissingPluginException&) {
    // A native side without plug events: the link ends with its input.
  }
}

QCoro::Task<void> UsbSerialTransport::terminate(std::shared_ptr<Session> session) {
  // Null means the current link. A session that is no longer the current one is already ended or
  // ending, so a second end signal does nothing.
  if (!session_ || (session && session != session_)) co_return;
  // Taken out before the wait, so that write and bytes() fail at once and a nested call returns
  // above rather than closing the port twice.
  std::shared_ptr<Session> current = std::move(session_);
  session_.reset();
  if (current->handle) QObject::disconnect(current->handle.get(), nullptr, this, nullptr);
  co_await endSession(std::move(current));
}

namespace {

QCoro::Task<void> endSession(std::shared_ptr<UsbSerialTransport::Session> session) {
  session->hotplug.reset();
  if (session->handle) {
    session->handle->stopInput();
    try {
      // An unplugged adapter may refuse to close; the handle must still be deleted and the channel
      // closed, so errors stop here.
      co_await session->handle->close();
    } catch (...) {
    }
    // The handle may be the sender of the signal that ended the link.
    session->handle.release()->deleteLater();
  }
  // Closed last, so readers learn of the end only after the close call has finished or failed. A
  // holder of the channel may have closed it before, hence the test.
  if (!session->channel->isClosed()) session->channel->close();
}

}  // namespace

QCoro::Task<void> UsbSerialTransport::write(QByteArray bytes) {
  if (!session_ || !session_->handle) {
    throw ScaleTransportException(QStringLiteral("usb port not open"), ScaleTransportErrorCode::notOpen);
  }
  std::optional<ScaleTransportException> failure;
  try {
    co_await session_->handle->write(std::move(bytes));
  } catch (const PlatformException& e) {
    failure = genericFailure(e);
  }
  if (failure) throw *failure;
}

std::shared_ptr<ScaleByteChannel> UsbSerialTransport::bytes() {
  // Each open makes a new channel, so a caller has to ask again after reopening; the earlier
  // channel was closed with its link.
  if (!session_) throw ScaleTransportException(QStringLiteral("usb port not open"), ScaleTransportErrorCode::notOpen);
  return session_->channel;
}

// Does nothing when no link is open, and a port that fails to close raises no error here.
QCoro::Task<void> UsbSerialTransport::close() { co_await terminate(nullptr); }

QCoro::Task<std::vector<ScaleDeviceInfo>> UsbSerialTransport::listDevices() {
  const std::vector<UsbSerialDevice> devices = co_await supportedDevices();
  std::vector<ScaleDeviceInfo> infos;
  infos.reserve(devices.size());
  for (const UsbSerialDevice& d : devices) infos.push_back(toInfo(d));
  co_return infos;
}

void UsbSerialTransport::setWatching(bool on) {
  if (!on) {
    deviceEvents_.reset();
    return;
  }
  QPointer<UsbSerialTransport> self(this);
  try {
    // The event's content is dropped: the signal only says that the list is worth reading again.
    // This subscription is separate from the one in Session, so watching works without an open
    // link and ending a link leaves it running.
    deviceEvents_ = backend_->listenHotplug([self](const UsbSerialHotplugEvent&) {
      if (self) Q_EMIT self->deviceListMayHaveChanged();
    });
  } catch (...) {
    // No native side: nothing will ever be plugged in.
  }
}

}  // namespace oklavo

#include "moc_usb_serial_transport.cpp"
