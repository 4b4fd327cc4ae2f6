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
#include "core/till_link/master/local_network_master_runtime.h"
#include "core/till_link/master/master_pairing_service.h"
#include "feature/link_master/cubit/connected_devices_cubit.h"
#include "feature/link_master/service/master_device_controller.h"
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

// The linked-till list's state holder is made anew each time from the
// registry's own master parts; the bridge is one for the process.
TEST_F(TillLinkMasterWiringTest, TheLinkedTillListIsBuiltFromTheRegistrysMasterParts) {
  auto& registry = Locator::instance();
  const auto first = registry.get<ConnectedDevicesCubit>();
  const auto second = registry.get<ConnectedDevicesCubit>();
  ASSERT_NE(first, second);
  EXPECT_EQ(first->state(), ConnectedDevicesState{});
  EXPECT_TRUE(first->state().loading);
  EXPECT_EQ(first->pairing(), registry.get<MasterPairingService>());
  const MasterDeviceController::Parts& parts = first->controller()->parts();
  EXPECT_EQ(parts.registry, registry.get<PairedDeviceRegistry>());
  EXPECT_EQ(parts.runtime, registry.get<LocalNetworkMasterRuntime>());
  EXPECT_EQ(parts.settings, registry.get<MasterSettingsRepository>());
  EXPECT_NE(first->controller(), second->controller());
  first->close();
  EXPECT_TRUE(first->isClosed());
  EXPECT_FALSE(second->isClosed());
  second->close();
  ASSERT_TRUE(registry.isBuilt<MasterServiceBridge>());
  EXPECT_FALSE(registry.get<MasterServiceBridge>()->isAttached());
  EXPECT_EQ(registry.get<MasterServiceBridge>(), registry.get<MasterServiceBridge>());
}

}  // namespace
}  // namespace oklavo
