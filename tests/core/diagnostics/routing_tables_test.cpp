/*
 * Tests how connectivity is worked out from the text of the kernel's IPv4 and IPv6 route tables.
 * defaultRouteInterfaces() turns the two texts into interface names and kindsOfInterfaces() turns
 * names into connection kinds. RouteTableConnectivity offers the result as a platform that can be
 * asked or listened to, with an event socket telling it when to read again. The first tests feed
 * plain text, the fixture adds a socket pair, and the last ones cover the choice between this
 * platform and Qt's own, ending on the real /proc tables.
 */
#include "core/diagnostics/routing_tables.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::waitUntil;

const QByteArray kIpv4Heading = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// Its zero destination and zero prefix look like a default route, but it is on lo, lacks the up
// bit (1) and carries the reject bit (0x200). It must not count as a connection.
const QByteArray kLoopbackUnreachable =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
    "ffffffff 00000001 00000000 00200200       lo\n";

// Flags are hex bits: 0003 is up (1) plus gateway (2). The gateway and metric stay fixed because
// no case depends on them.
QByteArray ipv4Route(const char* interface, const char* destination, const char* flags, const char* mask) {
  return QByteArray(interface) + "\t" + destination + "\t010200C0\t" + flags + "\t0\t0\t100\t" + mask + "\t0\t0\t0\n";
}

// Unlike the IPv4 table this one has no heading row, its fields are parted by blanks and the
// interface comes last. The prefix length is hex too, so "40" means 64 bits.
QByteArray ipv6Route(const char* interface, const char* destination, const char* prefix, const char* flags) {
  return QByteArray(destination) + " " + prefix +
         " 00000000000000000000000000000000 00 fe800000000000000000000000000001 00000400 00000001 00000000 " + flags +
         " " + interface + "\n";
}

TEST(RoutingTables, InterfacesWithAnUpDefaultRoute) {
  const char* zeros = "00000000000000000000000000000000";
  // To count, a route needs a zero destination, a zero mask or prefix, the up bit, no reject bit
  // and an interface other than lo. Most of the refused rows break one of these: 0002 has a
  // gateway but is not up, and 0201 is up but rejected. A gateway is not required, as ppp0 with
  // flags 00000001 shows.
  const struct {
    const char* what;
    QByteArray ipv4;
    QByteArray ipv6;
    QStringList interfaces;
  } cases[] = {
      {"a wired default route", kIpv4Heading + ipv4Route("eth0", "00000000", "0003", "00000000") +
                                    ipv4Route("eth0", "000200C0", "0001", "00FFFFFF"),
       kLoopbackUnreachable, {QStringLiteral("eth0")}},
      {"only the local network's route", kIpv4Heading + ipv4Route("eth0", "000200C0", "0001", "00FFFFFF"),
       kLoopbackUnreachable, {}},
      {"nothing but the headings", kIpv4Heading, {}, {}},
      {"a default route that is not up", kIpv4Heading + ipv4Route("wlan0", "00000000", "0002", "00000000"), {}, {}},
      {"an unreachable default route", kIpv4Heading + ipv4Route("eth0", "00000000", "0201", "00000000"), {}, {}},
      {"a default route on the loopback", kIpv4Heading + ipv4Route("lo", "00000000", "0003", "00000000"), {}, {}},
      {"a route whose mask is not zero", kIpv4Heading + ipv4Route("eth0", "00000000", "0003", "000000FF"), {}, {}},
      {"IPv6 only", kIpv4Heading,
       kLoopbackUnreachable + ipv6Route("wlan0", zeros, "00", "00450003"), {QStringLiteral("wlan0")}},
      {"an IPv6 prefix, not a default", kIpv4Heading,
       ipv6Route("wlan0", "fe800000000000000000000000000000", "40", "00000001"), {}},
      {"both tables, one interface each once, in order",
       kIpv4Heading + ipv4Route("eth0", "00000000", "0003", "00000000") +
           ipv4Route("wlan0", "00000000", "0003", "00000000"),
       ipv6Route("wlan0", zeros, "00", "00450003") + ipv6Route("ppp0", zeros, "00", "00000001"),
       {QStringLiteral("eth0"), QStringLiteral("wlan0"), QStringLiteral("ppp0")}},
      {"a line cut short", kIpv4Heading + "eth0\t00000000\t010200C0\n", "00000000 00 0000\n", {}},
  };
  // IPv4 names come first and repeats are dropped: eth0 and wlan0 from one table, then wlan0 and
  // ppp0 from the other, give eth0, wlan0, ppp0. Lines with too few fields are skipped.
  for (const auto& c : cases) EXPECT_EQ(defaultRouteInterfaces(c.ipv4, c.ipv6), c.interfaces) << c.what;
}

