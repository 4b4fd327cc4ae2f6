// Finding the master: the saved address asked first, then DNS-SD browsing
// through an injected browser; which services count as a master; the
// bounds of a browse; and the link adopting an address found by browsing.

#include <gtest/gtest.h>

#include "core/http/http_client.h"
#include "core/till_link/slave/avahi_dns_sd_browser.h"
#include "tests/core/till_link/slave_link_test_peers.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::launch;
using testing::ListedLocator;
using testing::ManualClock;
using testing::SlaveLinkRig;
using testing::TestMaster;
using testing::waitUntil;

// Builds a service as a browse would list it. No port and no TXT record are passed as nullopt,
// which differs from port 0 or an empty record.
DnsSdService dnsService(QString host, std::optional<int> port, QStringList addresses,
                     std::optional<std::map<QByteArray, QByteArray>> txt) {
  DnsSdService s;
  s.hostName = std::move(host);
  s.port = port;
  for (const QString& a : addresses) s.addresses.append(QHostAddress(a));
  s.txt = std::move(txt);
  return s;
}

TEST(MasterDiscovery, AServiceCountsOnlyWithAMasterIdAPortAndAUsableAddress) {
  using Txt = std::map<QByteArray, QByteArray>;
  struct Case {
    const char* name;
    DnsSdService service;
    // No value means that the service is not a master.
    std::optional<DiscoveredMaster> expected;
  };
  // Addresses are searched for a usable IPv4 one, so fe80::1 is passed over for 192.168.1.20. The
  // host name is used only when it is itself such an address. The TXT port counts only if the
  // service has none: 7000 wins over 9000, while 0 and 80a give no port and so no master. Loopback
  // is refused both as an address and as a host name.
  const std::vector<Case> cases = {
      {"IPv4 address", dnsService("kasa.local", 8080, {"fe80::1", "192.168.1.20"}, Txt{{"master_id", "m-1"}}),
       DiscoveredMaster{"m-1", "192.168.1.20", 8080}},
      {"no TXT record", dnsService("kasa.local", 8080, {"192.168.1.20"}, std::nullopt), std::nullopt},
      {"empty master id", dnsService("kasa.local", 8080, {"192.168.1.20"}, Txt{{"master_id", ""}}), std::nullopt},
      {"master id not UTF-8", dnsService("kasa.local", 8080, {"192.168.1.20"}, Txt{{"master_id", "\xff\xfe"}}),
       std::nullopt},
      {"port from TXT without a service port",
       dnsService("kasa.local", std::nullopt, {"10.0.0.5"}, Txt{{"master_id", "m-2"}, {"port", "9000"}}),
       DiscoveredMaster{"m-2", "10.0.0.5", 9000}},
      {"the service's port wins over TXT",
       dnsService("kasa.local", 7000, {"10.0.0.5"}, Txt{{"master_id", "m-2"}, {"port", "9000"}}),
       DiscoveredMaster{"m-2", "10.0.0.5", 7000}},
      {"TXT port 0", dnsService("kasa.local", std::nullopt, {"10.0.0.5"}, Txt{{"master_id", "m"}, {"port", "0"}}),
       std::nullopt},
      {"TXT port not a number",
       dnsService("kasa.local", std::nullopt, {"10.0.0.5"}, Txt{{"master_id", "m"}, {"port", "80a"}}), std::nullopt},
      {"only loopback and IPv6, host name no literal",
       dnsService("kasa.local", 8080, {"127.0.0.1", "fe80::1"}, Txt{{"master_id", "m"}}), std::nullopt},
      {"loopback host literal", dnsService("127.0.0.1", 8080, {}, Txt{{"master_id", "m"}}), std::nullopt},
      {"host literal when no IPv4 address", dnsService("192.168.4.4", 8080, {"fe80::2"}, Txt{{"master_id", "m"}}),
       DiscoveredMaster{"m", "192.168.4.4", 8080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DiscoveredMaster::fromService(c.service), c.expected);
  }
}

// A browser the test fills while the browse runs.
class ScriptedDnsSdBrowser final : public DnsSdBrowser {
 public:
  // Returns the list as it is at the moment of each call, so a test can add services while a scan
  // is polling.
  struct Browse final : DnsSdBrowse {
    std::vector<DnsSdService> listed;
    bool stopped = false;
    std::vector<DnsSdService> services() const override { return listed; }
    QCoro::Task<void> stop() override {
      stopped = true;
      co_return;
    }
  };
  // Shared with the discovery, which gets this same object from start(). The test can therefore
  // fill it and see whether it was stopped.
  std::shared_ptr<Browse> browse = std::make_shared<Browse>();
  std::optional<Completer<bool>> startGate;  // set: the start waits for it
  int starts = 0;
  QCoro::Task<std::shared_ptr<DnsSdBrowse>> start(QString type) override {
    ++starts;
    EXPECT_EQ(type, QStringLiteral("_oklavo._tcp"));
    // Suspends the start until the test completes the gate, which imitates a browser that is slow
    // to come up.
    if (startGate) co_await startGate->task();
    co_return std::shared_ptr<DnsSdBrowse>(browse);
  }
};

TEST(MasterDiscovery, ABrowseEndsSoonAfterTheFirstMasterAndKeepsDistinctEntriesInOrder) {
  ManualClock clock;
  auto browser = std::make_shared<ScriptedDnsSdBrowser>();
  NsdMasterDiscovery discovery(browser, {}, &clock, &clock);
  // Started but not awaited: the scan waits on the manual clock, so awaiting it here would block
  // before the test could advance the time.
  auto result = launch(discovery.scan(QStringLiteral("m-1")));
  // Lets the scan run up to its first wait, so that its timer exists before the clock moves.
  testing::drainEvents();
  const auto master = [](const char* id, const char* address) {
    return dnsService("kasa.local", 8080, {address}, std::map<QByteArray, QByteArray>{{"master_id", id}});
  };
  // Nothing for the first second.
  for (int k = 0; k < 6; ++k) {
    // Small steps with the events drained after each, so that the scan can resume and set its next
    // timer. Six steps make 900 ms, the value elapsed starts from below.
    clock.advance(150);
    testing::drainEvents();
  }
  // A repeated entry, another master's entry and a second address of the wanted master, to check
  // merging, filtering and order in one result.
  browser->browse->listed = {master("m-1", "192.168.1.20"), master("m-1", "192.168.1.20"),
                             master("m-9", "192.168.1.30"), master("m-1", "10.0.0.7")};
  qint64 elapsed = 900;
  // The bound ends the loop if the scan does not finish, and the assertion below then reports it.
  while (!result->has_value() && elapsed < 5000) {
    clock.advance(150);
    elapsed += 150;
    testing::drainEvents();
  }
  ASSERT_TRUE(result->has_value());
  // Together the two limits allow an end at 1500, 1650, 1800 or 1950 ms: later than the first
  // sighting at the next step, so further entries can arrive, but well before the full window.
  EXPECT_LT(elapsed, 2000) << "the browse ran on to its window";
  EXPECT_GT(elapsed, 1400) << "the browse did not settle";
  // The repeat is merged, m-9 is left out because the scan asked for m-1, and the rest keep the
  // order in which they were listed.
  EXPECT_EQ(**result, (std::vector<DiscoveredMaster>{{"m-1", "192.168.1.20", 8080}, {"m-1", "10.0.0.7", 8080}}));
  EXPECT_TRUE(browser->browse->stopped);
}

TEST(MasterDiscovery, ABrowseThatDoesNotStartGivesNothingAndIsStoppedWhenItStartsLate) {
  ManualClock clock;
  auto browser = std::make_shared<ScriptedDnsSdBrowser>();
  browser->startGate = Completer<bool>();
  NsdMasterDiscovery discovery(browser, {}, &clock, &clock);
  auto result = launch(discovery.scan(std::nullopt));
  testing::drainEvents();
  // One millisecond before the limit for starting, which is 3000 ms; the scan must still be
  // waiting.
  clock.advance(2999);
  testing::drainEvents();
  EXPECT_FALSE(result->has_value());
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_TRUE((*result)->empty());
  // The start is still held at the gate, so the discovery has no browse to stop yet.
  EXPECT_FALSE(browser->browse->stopped);
  browser->startGate->complete(true);
  // The scan has long returned, yet the browse that arrives late must still be stopped, or it
  // would go on running with nobody to end it.
  ASSERT_TRUE(waitUntil([&] { return browser->browse->stopped; }));
}

TEST(MasterResolution, TheSavedAddressFirstThenDiscoveredCandidatesOfThatMasterInOrder) {
  TestMaster master(QStringLiteral("m-1"));
  TestMaster impostor(QStringLiteral("m-other"));
  auto locator = std::make_shared<ListedLocator>();
  MasterResolver resolver(std::make_shared<HttpMasterIdentityProbe>(), locator);

  // The saved address answers: no browse.
  auto direct = awaitTask(resolver.resolve(master.address(), QStringLiteral("m-1")));
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->source, MasterResolutionSource::lastKnown);
  EXPECT_EQ(locator->calls, 0);

  // The saved address is another master's now, the first candidate is
  // gone, the second is this master.
  TestMaster gone(QStringLiteral("m-1"));
  // Read before vanish(), so that the candidate points to an address where a master used to
  // answer.
  const MasterAddress goneAddress = gone.address();
  gone.vanish();
  // The first candidate has the right address under another id. It must be skipped by id alone,
  // without being asked.
  locator->masters = {{"m-2", master.address().host, master.address().port},
                      {"m-1", goneAddress.host, goneAddress.port},
                      {"m-1", master.address().host, master.address().port}};
  auto found = awaitTask(resolver.resolve(impostor.address(), QStringLiteral("m-1")));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->source, MasterResolutionSource::discovery);
  EXPECT_EQ(found->address, master.address());
  // The saved address was asked once, and its answer with another id is what led on to browsing.
  EXPECT_EQ(impostor.identityCalls, 1);

  // No candidate of that master, or a saved address that is empty (paired
  // over the relay only) or public: none.
  locator->masters = {{"m-2", master.address().host, master.address().port}};
  EXPECT_FALSE(awaitTask(resolver.resolve({QString(), 0}, QStringLiteral("m-1"))));
  EXPECT_FALSE(awaitTask(resolver.resolve({QStringLiteral("8.8.8.8"), 80}, QStringLiteral("m-1"))));
  // One call from the direct resolve and one from the accepted candidate. The m-2 entries, the
  // empty address and the public one added none.
  EXPECT_EQ(master.identityCalls, 2);
}

