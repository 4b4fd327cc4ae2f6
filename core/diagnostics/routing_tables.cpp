/*
 * Derives the connection kinds from the text of the kernel's IPv4 and IPv6 routing tables: the
 * default routes give interface names, and their types give the kinds. RouteTableConnectivity does
 * this through three functions handed to it, for reading the tables, opening an event socket and
 * typing an interface. A check reads the tables on the spot; a listener reads them again whenever
 * its socket becomes readable. The socket's messages are thrown away unparsed, as they serve only
 * as a wake-up.
 */
#include "core/diagnostics/routing_tables.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>

namespace oklavo {

namespace {

// Route flags (linux/route.h and ipv6_route.h): up, and unreachable.
constexpr unsigned kRouteUp = 0x0001;
constexpr unsigned kRouteReject = 0x0200;

// The test for emptiness is needed because all_of is true for an empty range.
bool allZero(const QByteArray& hex) {
  return !hex.isEmpty() && std::all_of(hex.begin(), hex.end(), [](char c) { return c == '0'; });
}

// An interface with both an IPv4 and an IPv6 default route is met twice but listed once.
void addOnce(QStringList& list, const QByteArray& name) {
  const QString interface = QString::fromLatin1(name);
  if (interface != QLatin1String("lo") && !list.contains(interface)) list.append(interface);
}

// Flags are hexadecimal text: "0003" has the up bit and not 0x0200, so it passes; "0201" is up but
// rejecting and fails, as does text that is not a hexadecimal number.
bool usable(const QByteArray& flagsHex) {
  bool ok = false;
  const unsigned flags = flagsHex.toUInt(&ok, 16);
  return ok && (flags & kRouteUp) && !(flags & kRouteReject);
}

std::optional<QByteArray> readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Files under /proc report a size of 0, so the text has to be read to its end and not by its
  // size.
  return file.readAll();
}

// A route socket for changes of links, addresses and routes; -1 on failure.
int openRouteSocket() {
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (fd < 0) return -1;
  // The port id stays 0, which lets the kernel choose one; several of these sockets can then be
  // bound in one process at the same time.
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<RouteTableConnectivity::Tables> tablesAt(const QString& ipv4Path, const QString& ipv6Path) {
  std::optional<QByteArray> ipv4 = readAll(ipv4Path);
  if (!ipv4) return std::nullopt;
  // A kernel without IPv6 has no second table.
  return RouteTableConnectivity::Tables{*ipv4, readAll(ipv6Path).value_or(QByteArray())};
}

const QString kIpv4Table = QStringLiteral("/proc/net/route");
const QString kIpv6Table = QStringLiteral("/proc/net/ipv6_route");

QNetworkInterface::InterfaceType systemTypeOf(const QString& name) {
  return QNetworkInterface::interfaceFromName(name).type();
}

}  // namespace

QStringList defaultRouteInterfaces(const QByteArray& ipv4Table, const QByteArray& ipv6Table) {
  QStringList interfaces;
  // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; a heading first.
  for (const QByteArray& line : ipv4Table.split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // A blank line, such as the one after the last line break, splits into a single field and is
    // dropped by the size test.
    if (fields.size() < 8 || fields[0] == "Iface") continue;
    // The mask must be zero as well: a route to the lower half of the address space also has an
    // all-zero destination, but its mask is not zero.
    if (allZero(fields[1]) && allZero(fields[7]) && usable(fields[3])) addOnce(interfaces, fields[0]);
  }
  // Destination PrefixLength Source SourcePrefixLength NextHop Metric RefCnt Use Flags Iface.
  for (const QByteArray& line : ipv6Table.split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 10) continue;
    // Field 1 is the prefix length, which does the mask's work here: "00" marks the default route.
    if (allZero(fields[0]) && allZero(fields[1]) && usable(fields[8])) addOnce(interfaces, fields[9]);
  }
  return interfaces;
}

