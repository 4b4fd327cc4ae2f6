#include "core/scale/scale_transport_factory.h"

#include "core/scale/lib_serial_transport.h"
#include "core/scale/tcp_transport.h"

#ifndef OKLAVO_SCALE_TCP_HOST
#define OKLAVO_SCALE_TCP_HOST "192.168.1.100"
#endif

namespace oklavo {

QString toString(ScaleTransportErrorCode code) {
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
      // The USB serial bridge is native code of the terminal builds only.
      throw ScaleTransportException(QStringLiteral("usb serial bridge not available"), ScaleTransportErrorCode::generic);
    case ScaleTransportKind::tcp:
      return std::make_unique<TcpTransport>(&SocketTcpConnection::connect,
                                            ScaleTcpEndpoint{defaultTcpHost(), TcpTransport::kDefaultPort}, timers);
  }
  throw ScaleTransportException(QStringLiteral("simulation not installed"), ScaleTransportErrorCode::generic);
}

std::optional<ScaleTransportKind> kindForPlatform() { return ScaleTransportKind::libSerial; }

std::vector<ScaleTransportKind> kindsForPlatform() {
  std::vector<ScaleTransportKind> kinds;
  if (const auto serial = kindForPlatform()) kinds.push_back(*serial);
  kinds.push_back(ScaleTransportKind::tcp);
  return kinds;
}

}  // namespace ScaleTransportFactory

}  // namespace oklavo
