#pragma once
// The application as the host starts it (the real start-up, registry and
// screens), offscreen, against the simulated back-end on loopback, and the
// helpers to find and drive what it shows.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "app/bootstrap/app_bootstrap.h"
#include "kit/navigation/app_navigator.h"
#include "core/cache/key_value_store.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/http/http_client.h"
#include "core/http/http_types.h"
#include "core/router/app_router.h"
#include "core/utils/app_directories.h"
#include "tests/support/app_log_tail.h"
#include "tests/support/async.h"
#include "tests/support/qml_items.h"
#include "tests/support/screenshot.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/catalogue_endpoints.h"
#include "testing/backend/customer_endpoints.h"
#include "testing/backend/dashboard_endpoints.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/device_endpoints.h"
#include "testing/backend/diagnostics_endpoints.h"
#include "testing/backend/update_endpoints.h"
#include "testing/backend/hub_endpoints.h"
#include "testing/backend/login_endpoints.h"
#include "testing/backend/history_endpoints.h"
#include "testing/backend/sale_endpoints.h"
#include "testing/backend/scale_settings_endpoints.h"
#include "testing/backend/sim_payment_hubs.h"
#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/weather_endpoints.h"

namespace oklavo::testing {

inline QQuickWindow* appWindow() {
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) return quick;
  }
  return nullptr;
}

inline QString topRoute() {
  auto router = AppNavigator::router();
  return router ? router->topRouteName() : QString();
}

// The object of that name on the visible page (pages below the top one stay
// alive, so a name may appear more than once).
inline QObject* findVisible(const char* name) {
  QQuickWindow* window = appWindow();
  if (!window) return nullptr;
  QList<QObject*> found;
  collectNamed(window->contentItem(), QString::fromLatin1(name), found);
  for (QObject* object : found) {
    bool shown = true;
    for (QObject* up = object; up; up = up->parent()) {
      if (auto* item = qobject_cast<QQuickItem*>(up); item && !item->isVisible()) shown = false;
    }
    if (shown) return object;
  }
  return nullptr;
}

// A left click in the middle of a visible item, as a mouse gives it. A person
// taps a control where it stands: one still moving (a page sliding in, a
// sheet rising with it) is followed frame by frame until two frames draw it
// at the same place, for a second and a half at most. A control that a
// frame replaces (a list's rows made again, another layout after a resize)
// is looked for again by its name.
inline bool clickItem(QObject* object) {
  auto* item = qobject_cast<QQuickItem*>(object);
  QQuickWindow* window = appWindow();
  if (!item || !window || !item->isVisible()) return false;
  const QByteArray name = item->objectName().toLatin1();
  QPointer<QQuickItem> target(item);
  QPoint at = centreOf(item);
  QDeadlineTimer still(1500);
  while (!still.hasExpired() && waitForFrame(window, std::chrono::milliseconds(500))) {
    if (!target || !target->isVisible()) {
      target = name.isEmpty() ? nullptr : qobject_cast<QQuickItem*>(findVisible(name.constData()));
      if (!target) return false;
    }
    const QPoint now = centreOf(target);
    if (now == at) break;
    at = now;
  }
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
  return true;
}

// The application window, no longer full screen, at this size.
inline void resizeWindow(int width, int height) {
  using namespace std::chrono_literals;
  QQuickWindow* window = appWindow();
  ASSERT_TRUE(window);
  QObject::disconnect(window, &QWindow::windowStateChanged, nullptr, nullptr);
  window->showNormal();
  window->resize(width, height);
  ASSERT_TRUE(waitUntil([&] { return window->width() == width && window->height() == height; }, 3s));
}

// A few short waits, for what a change on screen sets off to run.
inline void settle() {
  for (int i = 0; i < 5; ++i) QTest::qWait(20);
}

