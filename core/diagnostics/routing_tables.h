#pragma once
// The connection kinds read from the kernel's own routing tables: the device
// has a connection where a default route is up on an interface, and the
// interface's type names its kind. Reading them needs no system service and
// no library beyond Qt Network, and the kernel's route socket says when they
// change. Qt's network information back-ends stay for systems without those
// tables (their plug-ins load GLib's GIO whichever of them is asked for).

#include <QByteArray>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/diagnostics/connectivity.h"

namespace oklavo {

// The interfaces that carry an up, reachable default route in
// /proc/net/route (`ipv4Table`) and /proc/net/ipv6_route (`ipv6Table`), each
// once, in the order met; the loopback's is never one.
QStringList defaultRouteInterfaces(const QByteArray& ipv4Table, const QByteArray& ipv6Table);

// The kinds of connection those interfaces give; `none` when there are none.
ConnectionKinds kindsOfInterfaces(const QStringList& interfaces,
                                  const std::function<QNetworkInterface::InterfaceType(const QString&)>& typeOf);

// True with a connection, false without one; empty when the tables cannot
// be read (a system without them).
std::optional<bool> onlineByRouteTables();

// A connectivity platform over the routing tables. `readTables` gives both
// tables' text (empty when they cannot be read); `openEvents` a socket that
// becomes readable when they may have changed (-1 when none can be opened),
// which the platform owns from then on and closes when listening ends.
class RouteTableConnectivity : public ConnectivityPlatform {
 public:
  struct Tables {
    QByteArray ipv4;
    QByteArray ipv6;
  };
  RouteTableConnectivity(std::function<std::optional<Tables>()> readTables, std::function<int()> openEvents,
                         std::function<QNetworkInterface::InterfaceType(const QString&)> typeOf);

  // The system's tables, its route socket and its interfaces; null where the
  // tables cannot be read or the socket cannot be opened.
  static std::shared_ptr<RouteTableConnectivity> system();
  // The same over the tables at `ipv4Path` and `ipv6Path` (a missing IPv6
  // table reads as empty) and the event sockets `openEvents` opens.
  static std::shared_ptr<RouteTableConnectivity> over(const QString& ipv4Path, const QString& ipv6Path,
                                                      std::function<int()> openEvents);

  QCoro::Task<ConnectionKinds> checkConnectivity() override;
  std::function<void()> listen(Listener listener) override;

  // The kinds the tables give now; `other` when they cannot be read.
  ConnectionKinds kindsNow() const;

 private:
  std::function<std::optional<Tables>()> readTables_;
  std::function<int()> openEvents_;
  std::function<QNetworkInterface::InterfaceType(const QString&)> typeOf_;
};

// The platform the process uses when no stand-in is put in place: `routes`
// where there is one, else Qt's network information.
std::shared_ptr<ConnectivityPlatform> systemConnectivity(std::shared_ptr<RouteTableConnectivity> routes);

}  // namespace oklavo
