/*
 * Lists, describes and opens serial ports through libserialport, and turns an open port's
 * descriptor into signals on the event loop. LibSerialPortBackend::open() configures the port,
 * then gives its descriptor to an FdSerialPortHandle together with a callback that closes and
 * frees the port. From then on bytes pass straight through the descriptor, and libserialport is
 * needed again only for that release. A process-wide slot can replace the backend that
 * defaultSerialPortBackend() returns.
 */
#include "core/scale/serial_port_backend.h"

#include <libserialport.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/scale/scale_transport.h"

namespace oklavo {

namespace {
std::shared_ptr<SerialPortBackend>& overrideSlot() {
  static std::shared_ptr<SerialPortBackend> slot;
  return slot;
}

// The text describes the latest failed system operation, so call this before any clean-up that
// could replace it. The library allocates the message, which is freed here once copied.
QString lastSerialError(const QString& fallback) {
  char* message = sp_last_error_message();
  QString text = message ? QString::fromLocal8Bit(message).trimmed() : QString();
  if (message) sp_free_error_message(message);
  return text.isEmpty() ? fallback : text;
}

// Null and empty both become nullopt. The text is copied, so the result outlives the port it was
// read from.
std::optional<QString> nonEmpty(const char* text) {
  if (!text || !*text) return std::nullopt;
  return QString::fromLocal8Bit(text);
}
}  // namespace

// ------------------------------------------------------------ fd handle

FdSerialPortHandle::FdSerialPortHandle(int fd, std::function<void()> release) : fd_(fd), release_(std::move(release)) {
  // Without O_NONBLOCK, a read that finds no data after a wake-up would stall the whole event
  // loop.
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readAvailable(); });
}

FdSerialPortHandle::~FdSerialPortHandle() { close(); }

// Takes at most 4096 bytes per wake-up. The notifier fires again while input remains, so 10000
// waiting bytes need at least three chunks.
void FdSerialPortHandle::readAvailable() {
  if (closed_) return;
  char buffer[4096];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    Q_EMIT chunkReceived(QByteArray(buffer, qsizetype(n)));
    return;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  // The port went away (a pulled adapter, a hung-up line) or failed.
  const QString message = n == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
  // A descriptor at its end stays readable, so an enabled notifier would fire without pause. The
  // handle still counts as open until close() is called.
  notifier_->setEnabled(false);
  if (n == 0) {
    Q_EMIT inputEnded();
  } else {
    Q_EMIT inputFailed(message);
  }
}

// Blocks the calling thread for up to timeoutMs while waiting for room. It makes a single write,
// which may take only part of the data: if 5 of 12 bytes fit, it returns 5 and the caller has to
// send the other 7.
qint64 FdSerialPortHandle::write(const QByteArray& bytes, int timeoutMs) {
  if (closed_) throw ScaleTransportException(QStringLiteral("port not open"), ScaleTransportErrorCode::notOpen);
  pollfd p{fd_, POLLOUT, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready < 0) throw ScaleTransportException(QString::fromLocal8Bit(std::strerror(errno)), ScaleTransportErrorCode::generic);
  if (ready == 0) return 0;
  // poll() reports these conditions unasked, and they count as ready, so they must be checked
  // before writing.
  if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
    throw ScaleTransportException(QStringLiteral("port closed"), ScaleTransportErrorCode::generic);
  }
  const ssize_t n = ::write(fd_, bytes.constData(), size_t(bytes.size()));
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    throw ScaleTransportException(QString::fromLocal8Bit(std::strerror(errno)), ScaleTransportErrorCode::generic);
  }
  return qint64(n);
}

void FdSerialPortHandle::close() {
  if (closed_) return;
  // Set first, so that a nested call during the release returns at once.
  closed_ = true;
  // The notifier must go before the release closes the descriptor, or it would watch a number that
  // is no longer this port's.
  notifier_.reset();
  if (release_) {
    auto release = std::move(release_);
    release_ = nullptr;
    release();
  }
}

// ------------------------------------------------------------ libserialport

QStringList LibSerialPortBackend::portNames() {
  QStringList names;
  sp_port** ports = nullptr;
  if (sp_list_ports(&ports) != SP_OK) return names;
  // The array ends with a null entry. Names are copied because sp_free_port_list() frees the ports
  // that own them.
  for (int i = 0; ports && ports[i]; ++i) names << QString::fromLocal8Bit(sp_get_port_name(ports[i]));
  sp_free_port_list(ports);
  return names;
}

