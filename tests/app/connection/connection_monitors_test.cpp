// The connection monitors over the real registry's hubs against the
// simulated back-end, the presenter's minimum display, the connection-lost
// dialog's clock and reconnect button, the network-status holder, and the
// monitors following a new network-status holder after a registry reset.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTimer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/composition/injection.h"
#include "kit/widgets/qml_registration.h"
#include "kit/widgets/connection_dialog_presenter.h"
#include "kit/widgets/connection_lost_dialog.h"
#include "kit/widgets/connection_lost_monitor.h"
#include "kit/widgets/foreign_sale_dialog.h"
#include "kit/widgets/network_status_monitor.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/diagnostics/network_status_cubit.h"
#include "core/hub/hub_connectivity_coordinator.h"
#include "core/hub/persistent_hub_service.h"
#include "core/service/hub_connection_starter.h"
#include "l10n/connection_texts_tr.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "testing/connectivity/scripted_connectivity.h"
#include "tests/support/manual_clock.h"
#include "tests/support/qml_window.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using oklavo::testing::awaitTask;
using oklavo::testing::ManualClock;
using oklavo::testing::waitUntil;
using sim::SimHub;

// A network the test switches: the connection kinds of its platform and
// what the probe answers.
struct FakeNetwork {
  std::shared_ptr<oklavo::testing::ScriptedConnectivity> platform =
      std::make_shared<oklavo::testing::ScriptedConnectivity>();
  bool reachable = true;

  std::shared_ptr<NetworkStatusCubit> make(TimerSource* timers) {
    return std::make_shared<NetworkStatusCubit>(
        platform, [this]() -> QCoro::Task<bool> { co_return reachable; }, timers);
  }
  // Wi-Fi and the back-end reachable, or no connection at all; with an event.
  void set(bool on) {
    reachable = on;
    on ? platform->set({ConnectionKind::wifi}) : platform->lose();
  }
  // The same without an event: only a recheck finds it.
  void setQuietly(bool on) {
    reachable = on;
    platform->setQuietly(on ? ConnectionKinds{ConnectionKind::wifi} : ConnectionKinds{ConnectionKind::none});
  }
};

// ---------------------------------------------------------------- presenter

QCoro::Task<void> hideThenMark(ConnectionDialogPresenter& presenter, bool& done) {
  co_await presenter.hide();
  done = true;
}

TEST(ConnectionDialogPresenter, AHideWaitsForTheMinimumDisplayAndALaterShowCancelsIt) {
  ManualClock clock;
  ConnectionDialogPresenter presenter(1000, &clock);
  EXPECT_TRUE(presenter.show());
  EXPECT_FALSE(presenter.show()) << "a second show pushes no second dialog";
  clock.advance(200);
  bool resolved = false;
  auto waiter = hideThenMark(presenter, resolved);
  EXPECT_TRUE(presenter.isShowing());
  clock.advance(799);
  EXPECT_TRUE(presenter.isShowing());
  EXPECT_FALSE(resolved);
  clock.advance(1);
  EXPECT_FALSE(presenter.isShowing());
  EXPECT_TRUE(waitUntil([&] { return resolved; }, 1s));

  // A show while a hide is pending keeps the dialog and resolves the waiter;
  // a later hide works normally.
  presenter.show();
  bool second = false;
  auto waiter2 = hideThenMark(presenter, second);
  presenter.show();
  EXPECT_TRUE(waitUntil([&] { return second; }, 1s));
  EXPECT_TRUE(presenter.isShowing());
  clock.advance(1000);
  EXPECT_TRUE(presenter.isShowing()) << "the cancelled hide does not come back";
  bool third = false;
  auto waiter3 = hideThenMark(presenter, third);
  EXPECT_FALSE(presenter.isShowing());
  EXPECT_TRUE(waitUntil([&] { return third; }, 1s));
  // Nothing shown: the hide is done at once.
  bool fourth = false;
  auto waiter4 = hideThenMark(presenter, fourth);
  EXPECT_TRUE(waitUntil([&] { return fourth; }, 1s));
}

// ------------------------------------------------------------------- dialog

