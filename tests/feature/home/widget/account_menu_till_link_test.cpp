// The account menu on tills that take part in a till link, in a real window
// and clicked as a cashier does: a linked till connected to its master ends
// with "Bağlantıyı Kopar" and cuts the link; a till that runs a master
// offers "Kasa Eşleştir", which opens the pairing scan screen, and holds its
// connected tills from the same last row.

#include <gtest/gtest.h>

#include <QPointer>

#include "core/barcode/barcode_input_dispatcher.h"
#include "core/till_link/master/local_network_master_runtime.h"
#include "core/utils/method_channel.h"
#include "feature/home/widget/account_menu_model.h"
#include "kit/navigation/app_navigator.h"
#include "kit/platform/camera_barcode_scanner.h"
#include "tests/core/till_link/linked_till_test_world.h"
#include "tests/core/till_link/master/master_test_peers.h"
#include "tests/support/qml_window.h"
#include "tests/support/real_input.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::QmlSnippetWindow;
using testing::waitUntil;

// The routed page under a menu in the top right corner, as on the home screen.
const QByteArray kMenuQml = R"(
import QtQuick
import Oklavo.Kit
import Oklavo.Feature.Home
Item {
    RouterView {
        anchors.fill: parent
        router: appRouter
    }
    AccountMenu {
        objectName: "menu"
        x: parent.width - 64
        y: 8
        width: 48
        height: 48
        anchor: Component { Rectangle { color: "#888888" } }
    }
}
)";

class AccountMenuTillLinkTest : public testing::SimSessionTest {
 protected:
  void SetUp() override {
    SimSessionTest::SetUp();
    // A till without a camera: the scan screen shows its code field.
    MethodChannelRegistry::instance().setHandler(QString::fromLatin1(BarcodeScannerService::kCameraChannel),
                                                 [](const MethodCall&) -> QCoro::Task<QVariant> { co_return false; });
  }
  void TearDown() override {
    view_.reset();
    MethodChannelRegistry::instance().removeHandler(QString::fromLatin1(BarcodeScannerService::kCameraChannel));
    BarcodeScannerService::instance().resetForTests();
    SimSessionTest::TearDown();
  }

  QmlSnippetWindow& openWindow() {
    view_ = std::make_unique<QmlSnippetWindow>(kMenuQml, QSize(400, 800), QStringLiteral("qrc:/account_menu_link.qml"),
                                               QmlSnippetWindow::withFeatureTypes,
                                               std::vector<std::pair<QString, QObject*>>{{"appRouter", router.get()}});
    EXPECT_TRUE(view_->error().isEmpty()) << view_->error().toStdString();
    EXPECT_TRUE(view_->exposed());
    return *view_;
  }

  QObject* popup() { return testing::findNamed(view_->root(), QStringLiteral("accountMenuPopup")); }

  // Clicks the anchor; the texts of the opened menu's rows, top to bottom.
  QStringList openMenu() {
    view_->click(view_->find("accountMenuAnchor"));
    QObject* menu = popup();
    EXPECT_TRUE(menu && waitUntil([&] { return menu->property("opened").toBool(); }, 5s));
    QStringList texts;
    const auto walk = [&texts](const auto& self, QQuickItem* item) -> void {
      if (!item || !item->isVisible()) return;
      if (item->property("truncated").isValid() && !item->property("text").toString().isEmpty()) {
        texts << item->property("text").toString();
      }
      for (QQuickItem* child : item->childItems()) self(self, child);
    };
    if (menu) walk(walk, menu->property("contentItem").value<QQuickItem*>());
    return texts;
  }

  // A real click on the row of that value in the opened menu.
  void clickRow(AccountMenuAction action) {
    // The row may take the page, and its menu with it, away.
    const QPointer<QObject> menu = popup();
    ASSERT_TRUE(menu);
    const QByteArray name = "accountMenuItem" + QByteArray::number(int(action));
    QQuickItem* row = testing::firstNamedItem(menu->property("contentItem").value<QQuickItem*>(), name.constData());
    ASSERT_TRUE(row) << name.constData();
    view_->click(row);
    EXPECT_TRUE(waitUntil([&] { return !menu || !menu->property("visible").toBool(); }, 5s));
  }

  std::unique_ptr<QmlSnippetWindow> view_;
};

TEST_F(AccountMenuTillLinkTest, ALinkedTillShowsItsMasterAndCutsTheLinkFromTheLastRow) {
  testing::LinkedTillWorld world;
  world.startSlave();
  ASSERT_TRUE(world.slaveConnected());
  ASSERT_TRUE(waitUntil([&] { return world.server->connectedDeviceIds().contains(world.deviceId); }, 10s));
  // The registry's master link is this connected one.
  auto& l = Locator::instance();
  l.unregister<SlaveMasterLink>();
  l.registerSingleton<SlaveMasterLink>([link = world.link] { return link; });
  const auto unregisterLink = qScopeGuard([] { Locator::instance().unregister<SlaveMasterLink>(); });

  openWindow();
  const QStringList rows = openMenu();
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_EQ(rows.last(), QStringLiteral("Bağlantıyı Kopar"));
  EXPECT_FALSE(rows.contains(QStringLiteral("Kasa Eşleştir")));
  // A linked till never asks for its own sales point identity.
  EXPECT_EQ(l.get<SalesPointIdentityInfoCubit>()->state().kind, SalesPointIdentityInfoState::Kind::initial);

  clickRow(AccountMenuAction::end);
  ASSERT_TRUE(waitUntil([&] { return world.link->status() == SlaveLinkStatus::disconnectedByUser; }, 10s))
      << slaveLinkStatusName(world.link->status()).toStdString();
  EXPECT_TRUE(waitUntil([&] { return world.server->connectedDeviceIds().isEmpty(); }, 10s));
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute"}));
  EXPECT_TRUE(view_->warnings().isEmpty()) << view_->warnings().join('\n').toStdString();

  // Built again, the till disconnected by its user is an ordinary one.
  openWindow();
  const QStringList rebuilt = openMenu();
  ASSERT_FALSE(rebuilt.isEmpty());
  EXPECT_EQ(rebuilt.last(), QStringLiteral("Çıkış Yap"));
  EXPECT_TRUE(view_->warnings().isEmpty()) << view_->warnings().join('\n').toStdString();
}