TEST(RoutingTables, KindsFollowTheInterfaceTypes) {
  // Passed in as the type lookup, so the result does not depend on which interfaces the test
  // machine has.
  const auto typeOf = [](const QString& name) {
    if (name.startsWith(QLatin1String("eth")) || name.startsWith(QLatin1String("enp"))) return QNetworkInterface::Ethernet;
    if (name.startsWith(QLatin1String("wl"))) return QNetworkInterface::Wifi;
    if (name.startsWith(QLatin1String("ppp"))) return QNetworkInterface::Ppp;
    return QNetworkInterface::Unknown;
  };
  // No interface at all gives the explicit kind none, not an empty set.
  EXPECT_EQ(kindsOfInterfaces({}, typeOf), ConnectionKinds{ConnectionKind::none});
  EXPECT_EQ(kindsOfInterfaces({QStringLiteral("eth0")}, typeOf), ConnectionKinds{ConnectionKind::ethernet});
  // Three interfaces but two kinds: eth0 and enp3s0 both count as ethernet, which appears once.
  EXPECT_EQ(kindsOfInterfaces({QStringLiteral("wlan0"), QStringLiteral("eth0"), QStringLiteral("enp3s0")}, typeOf),
            (ConnectionKinds{ConnectionKind::wifi, ConnectionKind::ethernet}));
  // A connection of a kind the till does not name is still a connection.
  const ConnectionKinds tunnel = kindsOfInterfaces({QStringLiteral("ppp0"), QStringLiteral("tun0")}, typeOf);
  EXPECT_EQ(tunnel, ConnectionKinds{ConnectionKind::other});
  EXPECT_FALSE(hasNoConnection(tunnel));
}

// The platform over scripted tables and a socket pair standing in for the
// kernel's route socket.
class RoutingTablesPlatform : public ::testing::Test {
 protected:
  // ends_[0] is for the platform to listen on; ends_[1] stays with the test, which plays the
  // kernel.
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_), 0); }
  // Once the platform has taken ends_[0] it owns it. Closing it here as well could hit an
  // unrelated descriptor that has since been given the same number.
  void TearDown() override {
    if (ends_[1] >= 0) ::close(ends_[1]);
    if (!handedOver_ && ends_[0] >= 0) ::close(ends_[0]);
  }

  // The callbacks capture the fixture and read its members at each call, so a test changes what
  // the platform sees by assigning ipv4_ or readable_. The opener hands out the same descriptor
  // each time, so a platform made here can be listened to only once.
  std::shared_ptr<RouteTableConnectivity> platform(bool withEvents = true) {
    return std::make_shared<RouteTableConnectivity>(
        [this]() -> std::optional<RouteTableConnectivity::Tables> {
          if (!readable_) return std::nullopt;
          return RouteTableConnectivity::Tables{ipv4_, {}};
        },
        [this, withEvents] {
          if (!withEvents) return -1;
          handedOver_ = true;
          return ends_[0];
        },
        [](const QString&) { return QNetworkInterface::Ethernet; });
  }

  // The byte's content does not matter; its arrival is the signal to read the tables again.
  // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end the
  // test process.
  void routesChange() { ASSERT_EQ(::send(ends_[1], "x", 1, MSG_NOSIGNAL), 1); }

  int ends_[2] = {-1, -1};
  bool handedOver_ = false;
  bool readable_ = true;
  QByteArray ipv4_ = kIpv4Heading + ipv4Route("eth0", "00000000", "0003", "00000000");
};