TEST(ConnectionLostDialog, TheElapsedTimeReadsMinutesAndSecondsWithoutACap) {
  const std::vector<std::pair<qint64, QString>> cases{
      {0, "00:00"}, {8, "00:08"}, {59, "00:59"}, {75, "01:15"}, {3605, "60:05"}, {4503, "75:03"}};
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(ConnectionLostDialogModel::formattedTime(seconds), text) << seconds;
  }
  ManualClock clock;
  ConnectionLostDialogModel model(8000, [] { return false; }, {}, &clock, &clock);
  EXPECT_EQ(model.elapsedText(), "00:08");
  clock.advance(3000);
  EXPECT_EQ(model.elapsedText(), "00:11");
}

TEST(ConnectionLostDialog, TheReconnectButtonLoadsAtLeastOneSecondAndWhileConnecting) {
  ManualClock clock;
  bool connecting = false;
  int reconnects = 0;
  ConnectionLostDialogModel model(0, [&] { return connecting; }, [&] { ++reconnects; }, &clock, &clock);
  EXPECT_FALSE(model.loading());

  // The flag never turns true: the loading look lasts 1 s.
  model.reconnectPressed();
  EXPECT_EQ(reconnects, 1);
  EXPECT_TRUE(model.loading());
  model.reconnectPressed();
  EXPECT_EQ(reconnects, 1) << "ignored while loading";
  clock.advance(999);
  EXPECT_TRUE(model.loading());
  clock.advance(1);
  EXPECT_FALSE(model.loading());

  // The flag turns true during the first second and stays: loading goes on
  // until it is false again.
  model.reconnectPressed();
  connecting = true;
  model.connectingChanged(true);
  clock.advance(3000);
  EXPECT_TRUE(model.loading());
  connecting = false;
  model.connectingChanged(false);
  EXPECT_FALSE(model.loading());

  // Already connecting when the dialog opens: it starts loading.
  ConnectionLostDialogModel busy(0, [] { return true; }, {}, &clock, &clock);
  EXPECT_TRUE(busy.loading());
}

TEST(ConnectionTexts, TheDialogsSayWhatTheCashierReads) {
  EXPECT_EQ(connection_texts::lostTitle(), "Bağlantı Kesildi");
  EXPECT_EQ(connection_texts::lostMessage(),
            "Sunucu ile bağlantı kurulamıyor.\nLütfen bağlantınızı kontrol edip tekrar deneyin.");
  EXPECT_EQ(connection_texts::reconnect(), "Bağlantıyı Yeniden Kur");
  EXPECT_EQ(connection_texts::connecting(), "Bağlanıyor…");
  EXPECT_EQ(connection_texts::noInternetTitle(), "İnternet bağlantısı yok");
  EXPECT_EQ(connection_texts::noInternetMessage(),
            "Bağlantınız koptu. Bağlantı geri geldiğinde bu ekran otomatik kapanacak.");
  EXPECT_EQ(connection_texts::openWifiSettings(), "Wi-Fi ayarlarını aç");
}

TEST(ForeignSaleDialog, TheMessageGivesTheKnownAmountsAfterTheFixedLines) {
  const QString fixed = connection_texts::foreignSaleMessage();
  PaymentDeviceForeignSale sale;
  EXPECT_EQ(ForeignSaleDialogModel::composeMessage(sale), fixed);
  sale.amount = 12.5;
  EXPECT_EQ(ForeignSaleDialogModel::composeMessage(sale), fixed + QStringLiteral("\n\nİptal edilecek satış: 12,50 TL"));
  sale.originalAmount = 1234.5;
  EXPECT_EQ(ForeignSaleDialogModel::composeMessage(sale),
            fixed + QStringLiteral("\n\nGönderilen satış: 1234,50 TL\nİptal edilecek satış: 12,50 TL"));
}

QCoro::Task<void> waitForRelease(bool& released, int& calls) {
  ++calls;
  while (!released) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
}