TEST(MasterResolution, TheLinkAdoptsAnAddressFoundByBrowsingAndKeepsAConfirmedOne) {
  SlaveLinkRig rig;
  // The saved port is stale; browsing finds the master on its new one.
  const MasterAddress now = rig.master->address();
  // Changed before the link starts, so the first connection attempt already uses the stale port.
  rig.store->records[0].port = 1;
  rig.locator->masters = {{"master-1", now.host, now.port}};
  rig.startConnected();
  // The new port must reach both the stored record and the pairing the link holds in memory, or
  // the two would disagree until a restart.
  EXPECT_EQ(rig.store->record("master-1")->port, now.port);
  EXPECT_EQ(rig.link->pairing()->record.port, now.port);
  EXPECT_EQ(rig.locator->calls, 1);
  EXPECT_EQ(rig.store->overlaps, 0);

  // The same address again: the record's address is left as it is and no
  // browse runs.
  rig.master->closeSession(*rig.master->live(), 1000);
  // Waits until the link has noticed the closed session; otherwise the reconnect could be judged
  // on the old connection.
  ASSERT_TRUE(rig.waitStatus(SlaveLinkStatus::connecting));
  ASSERT_TRUE(rig.reconnect());
  // Still the one browse from the start: the saved address now answers, so no second one is
  // needed.
  EXPECT_EQ(rig.locator->calls, 1);
  EXPECT_EQ(rig.store->record("master-1")->port, now.port);
}