TEST_F(RoutingTablesPlatform, ReadsTheTablesAtEachCheckAndWhenTheyCannotBeReadCannotTell) {
  auto routes = platform();
  EXPECT_EQ(awaitTask(routes->checkConnectivity()), ConnectionKinds{ConnectionKind::ethernet});
  ipv4_ = kIpv4Heading;
  EXPECT_EQ(awaitTask(routes->checkConnectivity()), ConnectionKinds{ConnectionKind::none});
  // Unreadable tables differ from tables without a default route: the answer is other, so a failed
  // read does not pass for being offline.
  readable_ = false;
  EXPECT_EQ(awaitTask(routes->checkConnectivity()), ConnectionKinds{ConnectionKind::other});
}

TEST_F(RoutingTablesPlatform, ReportsTheTablesAfterEachChangeUntilTheListeningEnds) {
  auto routes = platform();
  std::vector<ConnectionKinds> reports;
  int errors = 0;
  std::function<void()> stop = routes->listen({[&](const ConnectionKinds& kinds) { reports.push_back(kinds); },
                                               [&] { ++errors; }});
  // The text is changed before the signal is sent, because the platform reads the tables in answer
  // to it.
  ipv4_ = kIpv4Heading;
  routesChange();
  routesChange();  // a burst: read as one change or two, never stale
  // Looks only at the latest report, since the two signals above may arrive as one. The wait for
  // ethernet cannot be met by an old report, as the last one before it was none.
  const auto lastIs = [&](ConnectionKind kind) { return !reports.empty() && reports.back() == ConnectionKinds{kind}; };
  ASSERT_TRUE(waitUntil([&] { return lastIs(ConnectionKind::none); }));
  ipv4_ = kIpv4Heading + ipv4Route("eth0", "00000000", "0003", "00000000");
  routesChange();
  ASSERT_TRUE(waitUntil([&] { return lastIs(ConnectionKind::ethernet); }));
  EXPECT_EQ(errors, 0);

  // Ending the subscription closes the socket: the other end then fails.
  stop();
  // Counted after stop(), so a report delivered while the loop is drained below would show as a
  // difference.
  const size_t after = reports.size();
  char byte = 'x';
  EXPECT_EQ(::send(ends_[1], &byte, 1, MSG_NOSIGNAL), -1);
  testing::drainEvents();
  EXPECT_EQ(reports.size(), after);
}

TEST_F(RoutingTablesPlatform, AnEventStreamThatEndsOrCannotBeOpenedIsReportedAsAnError) {
  {
    auto routes = platform();
    int errors = 0;
    std::function<void()> stop = routes->listen({[](const ConnectionKinds&) {}, [&] { ++errors; }});
    // The stand-in socket ends (the kernel's would fail instead).
    ::close(ends_[1]);
    // Keeps TearDown from closing the descriptor a second time.
    ends_[1] = -1;
    ASSERT_TRUE(waitUntil([&] { return errors == 1; }));
    // A stream socket whose peer has closed stays readable, so a notifier left switched on would
    // fire again during this drain and raise the count.
    testing::drainEvents();
    EXPECT_EQ(errors, 1);  // once, not at every turn of the loop
    stop();
  }
  auto withoutEvents = platform(false);
  int errors = 0;
  // The returned stop function is called at once. The error is counted without a turn of the event
  // loop, so it is reported directly and not queued.
  withoutEvents->listen({[](const ConnectionKinds&) {}, [&] { ++errors; }})();
  EXPECT_EQ(errors, 1);
}