TEST(ForeignSaleDialog, TheCancelButtonIsDisabledWhileACancelRuns) {
  bool released = false;
  int calls = 0;
  ForeignSaleDialogModel model(PaymentDeviceForeignSale{}, [&] { return waitForRelease(released, calls); });
  model.cancelPressed();
  EXPECT_TRUE(model.loading());
  model.cancelPressed();
  EXPECT_EQ(calls, 1) << "a second press starts no second cancel";
  released = true;
  EXPECT_TRUE(waitUntil([&] { return !model.loading(); }, 2s));
}

// ----------------------------------------------------- network-status holder

TEST(NetworkStatusCubit, OfflineOnlyAfterOneSecondOfUnreachableVerdicts) {
  ManualClock clock;
  FakeNetwork net;
  auto cubit = net.make(&clock);
  std::vector<NetworkEvent> events;
  QObject::connect(cubit.get(), &NetworkStatusCubit::networkEvent, [&](NetworkEvent e) { events.push_back(e); });
  EXPECT_EQ(cubit->state(), NetworkStatus::online);

  // Unreachable, then reachable within the second: never offline, no event.
  net.set(false);
  clock.advance(900);
  net.set(true);
  clock.advance(2000);
  EXPECT_FALSE(cubit->isOffline());
  EXPECT_EQ(events, std::vector<NetworkEvent>{NetworkEvent::networkChanged});
  events.clear();

  // Offline after 1 s; back online with the restored event.
  net.set(false);
  clock.advance(1000);
  EXPECT_TRUE(cubit->isOffline());
  net.setQuietly(true);
  clock.advance(3000);  // the 3 s recheck while offline
  EXPECT_FALSE(cubit->isOffline());
  EXPECT_EQ(events, std::vector<NetworkEvent>{NetworkEvent::connectivityRestored});
  // The 15 s recheck while online emits nothing.
  events.clear();
  clock.advance(15000);
  EXPECT_TRUE(events.empty());
  cubit->close();
  net.set(false);
  clock.advance(5000);
  EXPECT_FALSE(cubit->isOffline()) << "a closed holder changes nothing";
  EXPECT_EQ(net.platform->listenerCount(), 0) << "a closed holder listens no more";
}