// Escape closes the opened menu, as a tap outside it does; the anchor opens
// it again.
TEST_F(AccountMenuTillLinkTest, EscapeClosesTheOpenedMenu) {
  openWindow();
  for (int round = 0; round < 2; ++round) {
    ASSERT_FALSE(openMenu().isEmpty());
    const QPointer<QObject> menu = popup();
    ASSERT_TRUE(menu);
    testing::pressKey(&view_->window(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !menu || !menu->property("visible").toBool(); }, 5s)) << round;
  }
  EXPECT_TRUE(view_->warnings().isEmpty()) << view_->warnings().join('\n').toStdString();
}

TEST_F(AccountMenuTillLinkTest, AMasterTillOpensThePairingScanAndHoldsItsConnectedTills) {
  signIn();
  openWindow();
  // The program's own registry: its master runtime does not run, so the
  // menu is an ordinary till's.
  QStringList rows = openMenu();
  EXPECT_FALSE(rows.contains(QStringLiteral("Kasa Eşleştir")));
  ASSERT_FALSE(rows.isEmpty());
  EXPECT_EQ(rows.last(), QStringLiteral("Çıkış Yap"));
  QMetaObject::invokeMethod(popup(), "close");

  // A master runtime that runs on loopback, in the registry.
  testing::MasterTestWorld world;
  auto runtime = std::make_shared<LocalNetworkMasterRuntime>(world.masterRuntimeOptions());
  auto& l = Locator::instance();
  l.unregister<LocalNetworkMasterRuntime>();
  l.registerSingleton<LocalNetworkMasterRuntime>([runtime] { return runtime; });
  const auto stopRuntime = qScopeGuard([runtime] {
    awaitTask(runtime->shutdownServerOnly());
    Locator::instance().unregister<LocalNetworkMasterRuntime>();
  });
  awaitTask(runtime->startIfConfigured(true), 10s);
  ASSERT_TRUE(LocalNetworkMasterRuntime::isRunning());

  // No till connected yet: the pairing row after the scale rows, and a logout.
  rows = openMenu();
  const qsizetype pairRow = rows.indexOf(QStringLiteral("Kasa Eşleştir"));
  ASSERT_GE(pairRow, 1) << rows.join('|').toStdString();
  EXPECT_EQ(rows.at(pairRow - 1), QStringLiteral("Terazi PLU Listesi"));
  EXPECT_EQ(rows.last(), QStringLiteral("Çıkış Yap"));
  clickRow(AccountMenuAction::pairTill);
  // The scan page starts the camera stack, which the first time in a
  // process on a loaded machine can take seconds.
  ASSERT_TRUE(waitUntil([&] { return router->topRouteName() == QStringLiteral("PairingScanRoute"); }, 30s))
      << "top route: " << router->topRouteName().toStdString() << ", routes: " << router->count()
      << ", a user signed in: " << tokens()->userToken().has_value() << ", rows: " << rows.join('|').toStdString()
      << ", the registry's router is the test's: " << (AppNavigator::router() == router);
  EXPECT_TRUE(waitUntil(
      [&] {
        QQuickItem* field = view_->find("pairingScanCodeField");
        return field && testing::isDrawn(field);
      },
      30s))
      << "the scan screen shows";
  router->pop();

  // A paired till signs in: the last row holds it.
  const QString tillId = QStringLiteral("kasa-7");
  awaitTask(world.registry->registerDevice(tillId, QStringLiteral("Kasa 7"), QStringLiteral("tok-kasa-7")));
  const QString masterId = awaitTask(world.settings->load()).masterId;
  testing::TestSlave till(tillId.toStdString(),
                          MessageSigner::deriveKey(tillId.toStdString(), masterId.toStdString(), "tok-kasa-7"));
  till.connect({QStringLiteral("127.0.0.1"), int(LocalNetworkMasterRuntime::listeningPort())});
  till.auth();
  const auto ok = till.next();
  ASSERT_TRUE(ok && ok->type == LocalMessageType::authOk);
  const std::shared_ptr<LocalMasterServer> server = LocalNetworkMasterRuntime::activeServer();
  ASSERT_TRUE(waitUntil([&] { return server->connectedDeviceIds().contains(tillId); }, 5s));

  rows = openMenu();
  EXPECT_EQ(rows.last(), QStringLiteral("Bağlantıyı Kopar"));
  EXPECT_TRUE(rows.contains(QStringLiteral("Kasa Eşleştir")));
  clickRow(AccountMenuAction::end);
  const auto notice = till.next();
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->type, LocalMessageType::disconnect);
  EXPECT_TRUE(waitUntil([&] { return server->connectedDeviceIds().isEmpty(); }, 5s));
  // The cashier stays signed in on the same screen.
  EXPECT_EQ(router->stackNames(), (QStringList{"HomeRoute"}));
  EXPECT_TRUE(tokens()->userToken().has_value());
  EXPECT_TRUE(view_->warnings().isEmpty()) << view_->warnings().join('\n').toStdString();
}

}  // namespace
}  // namespace oklavo