// The tables' platform where its table can be read and an event socket
// opens; Qt's network information where either fails.
TEST(RoutingTables, TheTablesWhereTheyCanBeReadElseQtsNetworkInformation) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString ipv4 = dir.filePath(QStringLiteral("route"));
  const QString missing = dir.filePath(QStringLiteral("ipv6_route"));
  // The QFile closes at the end of the lambda, so the text is flushed before a platform reads the
  // file.
  const auto write = [&](const QByteArray& text) {
    QFile file(ipv4);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  };
  write(kIpv4Heading + ipv4Route("eth7", "00000000", "0003", "00000000"));
  const auto aSocket = [] { return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0); };

  // Either failure alone gives null: no IPv4 table here, no event socket on the next line. The
  // absent IPv6 table is tolerated, as the third call shows.
  EXPECT_EQ(RouteTableConnectivity::over(dir.filePath(QStringLiteral("none")), missing, aSocket), nullptr);
  EXPECT_EQ(RouteTableConnectivity::over(ipv4, missing, [] { return -1; }), nullptr);
  const std::shared_ptr<RouteTableConnectivity> routes = RouteTableConnectivity::over(ipv4, missing, aSocket);
  ASSERT_NE(routes, nullptr);
  // The file is read at each check (no IPv6 table: the IPv4 one decides).
  EXPECT_FALSE(hasNoConnection(awaitTask(routes->checkConnectivity())));
  write(kIpv4Heading);
  EXPECT_EQ(awaitTask(routes->checkConnectivity()), ConnectionKinds{ConnectionKind::none});

  EXPECT_EQ(systemConnectivity(routes), routes);
  const std::shared_ptr<ConnectivityPlatform> fallback = systemConnectivity(nullptr);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<RouteTableConnectivity>(fallback), nullptr);
}

// On this machine (Linux, /proc mounted) the process's own platform is the
// routing tables', and asking it loads none of Qt's network information
// plug-ins (which bring GLib's GIO with them).
TEST(RoutingTables, TheSystemsPlatformIsTheTablesAndLoadsNoGio) {
  // /proc/self/maps lists the path of each file mapped into the process, so a loaded plug-in shows
  // up by its folder name.
  const auto mapped = [](const char* library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
  };
  ASSERT_TRUE(QFile::exists(QStringLiteral("/proc/net/route")));
  const std::shared_ptr<ConnectivityPlatform> stand_in = ConnectivityPlatform::current();
  ConnectivityPlatform::setCurrent(nullptr);
  const std::shared_ptr<ConnectivityPlatform> system = ConnectivityPlatform::current();
  // Put back before the assertion, which leaves the test on failure and would otherwise leave the
  // changed platform to later tests.
  ConnectivityPlatform::setCurrent(stand_in);
  ASSERT_NE(std::dynamic_pointer_cast<RouteTableConnectivity>(system), nullptr);

  // An earlier test in the same process may already have loaded a plug-in, so its absence is
  // asserted at the end only if it was absent here.
  const bool before = mapped("plugins/networkinformation/");
  const ConnectionKinds kinds = awaitTask(system->checkConnectivity());
  EXPECT_FALSE(kinds.empty());
  const std::optional<bool> online = onlineByRouteTables();
  ASSERT_TRUE(online.has_value());
  // Both answers come from the same tables, so they must agree whether or not the machine is
  // online.
  EXPECT_EQ(*online, !hasNoConnection(kinds));
  int errors = 0;
  system->listen({[](const ConnectionKinds&) {}, [&] { ++errors; }})();
  EXPECT_EQ(errors, 0);  // the kernel's route socket opened
  if (!before) {
    EXPECT_FALSE(mapped("plugins/networkinformation/"));
  }
}

}  // namespace
}  // namespace oklavo