// What a change of the connection kinds, a repeat, a failing platform and a
// connection with an unreachable back-end make of the state and the events.
TEST(NetworkStatusCubit, TheConnectionKindsDecideWhatIsAChangeAndWhatIsOffline) {
  ManualClock clock;
  FakeNetwork net;
  auto cubit = net.make(&clock);
  std::vector<NetworkEvent> events;
  QObject::connect(cubit.get(), &NetworkStatusCubit::networkEvent, [&](NetworkEvent e) { events.push_back(e); });
  using K = ConnectionKind;
  struct Step {
    const char* name;
    std::function<void()> act;
    qint64 then;
    NetworkStatus state;
    std::vector<NetworkEvent> events;
  };
  const std::vector<Step> steps = {
      {"Wi-Fi to Ethernet, reachable: a change", [&] { net.platform->set({K::ethernet}); }, 0, NetworkStatus::online,
       {NetworkEvent::networkChanged}},
      {"the same kinds again: no change", [&] { net.platform->set({K::ethernet}); }, 0, NetworkStatus::online, {}},
      {"the stream fails: checked again, no event", [&] { net.platform->failStream(); }, 0, NetworkStatus::online, {}},
      {"connected but the back-end's name unknown: offline after 1 s",
       [&] {
         net.reachable = false;
         net.platform->set({K::wifi, K::vpn});
       },
       1000, NetworkStatus::offline, {}},
      {"the check itself fails: still offline", [&] { net.platform->setFailingChecks(true); }, 3000,
       NetworkStatus::offline, {}},
      {"reachable again: restored", [&] {
         net.platform->setFailingChecks(false);
         net.reachable = true;
       },
       3000, NetworkStatus::online, {NetworkEvent::connectivityRestored}},
      {"no connection at all, whatever the probe says: offline",
       [&] { net.platform->set({K::none, K::none}); }, 1000, NetworkStatus::offline, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    events.clear();
    step.act();
    clock.advance(step.then);
    EXPECT_EQ(cubit->state(), step.state);
    EXPECT_EQ(events, step.events);
  }
}

// A back-end named by its address has no name to look up: it is never
// counted unreachable for want of a name server (the look-up of an address
// is a reverse look-up, which waits on one).
TEST(NetworkStatusCubit, ABackEndNamedByItsAddressNeedsNoLookUp) {
  const auto before = AppEnvironment::isSet() ? AppEnvironment::currentShared() : nullptr;
  for (const char* base : {"http://192.0.2.1:8080", "http://[2001:db8::1]:8080", "http://127.0.0.1:9"}) {
    AppEnvironment::set(std::make_shared<OverriddenBaseUrlConfiguration>(QString::fromLatin1(base), ProdEnv()));
    ManualClock timers;
    // With the manual timers a look-up could only end by its answer.
    auto probe = NetworkStatusCubit::dnsProbe(&timers);
    EXPECT_TRUE(awaitTask(probe(), std::chrono::seconds(2))) << base;
  }
  if (before) {
    AppEnvironment::set(before);
  } else {
    AppEnvironment::resetForTesting();
  }
}

// ---------------------------------------------------------------- monitors

// The real registry with its hubs against the simulated back-end, and a
// network-status holder on the test's network and clock, also after a reset.
class ConnectionMonitorTest : public oklavo::testing::SimSessionTest {
 protected:
  static inline ManualClock* clockPtr = nullptr;
  static inline FakeNetwork* netPtr = nullptr;

  static void configure(Locator& l) {
    configureDependencies(l);
    useFakeNetwork(l);
  }
  static void useFakeNetwork(Locator& l) {
    l.unregister<NetworkStatusCubit>();
    l.registerLazySingleton<NetworkStatusCubit>([] { return netPtr->make(clockPtr); },
                                                [](NetworkStatusCubit& cubit) -> QCoro::Task<void> {
                                                  cubit.close();
                                                  co_return;
                                                });
    l.setConfiguration(&ConnectionMonitorTest::configure);
  }

  void SetUp() override {
    SimSessionTest::SetUp();
    clockPtr = &clock;
    netPtr = &net;
    useFakeNetwork(Locator::instance());
    sim::registerLoginEndpoints(server);
    hubs = &sim::registerHubEndpoints(server, sim::registerBasketEndpoints(server));
    const auto session = sim::SimSessions::of(server).issueUserSession(server.data().users.front().id);
    ASSERT_NO_FATAL_FAILURE(storeSessionTokens(session));
  }

  void TearDown() override {
    monitor.reset();
    SimSessionTest::TearDown();
    clockPtr = nullptr;
    netPtr = nullptr;
  }

  bool hubsUp() const {
    auto& r = Locator::instance();
    return r.get<hub::SalesPersistentHubService>()->isConnected() &&
           r.get<hub::BasketPersistentHubService>()->isConnected() &&
           r.get<hub::CollectionPersistentHubService>()->isConnected();
  }
  void startHubs() {
    awaitTask(startAllPersistentHubs(Locator::instance().get<HubConnectionStarter>(), HubStartOrigin::login), 10s);
    ASSERT_TRUE(waitUntil([&] { return hubsUp(); }, 10s));
    settle();
  }
  void startMonitor() {
    monitor = std::make_unique<ConnectionLostMonitor>(presenter, &clock, &clock);
    monitor->start();
  }
  // Takes the hubs down and keeps them down until `restore`.
  void dropHubs() {
    hubs->refuseNegotiations(100000);
    hubs->dropAll();
    ASSERT_TRUE(waitUntil([&] { return !Locator::instance().get<hub::SalesPersistentHubService>()->isConnected(); }, 10s));
    settle();
  }
  void restore() {
    hubs->refuseNegotiations(0);
    Locator::instance().get<hub::HubConnectivityCoordinator>()->userRequestedReconnect();
    ASSERT_TRUE(waitUntil([&] { return hubsUp(); }, 15s));
    settle();
  }
  // Lets queued hub events reach the monitor.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  ManualClock clock;
  FakeNetwork net;
  ConnectionDialogPresenter presenter{1000, &clock};
  std::unique_ptr<ConnectionLostMonitor> monitor;
  sim::SimHubs* hubs = nullptr;
};

TEST_F(ConnectionMonitorTest, AHubLostForEightSecondsShowsTheDialogAndItsReturnHidesIt) {
  startHubs();
  startMonitor();
  clock.advance(500);
  EXPECT_TRUE(monitor->isArmed());
  clock.advance(5000);  // past the grace period

  dropHubs();
  clock.advance(500);
  EXPECT_TRUE(monitor->isShowPending());
  clock.advance(7999);
  EXPECT_FALSE(presenter.isShowing());
  clock.advance(1);
  ASSERT_TRUE(presenter.isShowing());
  ASSERT_NE(monitor->dialog(), nullptr);
  EXPECT_EQ(monitor->dialog()->elapsedText(), "00:08");

  // The dialog's button reconnects every hub; once all are up the dialog goes.
  hubs->refuseNegotiations(0);
  monitor->dialog()->reconnectPressed();
  ASSERT_TRUE(waitUntil([&] { return hubsUp(); }, 15s));
  settle();
  clock.advance(500);
  // The hide waits for the dialog's 1 s minimum display.
  EXPECT_TRUE(presenter.isShowing());
  clock.advance(500);
  EXPECT_FALSE(presenter.isShowing());
  EXPECT_EQ(monitor->dialog(), nullptr);
}

TEST_F(ConnectionMonitorTest, ShortLossesTheGracePeriodAndNeverConnectedHubsShowNothing) {
  // Never all connected since the monitor started: unarmed, nothing shown.
  startMonitor();
  clock.advance(60000);
  EXPECT_FALSE(monitor->isArmed());
  EXPECT_FALSE(presenter.isShowing());

  startHubs();
  clock.advance(500);
  ASSERT_TRUE(monitor->isArmed());
  // A loss inside the grace period is ignored, and the 30 s check alone
  // does not bring it back.
  dropHubs();
  clock.advance(30000);
  EXPECT_FALSE(presenter.isShowing());
  EXPECT_FALSE(monitor->isShowPending());

  // Back within 8 s: the pending dialog is cancelled.
  restore();
  clock.advance(500);
  dropHubs();
  clock.advance(500);
  ASSERT_TRUE(monitor->isShowPending());
  clock.advance(3000);
  restore();
  clock.advance(500);
  EXPECT_FALSE(monitor->isShowPending());
  clock.advance(10000);
  EXPECT_FALSE(presenter.isShowing());
}

TEST_F(ConnectionMonitorTest, OfflineHidesTheLostDialogAndShowsTheNoInternetDialogAfterIt) {
  ConnectionDialogPresenter noInternet{1000, &clock};
  NetworkStatusMonitor network(noInternet, presenter, &clock);
  network.start();
  startHubs();
  startMonitor();
  clock.advance(5500);
  dropHubs();
  clock.advance(8500);
  ASSERT_TRUE(presenter.isShowing());

  // Offline: the lost dialog goes; the no-internet dialog follows 3 s later.
  net.set(false);
  clock.advance(1000);
  EXPECT_FALSE(presenter.isShowing());
  EXPECT_TRUE(Locator::instance().get<NetworkStatusCubit>()->isOffline());
  EXPECT_TRUE(network.isShowPending());
  clock.advance(2999);
  EXPECT_FALSE(noInternet.isShowing());
  clock.advance(1);
  EXPECT_TRUE(noInternet.isShowing());
  // Still offline, still lost: the lost dialog stays away.
  clock.advance(20000);
  EXPECT_FALSE(presenter.isShowing());

  // Online again: the dialog goes at once (its minimum display is over).
  net.set(true);
  EXPECT_FALSE(noInternet.isShowing());

  // Offline for 2.9 s in all, then online: no dialog.
  net.set(false);
  clock.advance(1000);
  clock.advance(1900);
  net.set(true);
  clock.advance(10000);
  EXPECT_FALSE(noInternet.isShowing());
}

TEST_F(ConnectionMonitorTest, AfterARegistryResetTheMonitorsFollowTheNewNetworkStatusHolder) {
  ConnectionDialogPresenter noInternet{1000, &clock};
  NetworkStatusMonitor network(noInternet, presenter, &clock);
  network.start();
  startMonitor();
  const auto before = Locator::instance().get<NetworkStatusCubit>();

  awaitTask(Locator::reset(), 10s);
  const auto after = Locator::instance().get<NetworkStatusCubit>();
  ASSERT_NE(before.get(), after.get());
  EXPECT_TRUE(before->isClosed());
  clock.advance(1000);  // the monitors notice the reset
  EXPECT_EQ(monitor->resetGeneration(), Locator::resetGeneration());

  // The new holder goes offline: the no-internet dialog is shown.
  net.set(false);
  clock.advance(1000);
  ASSERT_TRUE(after->isOffline());
  clock.advance(3000);
  EXPECT_TRUE(noInternet.isShowing());
  net.set(true);
  clock.advance(3000);
  EXPECT_FALSE(noInternet.isShowing());

  // The lost-hub monitor hears the new holder too: offline cancels a pending dialog.
  startHubs();
  clock.advance(30000);  // the service check finds the new hubs
  clock.advance(5500);
  ASSERT_TRUE(monitor->isArmed());
  dropHubs();
  clock.advance(500);
  ASSERT_TRUE(monitor->isShowPending());
  net.set(false);
  clock.advance(1000);
  EXPECT_FALSE(monitor->isShowPending());
  clock.advance(10000);
  EXPECT_FALSE(presenter.isShowing());
}

// The platform loses every connection: the holder goes offline after its
// second of grace and, 3 s later, the no-internet dialog is on screen; the
// cashier's press on its button asks for the Wi-Fi settings; a connection
// again (another kind than before) takes the dialog away.
TEST_F(ConnectionMonitorTest, APathLossShowsTheNoInternetDialogInTheWindowAndItsReturnTakesItAway) {
  ConnectionDialogPresenter noInternet{1000, &clock};
  NetworkStatusMonitor network(noInternet, presenter, &clock);
  std::vector<QUrl> opened;
  network.openUrl = [&](const QUrl& url) {
    opened.push_back(url);
    return true;
  };
  network.start();
  oklavo::testing::QmlSnippetWindow window(
      QByteArrayLiteral("import QtQuick\nimport Oklavo.Kit\nItem {\n"
                        "  Rectangle { anchors.fill: parent; color: \"#EDEDF2\" }\n"
                        "  NoInternetDialog { monitor: networkMonitor }\n}\n"),
      QSize(1024, 768), QStringLiteral("qrc:/test/no_internet_window.qml"), oklavo::testing::QmlSnippetWindow::kitTypes,
      {{QStringLiteral("networkMonitor"), &network}});
  ASSERT_TRUE(window.exposed()) << window.error().toStdString();
  QQuickItem* const screen = window.window().contentItem();
  auto titles = [&] { return oklavo::testing::drawnTexts(screen, QStringLiteral("connectionDialogTitle")); };
  ASSERT_TRUE(window.frame());
  EXPECT_TRUE(titles().isEmpty());

  net.set(false);
  clock.advance(999);
  EXPECT_FALSE(Locator::instance().get<NetworkStatusCubit>()->isOffline());
  clock.advance(1);
  EXPECT_TRUE(Locator::instance().get<NetworkStatusCubit>()->isOffline());
  clock.advance(2999);
  ASSERT_TRUE(window.frame());
  EXPECT_TRUE(titles().isEmpty()) << "not before 3 s offline";
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return titles() == QStringList{connection_texts::noInternetTitle()}; }, 5s))
      << titles().join('|').toStdString();
  ASSERT_TRUE(window.frame());
  QQuickItem* button = oklavo::testing::firstNamedItem(screen, "openWifiSettingsButton");
  ASSERT_NE(button, nullptr);
  window.click(button);
  ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }, 5s));
  EXPECT_TRUE(opened.front().toString().contains(QStringLiteral("wifi"))) << opened.front().toString().toStdString();

  net.reachable = true;
  net.platform->set({ConnectionKind::mobile});
  EXPECT_FALSE(Locator::instance().get<NetworkStatusCubit>()->isOffline());
  clock.advance(1000);  // the dialog's minimum display
  ASSERT_TRUE(waitUntil([&] { return titles().isEmpty(); }, 5s));
  EXPECT_FALSE(Locator::instance().get<NetworkStatusCubit>()->isOffline());
  EXPECT_TRUE(window.warnings().isEmpty()) << window.warnings().join('\n').toStdString();
}