SerialPortDescriptor LibSerialPortBackend::describe(const QString& portName) {
  sp_port* port = nullptr;
  if (sp_get_port_by_name(portName.toLocal8Bit().constData(), &port) != SP_OK) {
    throw ScaleTransportException(lastSerialError(QStringLiteral("port not found")), ScaleTransportErrorCode::deviceNotFound);
  }
  SerialPortDescriptor d;
  int vendor = 0;
  int product = 0;
  // A port that is not a USB device fails here and keeps both ids empty; that is not an error.
  if (sp_get_port_usb_vid_pid(port, &vendor, &product) == SP_OK) {
    d.vendorId = vendor;
    d.productId = product;
  }
  d.serialNumber = nonEmpty(sp_get_port_usb_serial(port));
  d.description = nonEmpty(sp_get_port_description(port));
  d.manufacturer = nonEmpty(sp_get_port_usb_manufacturer(port));
  sp_free_port(port);
  return d;
}

std::unique_ptr<SerialPortHandle> LibSerialPortBackend::open(const QString& portName, const SerialPortSettings& settings) {
  sp_port* port = nullptr;
  if (sp_get_port_by_name(portName.toLocal8Bit().constData(), &port) != SP_OK || sp_open(port, SP_MODE_READ_WRITE) != SP_OK) {
    const QString error = lastSerialError(QStringLiteral("open failed"));
    // port stays null when the name lookup fails, and is set when only opening failed.
    if (port) sp_free_port(port);
    throw ScaleTransportException(error, ScaleTransportErrorCode::generic);
  }
  sp_port_config* config = nullptr;
  // Each step runs only if the ones before it succeeded, so the first failure skips the rest and
  // leads to the common clean-up below.
  bool ok = sp_new_config(&config) == SP_OK;
  ok = ok && sp_set_config_baudrate(config, int(settings.baudRate)) == SP_OK;
  ok = ok && sp_set_config_bits(config, int(settings.dataBits)) == SP_OK;
  ok = ok && sp_set_config_stopbits(config, int(settings.stopBits)) == SP_OK;
  // Parity and flow control are cast by number, so the profile's values must be numbered like
  // sp_parity and sp_flowcontrol.
  ok = ok && sp_set_config_parity(config, sp_parity(int(settings.parity))) == SP_OK;
  ok = ok && sp_set_config_flowcontrol(config, sp_flowcontrol(int(settings.flowControl))) == SP_OK;
  // With hardware flow control the driver moves these lines itself, and a fixed level set here
  // would replace that setting.
  if (settings.flowControl == SerialFlowControl::none) {
    ok = ok && sp_set_config_dtr(config, settings.dtr ? SP_DTR_ON : SP_DTR_OFF) == SP_OK;
    ok = ok && sp_set_config_rts(config, settings.rts ? SP_RTS_ON : SP_RTS_OFF) == SP_OK;
  }
  ok = ok && sp_set_config(port, config) == SP_OK;
  if (config) sp_free_config(config);
  int fd = -1;
  ok = ok && sp_get_port_handle(port, &fd) == SP_OK && fd >= 0;
  if (!ok) {
    // Fetch the text before sp_close(), which may change the system error it comes from.
    const QString error = lastSerialError(QStringLiteral("configuration failed"));
    sp_close(port);
    sp_free_port(port);
    throw ScaleTransportException(error, ScaleTransportErrorCode::generic);
  }
  // The descriptor still belongs to the port, so the handle never closes it directly; the callback
  // does so through sp_close().
  return std::make_unique<FdSerialPortHandle>(fd, [port] {
    sp_close(port);
    sp_free_port(port);
  });
}

// ------------------------------------------------------------ default

std::shared_ptr<SerialPortBackend> defaultSerialPortBackend() {
  if (auto backend = overrideSlot()) return backend;
  return std::make_shared<LibSerialPortBackend>();
}

// Overrides nest: each one keeps what it replaced and puts it back, so they must end in reverse
// order of creation. A null backend selects libserialport again.
SerialPortBackendOverride::SerialPortBackendOverride(std::shared_ptr<SerialPortBackend> backend)
    : previous_(std::move(overrideSlot())) {
  overrideSlot() = std::move(backend);
}

SerialPortBackendOverride::~SerialPortBackendOverride() { overrideSlot() = std::move(previous_); }

}  // namespace oklavo

#include "moc_serial_port_backend.cpp"
