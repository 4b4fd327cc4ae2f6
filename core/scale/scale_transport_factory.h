#pragma once
// Which transport kinds this platform serves, and a new transport for a kind.

#include <memory>
#include <optional>
#include <vector>

#include "core/scale/scale_transport.h"

namespace oklavo {

class TimerSource;

namespace ScaleTransportFactory {
// The host of the TCP transport's listed endpoint (its port is 5000).
QString defaultTcpHost();
// A new transport on every call. `mock` throws ("simulation not installed").
std::unique_ptr<ScaleTransport> forKind(ScaleTransportKind kind, TimerSource* timers = nullptr);
// The platform's serial kind: libserialport's ports on desktop systems.
std::optional<ScaleTransportKind> kindForPlatform();
// The serial kind, then tcp.
std::vector<ScaleTransportKind> kindsForPlatform();
}  // namespace ScaleTransportFactory

}  // namespace oklavo
