// The master side's stores in the registry the till starts with: built from
// the till's own settings and secret store, and nothing written at start-up
// (this till never runs as a master, so its master database is never made
// unless something asks for it).

#include <gtest/gtest.h>

#include <QFile>

#include "core/till_link/link_secret_store.h"
#include "core/till_link/master/local_network_database.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master/master_settings_repository.h"
#include "core/till_link/master/paired_device_registry.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;

class TillLinkMasterWiringTest : public oklavo::testing::SimSessionTest {};

TEST_F(TillLinkMasterWiringTest, TheMasterStoresAreRegisteredAndTouchNothingUntilUsed) {
  auto& registry = Locator::instance();
  auto database = registry.get<LocalNetworkDatabase>();
  EXPECT_FALSE(QFile::exists(database->path()));
  ASSERT_TRUE(registry.isBuilt<MasterRequestDeduplicator>());
  auto devices = registry.get<PairedDeviceRegistry>();
  EXPECT_FALSE(awaitTask(devices->hasPairedDevices(), 5s));
  EXPECT_TRUE(QFile::exists(database->path()));
  // A pairing lands in the till's own secret store and settings.
  awaitTask(devices->registerDevice(QStringLiteral("slave-1"), QStringLiteral("Kasa 2"), QStringLiteral("tok")), 5s);
  const auto token = awaitTask(registry.get<LocalNetworkSecretStore>()->readToken(QStringLiteral("slave-1")), 5s);
  EXPECT_EQ(token, QStringLiteral("tok"));
  const MasterSettings settings = awaitTask(registry.get<MasterSettingsRepository>()->load(), 5s);
  EXPECT_FALSE(settings.masterId.isEmpty());
  EXPECT_TRUE(awaitTask(devices->credentialsFor(QStringLiteral("slave-1")), 5s).has_value());
}

}  // namespace
}  // namespace oklavo
