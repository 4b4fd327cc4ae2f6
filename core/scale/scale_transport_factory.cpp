/*
 * Builds the transport for a requested kind and lists the kinds that can be offered. forKind()
 * joins each transport to its concrete backend and hands ownership to the caller. The serial
 * backend is looked up during that call, so a SerialPortBackendOverride affects only transports
 * built while it is in place.
 */
#include "core/scale/scale_transport_factory.h"

#include "core/scale/lib_serial_transport.h"
#include "core/scale/tcp_transport.h"
#include "core/scale/usb_serial_transport.h"

#ifndef OKLAVO_SCALE_TCP_HOST
// A build may define this macro itself. It must be a string literal, because QStringLiteral takes
// it in at compile time.
#define OKLAVO_SCALE_TCP_HOST "10.0.2.2"
#endif

namespace oklavo {

QString toString(ScaleTransportErrorCode code) {
  // The code's number is the index, so the order must follow the enum: generic is 0, timeout is 6.
  // A new enumerator needs its name here too, or the lookup runs past the array.
  static const char* const names[] = {"generic", "notOpen", "deviceNotFound", "permissionDenied",
                                      "connectionFailed", "connectionLost", "timeout"};
  return QString::fromLatin1(names[int(code)]);
}

namespace ScaleTransportFactory {

QString defaultTcpHost() { return QStringLiteral(OKLAVO_SCALE_TCP_HOST); }

std::unique_ptr<ScaleTransport> forKind(ScaleTransportKind kind, TimerSource* timers) {
  switch (kind) {
    case ScaleTransportKind::mock: break;
    case ScaleTransportKind::libSerial: return std::make_unique<LibSerialTransport>(defaultSerialPortBackend(), timers);
    case ScaleTransportKind::usbSerial:
      // Over the native USB bridge; without one its first call fails.
      return std::make_unique<UsbSerialTransport>(std::make_shared<AndroidUsbSerialBackend>());
    case ScaleTransportKind::tcp:
      return std::make_unique<TcpTransport>(&SocketTcpConnection::connect,
                                            ScaleTcpEndpoint{defaultTcpHost(), TcpTransport::kDefaultPort}, timers);
  }
  // Reached through the break of mock; the other cases return from inside the switch.
  throw ScaleTransportException(QStringLiteral("simulation not installed"), ScaleTransportErrorCode::generic);
}

std::optional<ScaleTransportKind> kindForPlatform() { return ScaleTransportKind::libSerial; }

std::vector<ScaleTransportKind> kindsForPlatform() {
  std::vector<ScaleTransportKind> kinds;
  if (const auto serial = kindForPlatform()) kinds.push_back(*serial);
  // Added without a condition, so the list is never empty even if the platform has no serial kind.
  kinds.push_back(ScaleTransportKind::tcp);
  return kinds;
}

}  // namespace ScaleTransportFactory

}  // namespace oklavo

// The transports' interface has no source of its own.
#include "moc_scale_transport.cpp"