TEST(MasterResolution, PlainHttpToTheShopsNetworkIsOnlyForTheLinksProbesAndNeverToAPublicAddress) {
  // Refused before any connection is made: nothing leaves this machine.
  const auto refusal = [](bool privateNetwork, const QString& url) -> QString {
    http::TransportLimits limits;
    limits.plainHttpToPrivateNetwork = privateNetwork;
    http::QtNetworkTransport transport(limits);
    http::RequestOptions request;
    request.path = url;
    request.deadline = std::chrono::milliseconds(1);
    try {
      awaitTask(transport.send(request));
    } catch (const http::HttpFailure& failure) {
      return failure.message();
    }
    return QString();
  };
  // The private address is refused while the option is off. With it on, a public address is still
  // refused, and so is a host name, with a different message.
  EXPECT_TRUE(refusal(false, QStringLiteral("http://192.168.1.20:8080/identity")).contains(QStringLiteral("non-loopback")));
  EXPECT_TRUE(refusal(true, QStringLiteral("http://8.8.8.8:8080/identity")).contains(QStringLiteral("non-loopback")));
  EXPECT_TRUE(refusal(true, QStringLiteral("http://kasa.example:8080/identity")).contains(QStringLiteral("not loopback")));
}

TEST(MasterDiscovery, TheAvahiBrowserFindsNothingWithoutADaemonAndNeverHangs) {
  // The test machine runs no Avahi daemon (where one runs, a browse simply
  // lists what the LAN announces): either way the scan ends within its
  // bounds and no loopback or foreign master shows up.
  NsdMasterDiscovery discovery(std::make_shared<AvahiDnsSdBrowser>());
  // Runs on real time, so the 15 s is the test's own limit on a hanging scan. The id is one no
  // master announces, so the result is empty even where other masters are on the network.
  const auto found = awaitTask(discovery.scan(QStringLiteral("no-such-master-on-this-lan")), 15s);
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace oklavo
