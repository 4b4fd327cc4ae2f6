// The developer option for a master on the same machine: which texts name
// an address, and the master it adds to the LAN's, with the id its
// /identity answers, ahead of the ones discovery finds.

#include <gtest/gtest.h>

#include "core/till_link/slave/same_machine_master_locator.h"
#include "tests/core/till_link/slave_link_test_peers.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::ListedLocator;
using testing::TestMaster;

TEST(SameMachineMaster, OnlyAnIpv4LiteralWithAPortNamesAnAddress) {
  const std::vector<std::pair<const char*, std::optional<MasterAddress>>> cases = {
      {"127.0.0.1:5090", MasterAddress{QStringLiteral("127.0.0.1"), 5090}},
      {"192.168.1.7:1", MasterAddress{QStringLiteral("192.168.1.7"), 1}},
      {"127.0.0.1:65535", MasterAddress{QStringLiteral("127.0.0.1"), 65535}},
      {"", std::nullopt},
      {"127.0.0.1", std::nullopt},
      {"127.0.0.1:", std::nullopt},
      {":5090", std::nullopt},
      {"localhost:5090", std::nullopt},
      {"kasa.local:5090", std::nullopt},
      {"127.0.0.1:0", std::nullopt},
      {"127.0.0.1:65536", std::nullopt},
      {"127.0.0.1:50a", std::nullopt},
      {"127.0.0.1:+509", std::nullopt},
      {"127.0.0.1:000005090", std::nullopt},
      {"::1:5090", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(parseSameMachineMasterAddress(QString::fromLatin1(text)), expected) << text;
  }
}

TEST(SameMachineMaster, ComesFirstWithTheIdItAnswersAndOnlyWhileItAnswersIt) {
  TestMaster master(QStringLiteral("master-here"));
  auto lan = std::make_shared<ListedLocator>();
  lan->masters = {DiscoveredMaster{QStringLiteral("master-lan"), QStringLiteral("192.168.1.20"), 5090},
                  DiscoveredMaster{QStringLiteral("master-here"), master.address().host, master.address().port}};
  SameMachineMasterLocator locator(master.address(), lan);

  const DiscoveredMaster here{QStringLiteral("master-here"), master.address().host, master.address().port};
  // Every master (a pairing's LAN pass): the same machine's first, the one
  // discovery also listed not twice.
  EXPECT_EQ(awaitTask(locator.discover()), (std::vector<DiscoveredMaster>{here, lan->masters[0]}));
  // One master's entries (resolution): another id leaves only the LAN's.
  EXPECT_EQ(awaitTask(locator.discover(QStringLiteral("master-here"))), std::vector<DiscoveredMaster>{here});
  EXPECT_EQ(awaitTask(locator.discover(QStringLiteral("master-lan"))), std::vector<DiscoveredMaster>{lan->masters[0]});
  EXPECT_EQ(master.identityCalls, 3);

  // Gone: discovery's masters only, none made up for the address.
  master.vanish();
  lan->masters.pop_back();
  EXPECT_EQ(awaitTask(locator.discover()), std::vector<DiscoveredMaster>{lan->masters[0]});
  EXPECT_EQ(lan->calls, 4);
}

TEST(SameMachineMaster, ResolutionFindsItForAPairingWithoutASavedAddress) {
  TestMaster master(QStringLiteral("master-here"));
  auto probe = std::make_shared<HttpMasterIdentityProbe>();
  MasterResolver resolver(probe, SameMachineMasterLocator::wrap(std::make_shared<ListedLocator>(),
                                                                QStringLiteral("127.0.0.1:%1").arg(master.address().port)));
  const std::optional<MasterResolution> found = awaitTask(resolver.resolve({}, QStringLiteral("master-here")));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->address, master.address());
  EXPECT_EQ(found->source, MasterResolutionSource::discovery);
  EXPECT_FALSE(awaitTask(resolver.resolve({}, QStringLiteral("another-master"))).has_value());
  // Without the option, or with one that names no address, discovery alone.
  auto lan = std::make_shared<ListedLocator>();
  EXPECT_EQ(SameMachineMasterLocator::wrap(lan, QString()), lan);
  EXPECT_EQ(SameMachineMasterLocator::wrap(lan, QStringLiteral("localhost:5090")), lan);
}

}  // namespace
}  // namespace oklavo