QObject* findNamed(QObject* root, const char* name) {
  if (!root) return nullptr;
  if (root->objectName() == QLatin1String(name)) return root;
  // Popups put their content under the window's overlay.
  if (auto* item = qobject_cast<QQuickItem*>(root); item && item->window()) {
    if (QObject* found = item->window()->contentItem()->findChild<QObject*>(QString::fromLatin1(name))) return found;
  }
  return root->findChild<QObject*>(QString::fromLatin1(name));
}

TEST_F(ConnectionMonitorTest, TheBannerAndTheDialogsRenderWithTheirWholeTurkishText) {
  startHubs();
  startMonitor();
  clock.advance(5500);
  dropHubs();
  clock.advance(8500);
  ASSERT_TRUE(presenter.isShowing());
  ConnectionDialogPresenter noInternet{1000, &clock};
  NetworkStatusMonitor network(noInternet, presenter, &clock);
  noInternet.show();

  for (const auto& [size, suffix] : {std::pair{QSize(390, 760), QStringLiteral("phone")},
                                     std::pair{QSize(1024, 700), QStringLiteral("tablet")}}) {
    for (const bool lost : {true, false}) {
      testing::ScreenshotOptions options;
      options.size = size;
      options.prepareEngine = [&](QQmlEngine& engine) {
        registerKitQmlTypes(engine);
        engine.rootContext()->setContextProperty(QStringLiteral("lostMonitor"), monitor.get());
        engine.rootContext()->setContextProperty(QStringLiteral("networkMonitor"), &network);
      };
      QString title, button, elapsed;
      bool truncated = true;
      options.ready = [&](QQuickItem* root) {
        QObject* t = findNamed(root, "connectionDialogTitle");
        QObject* b = findNamed(root, "connectionDialogButtonLabel");
        if (!t || !b || t->property("width").toDouble() <= 0) return false;
        title = t->property("text").toString();
        button = b->property("text").toString();
        truncated = t->property("truncated").toBool() || b->property("truncated").toBool();
        if (QObject* e = findNamed(root, "connectionLostElapsed")) elapsed = e->property("text").toString();
        return true;
      };
      const QByteArray qml = lost ? QByteArrayLiteral(
                                        "import QtQuick\nimport Oklavo.Kit\nItem {\n"
                                        "  Rectangle { anchors.fill: parent; color: \"#EDEDF2\" }\n"
                                        "  ConnectionStatusBanner { generation: 1 }\n"
                                        "  ConnectionLostDialog { monitor: lostMonitor }\n}\n")
                                  : QByteArrayLiteral(
                                        "import QtQuick\nimport Oklavo.Kit\nItem {\n"
                                        "  Rectangle { anchors.fill: parent; color: \"#EDEDF2\" }\n"
                                        "  ConnectionStatusBanner { generation: 1 }\n"
                                        "  NoInternetDialog { monitor: networkMonitor }\n}\n");
      const QString name = (lost ? QStringLiteral("connection_lost_") : QStringLiteral("no_internet_")) + suffix;
      const auto shot = testing::renderQml(qml, name, options);
      ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
      EXPECT_FALSE(truncated) << name.toStdString();
      if (lost) {
        EXPECT_EQ(title, connection_texts::lostTitle());
        // The hubs keep retrying, so a fresh attempt may show the loading look.
        EXPECT_TRUE(button == connection_texts::reconnect() || button == connection_texts::connecting())
            << button.toStdString();
        EXPECT_EQ(elapsed, "00:08");
      } else {
        EXPECT_EQ(title, connection_texts::noInternetTitle());
        EXPECT_EQ(button, connection_texts::openWifiSettings());
      }
    }
  }
}

}  // namespace
}  // namespace oklavo
