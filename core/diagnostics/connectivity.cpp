/*
 * Reports the kinds of connection the device has and calls listeners when they change.
 * `ConnectivityPlatform::current` prefers a platform set through `setCurrent`, then the routing
 * tables, then Qt's network information. `listenForChanges` wraps a platform's `listen` and drops
 * a list equal to the one before it.
 */
#include "core/diagnostics/connectivity.h"

#include "core/diagnostics/routing_tables.h"

#include <QNetworkInformation>
#include <algorithm>

namespace oklavo {

namespace {

// Qt's network information: reachability and the transport medium, where
// the system offers a back-end for them; a system without one always
// answers "other" (the till cannot tell, so it does not claim a loss).
class SystemConnectivity : public ConnectivityPlatform {
 public:
  QCoro::Task<ConnectionKinds> checkConnectivity() override { co_return kindsNow(); }

  std::function<void()> listen(Listener listener) override {
    QNetworkInformation* info = information();
    // Without a back-end there are no events, but the caller still gets a function it can call to
    // unsubscribe.
    if (!info) return [] {};
    auto onChange = listener.onChange;
    auto report = [onChange] {
      // Both signals lead to a fresh reading of the full state, so one network change can deliver
      // the same list twice; `listenForChanges` filters that.
      if (onChange) onChange(kindsNow());
    };
    // With `info` as the context object, Qt also drops the connection when that object is
    // destroyed.
    const auto a = QObject::connect(info, &QNetworkInformation::reachabilityChanged, info, report);
    const auto b = QObject::connect(info, &QNetworkInformation::transportMediumChanged, info, report);
    return [a, b] {
      QObject::disconnect(a);
      QObject::disconnect(b);
    };
  }

 private:
  static QNetworkInformation* information() {
    if (!QNetworkInformation::instance()) QNetworkInformation::loadDefaultBackend();
    return QNetworkInformation::instance();
  }

  static ConnectionKinds kindsNow() {
    QNetworkInformation* info = information();
    if (!info) return {ConnectionKind::other};
    // Tested before the medium, so a disconnected device gives `none` whatever medium is reported.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) return {ConnectionKind::none};
    switch (info->transportMedium()) {
      case QNetworkInformation::TransportMedium::Ethernet:
        return {ConnectionKind::ethernet};
      case QNetworkInformation::TransportMedium::WiFi:
        return {ConnectionKind::wifi};
      case QNetworkInformation::TransportMedium::Cellular:
        return {ConnectionKind::mobile};
      case QNetworkInformation::TransportMedium::Bluetooth:
        return {ConnectionKind::bluetooth};
      case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return {ConnectionKind::other};
  }
};

std::shared_ptr<ConnectivityPlatform>& replacement() {
  static std::shared_ptr<ConnectivityPlatform> platform;
  return platform;
}

}  // namespace

QString connectionKindName(ConnectionKind kind) {
  switch (kind) {
    case ConnectionKind::none:
      return QStringLiteral("none");
    case ConnectionKind::wifi:
      return QStringLiteral("wifi");
    case ConnectionKind::ethernet:
      return QStringLiteral("ethernet");
    case ConnectionKind::mobile:
      return QStringLiteral("mobile");
    case ConnectionKind::vpn:
      return QStringLiteral("vpn");
    case ConnectionKind::bluetooth:
      return QStringLiteral("bluetooth");
    case ConnectionKind::other:
      return QStringLiteral("other");
  }
  // Reached only by a value outside the enumeration.
  return QStringLiteral("other");
}

bool hasNoConnection(const ConnectionKinds& kinds) {
  // `std::all_of` is true for an empty range, which makes an empty list count as no connection.
  return std::all_of(kinds.begin(), kinds.end(), [](ConnectionKind k) { return k == ConnectionKind::none; });
}

std::shared_ptr<ConnectivityPlatform> ConnectivityPlatform::current() {
  if (replacement()) return replacement();
  // The kernel's routing tables where the system has them.
  static const std::shared_ptr<ConnectivityPlatform> system = systemConnectivity(RouteTableConnectivity::system());
  return system;
}

std::shared_ptr<ConnectivityPlatform> systemConnectivity(std::shared_ptr<RouteTableConnectivity> routes) {
  if (routes) return routes;
  return std::make_shared<SystemConnectivity>();
}

void ConnectivityPlatform::setCurrent(std::shared_ptr<ConnectivityPlatform> platform) {
  replacement() = std::move(platform);
}

std::function<void()> listenForChanges(ConnectivityPlatform& platform, ConnectivityPlatform::Listener listener) {
  // Shared, because copies of a `std::function` must all see the same last list. It starts unset,
  // so the first list is passed on even when it is empty.
  auto last = std::make_shared<std::optional<ConnectionKinds>>();
  auto onChange = std::move(listener.onChange);
  listener.onChange = [last, onChange](const ConnectionKinds& kinds) {
    // The comparison respects order: wifi then vpn differs from vpn then wifi and is passed on.
    if (*last == kinds) return;
    *last = kinds;
    if (onChange) onChange(kinds);
  };
  // `onError` goes through unchanged; only `onChange` was wrapped.
  return platform.listen(std::move(listener));
}

}  // namespace oklavo
