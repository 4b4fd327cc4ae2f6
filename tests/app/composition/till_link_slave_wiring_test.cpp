// The program's own start-up with the linked-till side wired in: the slave
// runtime starts at the end of start-up; without a saved pairing the link
// stays unpaired and the till in its own mode; with one (saved through the
// program's pairing store, then the program started again over the same
// files) the link signs in to that master on its own, and a registry reset
// stops the old link and starts the new one. The link panel over the
// program's registry shows the QR, pairs over the relay with the master that
// reads it off the screen, and shows that master once the link reached it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkInformation>

#include "app/bootstrap/app_bootstrap.h"
#include "core/cache/key_value_store.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/till_link/slave/slave_session_bootstrapper.h"
#include "core/till_link/link_payload_records.h"
#include "core/http/http_client.h"
#include "core/cache/token_cache.h"
#include "core/hub/slave_hub_channel.h"
#include "core/payment_flow/payment_flow_ports.h"
#include "core/service/cache_service.h"
#include "core/till_link/slave/slave_device_message_channel.h"
#include "core/till_link/slave/slave_link_gateways.h"
#include "core/till_link/slave/slave_payment_gateway.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/till_link/slave/local_network_slave_runtime.h"
#include "core/till_link/slave/slave_identity_store.h"
#include "core/till_link/slave/slave_link_control.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave/slave_pairing_flow.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "core/till_link/slave_relay_paths.h"
#include "core/barcode/barcode_image_decoder.h"
#include "core/utils/app_directories.h"
#include "feature/link_slave/view/slave_panel_view_model.h"
#include "tests/core/till_link/slave/relay_road_master.h"
#include "tests/core/till_link/slave_link_test_peers.h"
#include "tests/feature/link_slave/slave_tile_texts.h"
#include "tests/support/async.h"
#include "tests/support/qml_window.h"
#include "tests/support/screenshot.h"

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
  static void storeSettings(const std::vector<std::pair<QString, QString>>& values) {
    FileKeyValueStore store(FileKeyValueStore::defaultPath());
    for (const auto& [k, v] : values) ASSERT_TRUE(store.setString(k, v));
  }
  template <typename T>
  static std::shared_ptr<T> get() {
    return Locator::instance().get<T>();
  }
  // This till paired with `master`, saved the way the pairing flow saves it.
  static SlaveIdentity savePairingWith(testing::TestMaster& master) {
    const SlaveIdentity identity = awaitTask(get<SlaveIdentityStore>()->load());
    const QString token = QStringLiteral("device-token-of-this-till-0000000000000000");
    master.pair(identity.deviceId, token);
    SlavePairingRecord record;
    record.masterId = master.masterId;
    record.host = master.address().host;
    record.port = master.address().port;
    awaitTask(get<SlavePairingStore>()->save(SlavePairing{identity.deviceId, record, token}));
    return identity;
  }
  // Paired with `master`, the program started again over its files; `link`
  // is the new registry's link once it reached that master.
  static void restartPairedWith(testing::TestMaster& master, std::shared_ptr<SlaveMasterLink>& link) {
    savePairingWith(master);
    cleanUp(false);
    startProgram();
    link = get<SlaveMasterLink>();
    ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::connected; }, 15s))
        << slaveLinkStatusName(link->status()).toStdString();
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
  // The link follows the network through the till's own connectivity
  // source: Qt's network information would have loaded its back-ends (and
  // GLib) into every till.
  EXPECT_EQ(QNetworkInformation::instance(), nullptr);

  // A master on this machine pairs this till; the pairing is saved the way
  // the pairing flow saves it.
  testing::TestMaster master;
  const SlaveIdentity identity = savePairingWith(master);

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

const QByteArray kProgramPanel = R"(
import QtQuick
import Oklavo.Feature.LinkSlave
Rectangle {
    color: "#0B5D45"
    SlavePanel {
        objectName: "programPanel"
        y: 40
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(360, parent.width - 32)
    }
}
)";

