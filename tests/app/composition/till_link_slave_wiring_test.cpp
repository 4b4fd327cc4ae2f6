// The program's own start-up with the linked-till side wired in: the slave
// runtime starts at the end of start-up; without a saved pairing the link
// stays unpaired and the till in its own mode; with one (saved through the
// program's pairing store, then the program started again over the same
// files) the link signs in to that master on its own, and a registry reset
// stops the old link and starts the new one.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/bootstrap/app_bootstrap.h"
#include "core/cache/key_value_store.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/till_link/slave/local_network_slave_runtime.h"
#include "core/till_link/slave/slave_identity_store.h"
#include "core/till_link/slave/slave_link_control.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave/slave_pairing_flow.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "core/till_link/slave_relay_paths.h"
#include "core/utils/app_directories.h"
#include "tests/core/till_link/slave_link_test_peers.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

class SlaveStartUpTest : public ::testing::Test {
 protected:
  void SetUp() override { cleanUp(true); }
  void TearDown() override { cleanUp(true); }

  // The registry goes; the files stay unless asked (a restart of the program).
  static void cleanUp(bool files) {
    awaitTask(Locator::instance().clear(), 20s);
    AppEnvironment::resetForTesting();
    if (!files) return;
    QFile::remove(FileKeyValueStore::defaultPath());
    QDir(AppDirectories::persistedStateFolder()).removeRecursively();
  }
  static void startProgram() {
    const StartupReport report = awaitTask(AppBootstrap::start(&AppBootstrap::productionConfigure, {.showUi = false}));
    ASSERT_TRUE(report.initialized);
  }
  template <typename T>
  static std::shared_ptr<T> get() {
    return Locator::instance().get<T>();
  }
};

TEST_F(SlaveStartUpTest, ASavedPairingIsConnectedAtStartUpAndAfterAResetWithoutOneTheTillStaysInItsOwnMode) {
  // No pairing: the runtime runs, the link has nothing to reach.
  startProgram();
  auto runtime = get<LocalNetworkSlaveRuntime>();
  ASSERT_TRUE(waitUntil([&] { return runtime->started(); }, 10s)) << "the runtime was not started at start-up";
  auto link = get<SlaveMasterLink>();
  EXPECT_EQ(runtime->link(), link);
  EXPECT_EQ(std::dynamic_pointer_cast<SlaveMasterLink>(get<SlaveLinkControl>()), link)
      << "the panel and the pairing flow see another link than the runtime starts";
  EXPECT_TRUE(bool(get<SlavePairingMasterFinder>()->find));
  EXPECT_TRUE(relay::hasStandbyRelaySessionFactory());
  testing::drainEvents();
  EXPECT_EQ(link->status(), SlaveLinkStatus::unpaired);
  EXPECT_EQ(get<SessionModeController>()->current(), SessionMode::PosMode);

  // A master on this machine pairs this till; the pairing is saved the way
  // the pairing flow saves it.
  testing::TestMaster master;
  const SlaveIdentity identity = awaitTask(get<SlaveIdentityStore>()->load());
  const QString token = QStringLiteral("device-token-of-this-till-0000000000000000");
  master.pair(identity.deviceId, token);
  SlavePairingRecord record;
  record.masterId = master.masterId;
  record.host = master.address().host;
  record.port = master.address().port;
  awaitTask(get<SlavePairingStore>()->save(SlavePairing{identity.deviceId, record, token}));

  // The program starts again over the same files: the link signs in alone.
  cleanUp(false);
  EXPECT_TRUE(link->statuses().isClosed()) << "the old link outlived its registry";
  startProgram();
  link = get<SlaveMasterLink>();
  ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::connected; }, 15s))
      << "status " << slaveLinkStatusName(link->status()).toStdString();
  ASSERT_EQ(master.sessions.size(), 1u);
  EXPECT_TRUE(master.sessions[0]->authenticated);
  EXPECT_EQ(master.sessions[0]->deviceId, identity.deviceId.toStdString());
  EXPECT_EQ(link->activeMasterId(), master.masterId);

  // A reset (a sign-out) stops that link and connects the new one.
  awaitTask(Locator::reset(), 30s);
  EXPECT_TRUE(link->statuses().isClosed());
  ASSERT_TRUE(waitUntil([&] { return master.sessions[0]->ended; }, 10s));
  auto renewed = get<SlaveMasterLink>();
  ASSERT_NE(renewed, link);
  ASSERT_TRUE(waitUntil([&] { return renewed->status() == SlaveLinkStatus::connected; }, 15s))
      << "status " << slaveLinkStatusName(renewed->status()).toStdString();
  EXPECT_EQ(master.sessions.size(), 2u);
}

}  // namespace
}  // namespace oklavo
