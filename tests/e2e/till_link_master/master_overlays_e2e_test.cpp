// The master till's overlays in the running application (started as a
// master by the developer option, on a free loopback port): the cashier is
// on the sales screen when a paired till signs in; within seconds the
// waiting screen covers it and "Bağlantıyı kopar" shows; a click on it holds
// the till (DISCONNECT, its session closed with 1000) and the gate takes the
// master back to the sales screen.

#include <gtest/gtest.h>

#include <QTcpServer>

#include "core/till_link/master/local_network_master_runtime.h"
#include "core/till_link/master/master_settings_repository.h"
#include "core/till_link/master/paired_device_registry.h"
#include "tests/core/till_link/master/master_test_peers.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

quint16 freeLoopbackPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

class MasterOverlaysEndToEnd : public testing::RunningAppSuite {
 protected:
  void SetUp() override {
    port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    qputenv("OKLAVO_LINK_MASTER", "1");
    qputenv("OKLAVO_LINK_MASTER_PORT", QByteArray::number(port));
  }
  void TearDown() override {
    qunsetenv("OKLAVO_LINK_MASTER");
    qunsetenv("OKLAVO_LINK_MASTER_PORT");
    testing::stopApp();
  }
  quint16 port = 0;
};

TEST_F(MasterOverlaysEndToEnd, ATillSigningInSendsTheMasterToWaitingAndTheButtonBringsItBack) {
  const struct {
    QSize size;
    const char* shot;
    const char* till;  // a till of its own for each run: the master keeps its counters
  } layouts[] = {{{1024, 768}, "master_waiting_tablet", "kasa-2"}, {{400, 800}, "master_waiting_phone", "kasa-3"}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.shot);
    QString failure;
    ASSERT_TRUE(testing::startOnHome(*backend_, failure)) << failure.toStdString();
    testing::resizeWindow(layout.size.width(), layout.size.height());
    ASSERT_TRUE(waitUntil([] { return LocalNetworkMasterRuntime::isRunning(); }, 10s));
    ASSERT_EQ(LocalNetworkMasterRuntime::listeningPort(), port);
    // Home is a page of a signed-in cashier: nothing connected, no button.
    EXPECT_EQ(findVisible("instantDisconnectButton"), nullptr);

    auto& registry = Locator::instance();
    const QString tillId = QString::fromLatin1(layout.till);
    awaitTask(registry.get<PairedDeviceRegistry>()->registerDevice(tillId, QStringLiteral("Kasa"), QStringLiteral("tok")), 5s);
    const QString masterId = awaitTask(registry.get<MasterSettingsRepository>()->load(), 5s).masterId;
    testing::TestSlave till(layout.till, MessageSigner::deriveKey(layout.till, masterId.toStdString(), "tok"));
    till.connect({QStringLiteral("127.0.0.1"), int(port)});
    till.auth();
    const auto ok = till.next();
    ASSERT_TRUE(ok && ok->type == LocalMessageType::authOk);

    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("PosWaitingRoute"); }, 10s)) << topRoute().toStdString();
    QObject* button = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (button = findVisible("instantDisconnectButton")) != nullptr; }, 5s));
    testing::settle();
    testing::saveShot(testing::appWindow(), QString::fromLatin1(layout.shot));

    ASSERT_TRUE(testing::clickItem(button));
    const auto notice = till.next();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->type, LocalMessageType::disconnect);
    EXPECT_EQ(till.closedWith(), 1000);
    ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("HomeRoute"); }, 10s)) << topRoute().toStdString();
    ASSERT_TRUE(waitUntil([] { return findVisible("instantDisconnectButton") == nullptr; }, 5s));
    testing::stopApp();
  }
}

}  // namespace
}  // namespace oklavo