TEST_F(SlaveStartUpTest, ThePanelOverTheProgramsRegistryPairsOverTheRelayAndShowsTheMasterItReached) {
  // The back-end (and its relay) is the simulated one on this machine, as the
  // developer's environment selector would set it.
  testing::RelayRoadMaster road;
  storeSettings({{QStringLiteral("oklavo_env_option"), QStringLiteral("custom")},
                 {QStringLiteral("oklavo_custom_base_url"), road.relayWorld.server.baseUrl()}});
  startProgram();
  ASSERT_EQ(AppEnvironment::current().baseUrl(), road.relayWorld.server.baseUrl());

  testing::QmlSnippetWindow view(kProgramPanel, QSize(400, 800), QStringLiteral("program_panel_test.qml"),
                                 testing::QmlSnippetWindow::withFeatureTypes);
  ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
  auto* model = view.root()->findChild<SlavePanelViewModel*>(QStringLiteral("slavePanelViewModel"));
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(waitUntil([&] { return model->section() == QStringLiteral("qr"); }, 10s));
  // The pairing waits in its standby room on the back-end.
  ASSERT_TRUE(waitUntil([&] { return road.relayWorld.relay->standbyConnections() == 1; }, 15s));
  ASSERT_TRUE(waitUntil([&] { return view.frame(); }));
  const QImage shot = view.window().grabWindow().convertToFormat(QImage::Format_RGB32);
  const std::vector<ScannedBarcode> read = decodeBarcodes(shot, {ScanBarcodeFormat::qrCode}).barcodes;
  ASSERT_EQ(read.size(), 1u) << "no QR on the panel";
  const auto qr = PairingQrPayload::tryParse(read.front().rawValue.toStdString());
  ASSERT_TRUE(qr.has_value());
  EXPECT_TRUE(view.window().grabWindow().save(testing::screenshotDir() + QStringLiteral("/program_panel_qr_400x800.png")));

  // The master reads it; the till pairs over the relay (no LAN master here)
  // and its link signs in over the relay.
  road.pairing->approve(*qr);
  const QString masterId = awaitTask(road.master.settings->load()).masterId;
  auto link = get<SlaveMasterLink>();
  ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::connected; }, 45s))
      << "status " << slaveLinkStatusName(link->status()).toStdString();
  EXPECT_EQ(link->transport(), SlaveLinkTransport::relay);
  EXPECT_EQ(link->activeMasterId(), masterId);
  EXPECT_EQ(road.server->connectedDeviceIds(), QStringList{QString::fromStdString(qr->deviceId)});

  const QByteArray tileName = (QStringLiteral("slaveTile_") + masterId).toUtf8();
  ASSERT_TRUE(waitUntil([&] { return view.find(tileName.constData()) != nullptr; }, 10s));
  ASSERT_TRUE(waitUntil([&] { return model->section() == QStringLiteral("none"); }, 10s))
      << "section " << model->section().toStdString();
  QStringList shown;
  ASSERT_TRUE(waitUntil([&] {
    shown = testing::subtitlePartsOf(view.find(tileName.constData()));
    return shown.contains(QStringLiteral("Bağlı"));
  }, 10s)) << shown.join(u',').toStdString();
  view.frame();
  EXPECT_TRUE(view.window().grabWindow().save(testing::screenshotDir() + QStringLiteral("/program_panel_connected_400x800.png")));
  view.window().resize(1280, 800);
  view.root()->setSize(QSizeF(1280, 800));
  view.frame();
  EXPECT_TRUE(view.window().grabWindow().save(testing::screenshotDir() + QStringLiteral("/program_panel_connected_1280x800.png")));

  // "Kopar" on the tile, clicked: the real link goes down at the cashier's word.
  QQuickItem* button = testing::firstNamedItem(view.find(tileName.constData()), "slaveTileButton");
  ASSERT_NE(button, nullptr);
  view.click(button);
  ASSERT_TRUE(waitUntil([&] { return link->status() == SlaveLinkStatus::disconnectedByUser; }, 10s))
      << "status " << slaveLinkStatusName(link->status()).toStdString();
  EXPECT_TRUE(waitUntil([&] { return road.server->connectedDeviceIds().isEmpty(); }, 10s));
  EXPECT_TRUE(view.warnings().isEmpty()) << view.warnings().join(u'\n').toStdString();
}

// The program's settings hold an open payment for the basket.
bool openPaymentStored(const QString& basketId) {
  const auto list = Locator::instance().get<CacheService>()->getObjectList<QString>(
      SettingsOpenPaymentStore::kKey,
      [](const Json& item) { return QString::fromStdString(item.at("basket_id").get<std::string>()); });
  return list && std::find(list->begin(), list->end(), basketId) != list->end();
}

// The payment, collection and sales roads and the bridged hubs' channel
// come from the registry over the one master link the runtime started; a
// payment keeps its basket's open payment in the program's settings until
// the master answered; a reset stops the old sales relay and the new
// runtime starts the new one.
TEST_F(SlaveStartUpTest, ThePaymentCollectionAndSalesRoadsOfALinkedTillGoOverItsOneMasterLink) {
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
  startProgram();
  std::shared_ptr<SlaveMasterLink> link;
  ASSERT_NO_FATAL_FAILURE(restartPairedWith(master, link));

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

// A linked till's REST call that the master answers with 401 cannot be
// renewed on the LAN: the program clears the user session the till took from
// its master (the till token stays) instead of leaving it signed in with a
// session nobody accepts.
TEST_F(SlaveStartUpTest, AnUnrenewable401OnALinkedTillClearsItsUserSessionAndKeepsTheTillToken) {
  testing::TestMaster master;
  int asked = 0;
  master.onRequest = [&](testing::TestMaster::Session& s, const LocalMessageEnvelope& e) {
    if (e.type != LocalMessageType::apiRequest) return;
    ++asked;
    const ApiResponsePayload refused{401, {}, QByteArray("{}"), std::nullopt};
    master.send(s, LocalMessageType::apiResponse, refused.toJson(), e.requestId);
  };
  startProgram();
  std::shared_ptr<SlaveMasterLink> link;
  ASSERT_NO_FATAL_FAILURE(restartPairedWith(master, link));
  ASSERT_EQ(awaitTask(get<SessionModeController>()->resolve()), SessionMode::SlaveLocalMode);

  auto tokens = get<TokenCache>();
  ASSERT_TRUE(awaitTask(tokens->setPosToken(QStringLiteral("till-token"))));
  ASSERT_TRUE(awaitTask(tokens->setUserToken(QString(SlaveSessionBootstrapper::kUserTokenMarker))));

  http::RequestOptions request;
  request.path = QStringLiteral("/App/Basket/GetActiveBasket");
  bool failed = false;
  try {
    awaitTask(get<http::HttpClient>()->fetch(request), 30s);
  } catch (const http::HttpFailure&) {
    failed = true;
  }
  EXPECT_TRUE(failed) << "a refused call reported as answered";
  EXPECT_GE(asked, 1);
  EXPECT_EQ(tokens->userToken(), std::nullopt) << "the refused session is still the till's";
  EXPECT_EQ(tokens->posToken(), std::optional<QString>(QStringLiteral("till-token")));
}

}  // namespace
}  // namespace oklavo