inline void saveShot(QQuickWindow* window, const QString& name) {
  const QImage image = window->grabWindow();
  ASSERT_FALSE(image.isNull());
  const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
  EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// The simulated back-end with every endpoint the screens built so far use.
struct SimulatedBackend {
  SimulatedBackend() {
    if (!server.listen()) throw std::runtime_error("simulated back-end did not start");
    sim::registerLoginEndpoints(server);
    sim::registerSalesPointEndpoints(server);
    devices = sim::registerDeviceEndpoints(server);
    diagnostics = sim::registerDiagnosticsEndpoints(server);
    updates = sim::registerUpdateEndpoints(server);
    baskets = sim::registerBasketEndpoints(server);
    catalogue = sim::registerCatalogueEndpoints(server, baskets);
    hubs = &sim::registerHubEndpoints(server, baskets);
    ledger = sim::registerSaleEndpoints(server);
    history = sim::registerHistoryEndpoints(server, ledger, baskets);
    payments = &sim::registerPaymentHubs(server, *hubs, baskets, ledger);
    customers = sim::registerCustomerEndpoints(server);
    sim::registerScaleSettingsEndpoints(server);
    sim::registerDashboardEndpoints(server, baskets);
    weather = sim::registerWeatherEndpoints(server);
  }
  sim::BackendServer server;
  std::shared_ptr<sim::SimDeviceRegistry> devices;
  std::shared_ptr<sim::SimDiagnosticsInbox> diagnostics;
  std::shared_ptr<sim::SimUpdates> updates;
  std::shared_ptr<sim::SimBasketBook> baskets;
  std::shared_ptr<sim::SimCatalogue> catalogue;
  sim::SimHubs* hubs = nullptr;
  std::shared_ptr<sim::SimSalesLedger> ledger;
  std::shared_ptr<sim::SimHistory> history;
  sim::SimPaymentHubs* payments = nullptr;
  std::shared_ptr<sim::SimCustomers> customers;
  std::shared_ptr<sim::SimWeatherStation> weather;
};

// The transport of a program that has ended: no call leaves any more, and
// each one ends as cancelled.
class EndedProgramTransport final : public http::Transport {
 public:
  QCoro::Task<http::Response> send(const http::RequestOptions& request) override {
    throw http::HttpFailure(http::FailureKind::Cancel, request, std::nullopt, QStringLiteral("the program has ended"));
    co_return http::Response{};
  }
};

// What the end of the program's process does to its connections. A start
// here is no new process: the registry's clear alone leaves the old
// program's services alive with the work they had under way, and their
// retries and late calls would reach the back-end beside the new start's
// (a call refused there renews, or ends, the session the new start holds).
// So the hubs go down as at a registry reset, and the HTTP client gets a
// transport through which nothing leaves: the calls in flight end as
// cancelled (the old transport aborts them as it goes), and so does every
// later one.
inline QCoro::Task<void> endProgramConnections() {
  co_await Locator::stopConnections();
  Locator& locator = Locator::instance();
  if (locator.isBuilt<http::HttpClient>())
    locator.get<http::HttpClient>()->setTransport(std::make_unique<EndedProgramTransport>());
}

// Starts the application as the host does, with the UI. Without
// `keepSettings` the settings start empty but for the simulated back-end's
// address; `seed` writes more settings before start-up reads them.
inline void startApp(SimulatedBackend& backend, bool keepSettings,
                     const std::function<void(FileKeyValueStore&)>& seed = {}) {
  awaitTask(endProgramConnections(), std::chrono::seconds(10));
  awaitTask(Locator::instance().clear(), std::chrono::seconds(10));
  AppEnvironment::resetForTesting();
  setBuildClientTypeTextForTesting(QStringLiteral("ExternalDevice"));
  if (!keepSettings) {
    QFile::remove(FileKeyValueStore::defaultPath());
    QDir(AppDirectories::persistedStateFolder()).removeRecursively();
    FileKeyValueStore store(FileKeyValueStore::defaultPath());
    ASSERT_TRUE(store.setString(QStringLiteral("oklavo_env_option"), QStringLiteral("custom")));
    ASSERT_TRUE(store.setString(QStringLiteral("oklavo_custom_base_url"), backend.server.baseUrl()));
    if (seed) seed(store);
  }
  const StartupReport report =
      awaitTask(AppBootstrap::start(&AppBootstrap::productionConfigure, {.showUi = true}), std::chrono::seconds(20));
  ASSERT_TRUE(report.initialized) << report.errorMessage.toStdString();
  ASSERT_TRUE(waitUntil([] { return appWindow() != nullptr; }, std::chrono::seconds(10)));
}

// Starts the application on empty settings, its window at 1280 x 800, and
// waits for the till sign-in (no till token); `till` is its view model.
inline void startOnTillSignIn(SimulatedBackend& backend, QObject*& till) {
  using namespace std::chrono_literals;
  startApp(backend, false);
  QQuickWindow* window = appWindow();
  ASSERT_TRUE(window);
  window->resize(1280, 800);
  ASSERT_TRUE(waitUntil([] { return topRoute() == QLatin1String("PointOfSaleLoginRoute"); }, 10s)) << topRoute().toStdString();
  ASSERT_TRUE(waitUntil([&] { return (till = findVisible("tillSignInViewModel")) != nullptr; }, 5s));
}

// The till sign-in opens on the QR way; a click on its "Şifre ile giriş"
// segment shows the password form.
inline void choosePasswordWay(QObject* till) {
  using namespace std::chrono_literals;
  QObject* segment = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (segment = findVisible("methodPassword")) != nullptr; }, 5s));
  ASSERT_TRUE(clickItem(segment));
  ASSERT_TRUE(waitUntil([&] { return till->property("method").toInt() == 1 && findVisible("salesPointNumberField"); }, 5s));
  // The form lays itself out again for the password way (its logo takes
  // another height over a few frames): a click computed before it stands
  // still may land beside a field.
  auto* password = qobject_cast<QQuickItem*>(findVisible("tillPasswordField"));
  QQuickWindow* window = appWindow();
  ASSERT_TRUE(password && window);
  // Each drawn frame was laid out first: the field stands still once two
  // frames in a row put it in the same place.
  int frames = 0;
  const QMetaObject::Connection counting =
      QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; });
  QPointF last(-1, -1);
  int steady = 0;
  const bool stood = waitUntil([&] {
    const int seen = frames;
    window->update();
    if (!waitUntil([&] { return frames > seen; }, 5s)) return false;
    const QPointF now = password->mapToScene(QPointF(0, 0));
    steady = now == last ? steady + 1 : 0;
    last = now;
    return steady >= 2;
  }, 10s);
  QObject::disconnect(counting);
  ASSERT_TRUE(stood);
}