ConnectionKinds kindsOfInterfaces(const QStringList& interfaces,
                                  const std::function<QNetworkInterface::InterfaceType(const QString&)>& typeOf) {
  ConnectionKinds kinds;
  for (const QString& interface : interfaces) {
    ConnectionKind kind = ConnectionKind::other;
    switch (typeOf(interface)) {
      case QNetworkInterface::Ethernet:
        kind = ConnectionKind::ethernet;
        break;
      case QNetworkInterface::Wifi:
        kind = ConnectionKind::wifi;
        break;
      default:
        break;
    }
    // Two Ethernet interfaces and a tunnel give {ethernet, other}: each kind once, in the order
    // first met.
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  if (kinds.empty()) kinds.push_back(ConnectionKind::none);
  return kinds;
}

std::optional<bool> onlineByRouteTables() {
  const std::optional<RouteTableConnectivity::Tables> tables = tablesAt(kIpv4Table, kIpv6Table);
  // The IPv4 table decides whether there is an answer; an unreadable IPv6 table just adds no
  // routes.
  if (!tables) return std::nullopt;
  return !defaultRouteInterfaces(tables->ipv4, tables->ipv6).isEmpty();
}

RouteTableConnectivity::RouteTableConnectivity(std::function<std::optional<Tables>()> readTables,
                                               std::function<int()> openEvents,
                                               std::function<QNetworkInterface::InterfaceType(const QString&)> typeOf)
    : readTables_(std::move(readTables)), openEvents_(std::move(openEvents)), typeOf_(std::move(typeOf)) {}

std::shared_ptr<RouteTableConnectivity> RouteTableConnectivity::system() {
  return over(kIpv4Table, kIpv6Table, openRouteSocket);
}

std::shared_ptr<RouteTableConnectivity> RouteTableConnectivity::over(const QString& ipv4Path, const QString& ipv6Path,
                                                                     std::function<int()> openEvents) {
  if (!tablesAt(ipv4Path, ipv6Path)) return nullptr;
  // A trial socket, closed again at once, so that failure shows as null here and not first in
  // listen(), which opens a socket of its own for each listener.
  const int probe = openEvents();
  if (probe < 0) return nullptr;
  ::close(probe);
  return std::make_shared<RouteTableConnectivity>([ipv4Path, ipv6Path] { return tablesAt(ipv4Path, ipv6Path); },
                                                  std::move(openEvents), systemTypeOf);
}

namespace {

ConnectionKinds kindsFrom(const std::function<std::optional<RouteTableConnectivity::Tables>()>& readTables,
                          const std::function<QNetworkInterface::InterfaceType(const QString&)>& typeOf) {
  const std::optional<RouteTableConnectivity::Tables> tables = readTables();
  // Unreadable tables say nothing about the connection, so they are not reported as a loss, which
  // `none` would be.
  if (!tables) return {ConnectionKind::other};
  return kindsOfInterfaces(defaultRouteInterfaces(tables->ipv4, tables->ipv6), typeOf);
}

}  // namespace

ConnectionKinds RouteTableConnectivity::kindsNow() const { return kindsFrom(readTables_, typeOf_); }

QCoro::Task<ConnectionKinds> RouteTableConnectivity::checkConnectivity() { co_return kindsNow(); }

std::function<void()> RouteTableConnectivity::listen(Listener listener) {
  const int fd = openEvents_();
  if (fd < 0) {
    if (listener.onError) listener.onError();
    // A function that does nothing, so the caller can invoke the result without testing it.
    return [] {};
  }
  auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read);
  auto onChange = std::move(listener.onChange);
  auto onError = std::move(listener.onError);
  // Copies of the functions are captured instead of `this`, so the listener does not depend on the
  // platform object's lifetime.
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [readTables = readTables_, typeOf = typeOf_, fd, notifier, onChange, onError] {
    // One burst of messages (an address and its routes) is read as one change.
    std::array<char, 8192> buffer{};
    ssize_t got = 0;
    bool closed = false;
    // Reads until the queue is empty, since the notifier would fire again for each message left
    // behind. Messages longer than the buffer are cut, which is harmless as their content is not
    // used.
    while ((got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT)) != 0) {
      if (got < 0) break;
    }
    if (got == 0) closed = true;
    // EAGAIN is the normal end of the queue. ENOBUFS means the kernel dropped messages, so
    // something did change, and the fresh read of the tables below makes up for them.
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS && errno != EINTR) closed = true;
    if (closed) {
      // A socket in an error or end state can stay readable, and the notifier would then fire
      // without pause. The descriptor stays open until the returned function is called.
      notifier->setEnabled(false);
      if (onError) onError();
      return;
    }
    if (onChange) onChange(kindsFrom(readTables, typeOf));
  });
  // To be called exactly once: nothing else frees the notifier or closes the socket, and a second
  // call would delete the notifier twice. The notifier goes first so that it does not watch a
  // closed descriptor, whose number may be reused.
  return [notifier, fd] {
    delete notifier;
    ::close(fd);
  };
}

}  // namespace oklavo
