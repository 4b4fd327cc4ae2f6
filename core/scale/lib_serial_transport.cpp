/*
 * Runs one serial port at a time on top of a backend. Opening sets up a handle, a byte channel and
 * a watchdog timer together, and input flows from the handle's signals into the channel that
 * callers fetch with bytes(). A close, a new open, failed input and a vanished port all end in
 * terminate, which tears the three down. A second, independent timer compares port lists and
 * signals a change.
 */
#include "core/scale/lib_serial_transport.h"

#include <QRegularExpression>
#include <algorithm>

#include "core/utils/exception_text.h"

namespace oklavo {

LibSerialTransport::LibSerialTransport(std::shared_ptr<SerialPortBackend> backend, TimerSource* timers)
    : backend_(std::move(backend)), timers_(timers) {}

LibSerialTransport::~LibSerialTransport() { terminate(nullptr); }

// Splits each name into a prefix and its trailing digits. COM2 and COM10 share the prefix COM, and
// one digit against two puts COM2 first.
bool LibSerialTransport::naturalLess(const QString& a, const QString& b) {
  static const QRegularExpression trailing(QStringLiteral("^(.*?)(\\d+)$"));
  const auto ma = trailing.match(a);
  const auto mb = trailing.match(b);
  if (ma.hasMatch() && mb.hasMatch() && ma.captured(1) == mb.captured(1)) {
    // Compare digit runs by value without overflowing: strip leading zeros,
    // then the longer run is larger.
    QString da = ma.captured(2);
    QString db = mb.captured(2);
    while (da.size() > 1 && da.startsWith(u'0')) da.remove(0, 1);
    while (db.size() > 1 && db.startsWith(u'0')) db.remove(0, 1);
    if (da.size() != db.size()) return da.size() < db.size();
    if (da != db) return da < db;
  }
  // Also decides COM1 against COM01, whose numbers are equal, so two different names still get a
  // fixed order.
  return a < b;
}

QStringList LibSerialTransport::sortedPortNames() {
  QStringList names = backend_->portNames();
  std::stable_sort(names.begin(), names.end(), naturalLess);
  return names;
}

QCoro::Task<void> LibSerialTransport::open(ScaleDeviceRef device, SerialPortSettings settings) {
  const QString name = device.portName.value_or(QString());
  if (name.isEmpty()) throw ScaleTransportException(QStringLiteral("port name missing"), ScaleTransportErrorCode::deviceNotFound);
  // The old link ends before the backend is asked, so the same port can be opened again. If that
  // open fails, the transport stays closed.
  terminate(nullptr);
  std::unique_ptr<SerialPortHandle> handle;
  try {
    handle = backend_->open(name, settings);
  } catch (const ScaleTransportException&) {
    throw;
  } catch (...) {
    throw ScaleTransportException(currentExceptionText(), ScaleTransportErrorCode::generic);
  }
  handle_ = std::move(handle);
  portName_ = name;
  channel_ = std::make_shared<ScaleByteChannel>();
  SerialPortHandle* raw = handle_.get();
  auto channel = channel_;
  // The lambda shares ownership of the channel, which therefore lives at least as long as this
  // connection.
  QObject::connect(raw, &SerialPortHandle::chunkReceived, channel.get(), [channel](const QByteArray& c) { channel->add(c); });
  // The handle is passed along so that a signal from an earlier handle cannot end the link opened
  // after it.
  QObject::connect(raw, &SerialPortHandle::inputFailed, this, [this, raw] { terminate(raw); });
  QObject::connect(raw, &SerialPortHandle::inputEnded, this, [this, raw] { terminate(raw); });
  watchdog_ = timersOr(timers_).repeating(kPollIntervalMs, [this] { checkPortStillThere(); });
  co_return;
}

void LibSerialTransport::checkPortStillThere() {
  if (!handle_) return;
  // Catches a port that has left the list without its handle reporting anything.
  if (!backend_->portNames().contains(portName_)) terminate(handle_.get());
}

void LibSerialTransport::terminate(SerialPortHandle* handle) {
  if (handle && handle != handle_.get()) return;
  // The members are emptied before anything is closed, so code reached from either close call
  // finds the transport already closed and cannot tear it down twice.
  auto current = std::move(handle_);
  auto channel = std::move(channel_);
  handle_.reset();
  channel_.reset();
  portName_.clear();
  watchdog_.cancel();
  if (current) {
    QObject::disconnect(current.get(), nullptr, this, nullptr);
    try {
      current->close();
    } catch (...) {
    }
    // The handle may be the sender of the signal being handled.
    current.release()->deleteLater();
  }
  if (channel) channel->close();
}

QCoro::Task<void> LibSerialTransport::write(QByteArray bytes) {
  if (!handle_ || !handle_->isOpen()) throw ScaleTransportException(QStringLiteral("port not open"), ScaleTransportErrorCode::notOpen);
  qsizetype offset = 0;
  int zeros = 0;
  // A write may take only part of the bytes, so the rest is offered again. Only calls in a row
  // without progress count: for six bytes, results of 4, 0, 0 and 2 succeed, while three in a row
  // of zero or less throw.
  while (offset < bytes.size()) {
    const qint64 n = handle_->write(bytes.mid(offset), kWriteTimeoutMs);
    if (n > 0) {
      offset += qsizetype(n);
      zeros = 0;
    } else if (++zeros >= kMaxZeroWrites) {
      throw ScaleTransportException(QStringLiteral("write failed"), ScaleTransportErrorCode::generic);
    }
  }
  co_return;
}

std::shared_ptr<ScaleByteChannel> LibSerialTransport::bytes() {
  // Each open makes a new channel, so one fetched earlier does not carry the next link's bytes.
  if (!channel_) throw ScaleTransportException(QStringLiteral("port not open"), ScaleTransportErrorCode::notOpen);
  return channel_;
}

QCoro::Task<void> LibSerialTransport::close() {
  terminate(nullptr);
  co_return;
}

QCoro::Task<std::vector<ScaleDeviceInfo>> LibSerialTransport::listDevices() {
  std::vector<ScaleDeviceInfo> devices;
  for (const QString& name : sortedPortNames()) {
    SerialPortDescriptor d;
    try {
      d = backend_->describe(name);
    } catch (...) {
      // A port whose details cannot be read is still listed, with its name and zero ids.
      d = {};
    }
    ScaleDeviceInfo info;
    info.ref.kind = ScaleTransportKind::libSerial;
    info.ref.vendorId = d.vendorId.value_or(0);
    info.ref.productId = d.productId.value_or(0);
    if (d.serialNumber && !d.serialNumber->isEmpty()) info.ref.serialNumber = d.serialNumber;
    info.ref.portName = name;
    info.name = name;
    QStringList parts;
    if (d.description && !d.description->isEmpty()) parts << *d.description;
    if (d.manufacturer && !d.manufacturer->isEmpty()) parts << *d.manufacturer;
    if (!parts.isEmpty()) info.description = parts.join(QStringLiteral(" - "));
    devices.push_back(std::move(info));
  }
  co_return devices;
}

void LibSerialTransport::setWatching(bool on) {
  if (!on) {
    devicePoll_.cancel();
    return;
  }
  // The list at this moment is the baseline, so ports already present raise no signal.
  signature_ = sortedPortNames().join(u'|');
  devicePoll_ = timersOr(timers_).repeating(kPollIntervalMs, [this] {
    const QString now = sortedPortNames().join(u'|');
    if (now == signature_) return;
    signature_ = now;
    Q_EMIT deviceListMayHaveChanged();
  });
}

}  // namespace oklavo

#include "moc_lib_serial_transport.cpp"