// The start above, on the password form.
inline void startOnTillPasswordForm(SimulatedBackend& backend, QObject*& till) {
  startOnTillSignIn(backend, till);
  if (::testing::Test::HasFatalFailure()) return;
  choosePasswordWay(till);
}

// Closes the UI while the application object lives, ends the program's
// connections (above) and empties the registry.
inline void stopApp() {
  AppBootstrap::closeUi();
  awaitTask(endProgramConnections(), std::chrono::seconds(10));
  awaitTask(Locator::instance().clear(), std::chrono::seconds(10));
}

// A suite whose cases share one simulated back-end; the application they
// start is stopped when the suite ends.
class RunningAppSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    AppLogTail::begin();
    backend_ = new SimulatedBackend;
  }
  static void TearDownTestSuite() {
    stopApp();
    delete backend_;
    backend_ = nullptr;
    AppLogTail::end();
  }
  static inline SimulatedBackend* backend_ = nullptr;
};

}  // namespace oklavo::testing

// The names the tests of the running program read and drive its window
// with, taken together by `using namespace testing::in_app;`.
namespace oklavo::testing::in_app {
using testing::appWindow;
using testing::awaitTask;
using testing::clickItem;
using testing::findVisible;
using testing::settle;
using testing::topRoute;
using testing::waitUntil;
}  // namespace oklavo::testing::in_app
