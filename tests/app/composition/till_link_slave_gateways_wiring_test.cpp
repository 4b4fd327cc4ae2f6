// The program's own start-up on a linked till: the payment flow's master
// till, the card collection gateway, the sales relay and the bridged hubs'
// channel come from the registry over the one master link the runtime
// started; a payment handed to the registry's master till reaches the
// master under one request id and keeps its basket's open payment in the
// program's settings until the master answered; a registry reset stops the
// old sales relay and the new runtime starts the new one.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/bootstrap/app_bootstrap.h"
#include "core/cache/key_value_store.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/hub/slave_hub_channel.h"
#include "core/payment_flow/payment_flow_ports.h"
#include "core/service/cache_service.h"
#include "core/till_link/slave/slave_device_message_channel.h"
#include "core/till_link/slave/slave_identity_store.h"
#include "core/till_link/slave/slave_link_gateways.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "core/till_link/slave/slave_payment_gateway.h"
#include "core/utils/app_directories.h"
#include "tests/core/till_link/slave_link_test_peers.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::waitUntil;

class LinkedTillGatewaysStartUp : public ::testing::Test {
 protected:
  void SetUp() override { stopProgram(true); }
  void TearDown() override { stopProgram(true); }

  static void stopProgram(bool removeFiles) {
    awaitTask(Locator::instance().clear(), 20s);
    AppEnvironment::resetForTesting();
    if (!removeFiles) return;
    QFile::remove(FileKeyValueStore::defaultPath());
    QDir(AppDirectories::persistedStateFolder()).removeRecursively();
  }
  static void runProgram() {
    const StartupReport report = awaitTask(AppBootstrap::start(&AppBootstrap::productionConfigure, {.showUi = false}));
    ASSERT_TRUE(report.initialized);
  }
  template <typename T>
  static std::shared_ptr<T> get() {
    return Locator::instance().get<T>();
  }
  // The program's settings hold an open payment for the basket.
  static bool openPaymentStored(const QString& basketId) {
    const auto list = get<CacheService>()->getObjectList<QString>(
        SettingsOpenPaymentStore::kKey,
        [](const Json& item) { return QString::fromStdString(item.at("basket_id").get<std::string>()); });
    return list && std::find(list->begin(), list->end(), basketId) != list->end();
  }
};

TEST_F(LinkedTillGatewaysStartUp, ThePaymentCollectionAndSalesRoadsOfALinkedTillGoOverItsOneMasterLink) {
  // A till paired with a master on this machine, started again over its files.
  testing::TestMaster master;
  std::vector<LocalMessageEnvelope> payments;
  std::function<void()> answer;
  master.onRequest = [&](testing::TestMaster::Session& s, const LocalMessageEnvelope& e) {
    if (e.type != LocalMessageType::paymentRequest) return;
    payments.push_back(e);
    answer = [&master, &s, e] {
      master.send(s, LocalMessageType::paymentResult, Json{{"outcome", "completed"}, {"is_successful", true}},
                  e.requestId);
    };
  };
  runProgram();
  const SlaveIdentity identity = awaitTask(get<SlaveIdentityStore>()->load());
  const QString token = QStringLiteral("device-token-of-this-till-0000000000000000");
  master.pair(identity.deviceId, token);
  SlavePairingRecord record;
  record.masterId = master.masterId;
  record.host = master.address().host;
  record.port = master.address().port;
  awaitTask(get<SlavePairingStore>()->save(SlavePairing{identity.deviceId, record, token}));
  stopProgram(false);
  runProgram();
  auto link = get<SlaveMasterLink>();
  ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::connected; }, 15s))
      << slaveLinkStatusName(link->status()).toStdString();

  // Every road is the linked till's own, over that link.
  auto payment = get<MasterTillPayment>();
  ASSERT_TRUE(std::dynamic_pointer_cast<SlavePaymentGateway>(payment));
  EXPECT_TRUE(payment->isConnected());
  ASSERT_TRUE(std::dynamic_pointer_cast<SlaveLinkCollectionGateway>(get<SlaveCollectionGateway>()));
  EXPECT_TRUE(get<SlaveCollectionGateway>()->isConnected());
  auto relay = std::dynamic_pointer_cast<SlaveLinkSalesRelay>(get<SlaveSalesRelay>());
  ASSERT_TRUE(relay);
  EXPECT_TRUE(relay->listening()) << "the runtime did not start the sales relay";
  EXPECT_TRUE(std::dynamic_pointer_cast<SlaveDeviceMessageChannel>(get<hub::SlaveHubChannel>()));

  // A payment: its basket stays open in the settings until the master answered.
  MasterPaymentRequest request;
  request.basketId = QStringLiteral("b-7");
  request.paymentType = 2;
  request.totalAmount = 42.5;
  auto paid = testing::launch(payment->pay(request));
  ASSERT_TRUE(waitUntil([&] { return payments.size() == 1 && bool(answer); }));
  EXPECT_EQ(payments[0].payload.value("basket_id", ""), "b-7");
  EXPECT_TRUE(openPaymentStored(QStringLiteral("b-7")));
  answer();
  ASSERT_TRUE(waitUntil([&] { return paid->has_value(); }));
  EXPECT_EQ((*paid)->outcome, MasterPaymentResult::Outcome::completed);
  EXPECT_TRUE((*paid)->isSuccessful);
  EXPECT_FALSE(openPaymentStored(QStringLiteral("b-7")));

  // A reset stops the old relay; the new runtime starts the new one.
  awaitTask(Locator::reset(), 30s);
  EXPECT_FALSE(relay->listening());
  auto renewed = std::dynamic_pointer_cast<SlaveLinkSalesRelay>(get<SlaveSalesRelay>());
  ASSERT_TRUE(renewed);
  ASSERT_NE(renewed, relay);
  ASSERT_TRUE(waitUntil([&] { return renewed->listening(); }, 15s));
}

}  // namespace
}  // namespace oklavo
