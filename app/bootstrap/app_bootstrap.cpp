#include "app/bootstrap/app_bootstrap.h"
#include "app/composition/update_wiring.h"

#include <sqlite3.h>

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>

#include "app/composition/partner_payment_wiring.h"
#include "app/composition/till_link_slave_wiring.h"
#include "kit/navigation/app_navigator.h"
#include <QQuickWindow>
#include "kit/platform/desktop_platform.h"
#include "kit/platform/qt_turkish_texts.h"
#include "kit/platform/terminal_stand_in.h"
#include "kit/platform/usb_serial_stand_in.h"
#include "app/root/application_root.h"
#include "app/root/host_window.h"
#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/config/build_info.h"
#include "core/config/diagnostic_switches.h"
#include "app/composition/injection.h"
#include "core/config/locator.h"
#include "core/http/http_client.h"
#include "core/service/cache_service.h"
#include "core/utils/app_directories.h"
#include "core/utils/crash_reporter.h"
#include "core/utils/exception_text.h"
#include "core/utils/full_image_url.h"
#include "core/utils/persisted_state_store.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"
#include "app/composition/input_devices_wiring.h"

namespace oklavo {

namespace {

StartupReport g_lastReport;
std::unique_ptr<QQmlApplicationEngine> g_engine;
QtMessageHandler g_previousHandler = nullptr;
bool g_hooksInstalled = false;

// Errors the UI toolkit reports while building, laying out, painting or
// handling input arrive as critical messages or as QML warnings.
void frameworkMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const QString category = QString::fromLatin1(context.category ? context.category : "");
  const bool fromQml = category.startsWith(QLatin1String("qml")) || category.startsWith(QLatin1String("js")) ||
                       category.startsWith(QLatin1String("qt.qml"));
  if (type == QtCriticalMsg || type == QtFatalMsg || (type == QtWarningMsg && fromQml)) {
    const QString where = context.file ? QStringLiteral("%1:%2").arg(QString::fromUtf8(context.file)).arg(context.line)
                                       : QString();
    ProjectLogger::error(lcBootstrap(), QStringLiteral("Framework error: ") + message, where.isEmpty() ? std::nullopt
                                                                                        : std::optional(where));
    CrashReporter::recordFrameworkFatalError(message);
  }
  if (g_previousHandler) g_previousHandler(type, context, message);
}

void installErrorHooks() {
  if (g_hooksInstalled) return;
  g_hooksInstalled = true;
  g_previousHandler = qInstallMessageHandler(frameworkMessageHandler);
}

void loadSqlite() {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open(":memory:", &db);
  if (db) sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("SQLite could not be loaded");
}

SystemUiMode systemUiFor(ClientType type) {
  return type == ClientType::POS ? SystemUiMode::ImmersiveSticky : SystemUiMode::ManualTopOverlay;
}

QCoro::Task<void> initializeGuarded(StartupReport& report) {
  ProjectLogger::info(lcBootstrap(), QStringLiteral("Application initialization started"));

  const QString folder = AppDirectories::persistedStateFolder();
  if (!QDir().mkpath(folder)) throw std::runtime_error("persisted-state folder cannot be created");
  PersistedStateStore::setGlobal(std::make_shared<PersistedStateStore>(folder));
  report.persistedStateFolder = folder;

  // Relative product-image paths resolve under the deployment's image store.
  FullImageUrl::setBaseUrl(build_info::imageBaseUrl());

  configureDependencies(Locator::instance());
  // A try-out or a test names the stand-in of the terminal app; a real
  // installation has none.
  TerminalStandIn::pavo().installFromEnvironment();
  TerminalStandIn::kpay().installFromEnvironment();
  // Likewise the USB serial adapters of the scale, played by this computer's
  // serial devices.
  UsbSerialStandIn::installFromEnvironment();

  auto cache = Locator::instance().get<CacheService>();
  co_await cache->init();
  // Loads the secure storage and moves tokens left in the settings into it.
  co_await Locator::instance().get<TokenCache>()->init();

  applyStoredEnvironmentOverride(*cache);

  installErrorHooks();

  // The master runtime started when it was registered (it only logs its
  // line: this till's role is slave); the linked-till side starts now, with
  // the settings loaded, and nothing waits for it.
  till_link_slave_wiring::startRuntime();

  ProjectLogger::info(lcBootstrap(), QStringLiteral("Application initialization completed (critical only)"));
  report.initialized = true;
}

std::unique_ptr<ApplicationRoot> g_root;

// The UI must go while the application object lives: left to the end of the
// process it would be torn down after it.
void closeUiOnQuit() {
  static bool connected = false;
  if (connected || !QCoreApplication::instance()) return;
  connected = true;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { AppBootstrap::closeUi(); });
}

void showRoot(std::shared_ptr<HostWindow> hostWindow) {
  g_engine.reset();
  closeUiOnQuit();
  // Before the root's first QML: Qt's own dialogs read Turkish too.
  installQtTurkishTexts();
  ApplicationRoot::Hooks hooks;
  hooks.updateCheck = &update_wiring::silentCheck;
  g_root = std::make_unique<ApplicationRoot>(AppEnvironment::current().clientType(), std::move(hooks));
  g_root->show(std::move(hostWindow));
  // The router is created here, before the first frame, and shows its first route.
  if (auto router = AppNavigator::router()) g_root->attach(*router);
  // Once, without waiting for it.
  unawaited(input_devices_wiring::autoConnectScale());
  // After the first frame: the partner payment app's return links.
  QQuickWindow* window = g_root->window();
  if (!window) {
    unawaited(partner_payment_wiring::startListener());
    return;
  }
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = QObject::connect(window, &QQuickWindow::frameSwapped, window, [once] {
    // A threaded render loop may report more frames before this runs.
    if (!*once) return;
    QObject::disconnect(*once);
    *once = {};
    unawaited(partner_payment_wiring::startListener());
  }, Qt::QueuedConnection);
}

}  // namespace

QString applyStoredEnvironmentOverride(CacheService& cache) {
  const auto option = cache.getString(QStringLiteral("oklavo_env_option"));
  const auto custom = cache.getString(QStringLiteral("oklavo_custom_base_url"));
  if (!option) return {};
  QString url;
  if (*option == QLatin1String("test")) {
    url = stagingBaseUrl();
  } else if (*option == QLatin1String("prod")) {
    url = productionBaseUrl();
  } else if (*option == QLatin1String("custom") && custom) {
    // The custom address carries every bearer token: only https, or http to
    // this machine, is taken.
    const std::optional<QString> normal = normalizedCustomBaseUrl(*custom);
    if (!normal) {
      ProjectLogger::error(lcBootstrap(), QStringLiteral("⚠️ Kayıtlı özel adres kabul edilmedi (https değil)"));
      return {};
    }
    url = *normal;
  }
  if (url.isEmpty()) return {};
  Locator::instance().get<http::HttpClient>()->setBaseUrl(url);
  AppEnvironment::set(std::make_shared<OverriddenBaseUrlConfiguration>(url, AppEnvironment::current()));
  return url;
}

QCoro::Task<void> AppBootstrap::productionConfigure() {
  buildClientType();
  AppEnvironment::set(std::make_shared<ProdEnv>());
  co_return;
}

const StartupReport& AppBootstrap::lastReport() { return g_lastReport; }

void AppBootstrap::closeUi() {
  g_root.reset();
  g_engine.reset();
}

QCoro::Task<StartupReport> AppBootstrap::start(ConfigureStep configure, Options options) {
  StartupReport report;
  try {
    co_await configure();
  } catch (const InvalidClientTypeException& e) {
    ProjectLogger::error(lcBootstrap(), QStringLiteral("Startup aborted: ") + e.message());
    report.aborted = true;
    report.errorMessage = e.message();
    // The error screen stands in for the splash.
    options.hostWindow.reset();
    if (options.showUi) showStartupErrorApp(e.message());
    g_lastReport = report;
    co_return report;
  }

  DiagnosticSwitches::setReceiptPreview(false);
  DiagnosticSwitches::setRelayFileLog(false);
  DiagnosticSwitches::setDiagnosticForwarding(false);

  co_await ApplicationInitialize::make(report);

  if (options.showUi) showRoot(std::move(options.hostWindow));
  options.hostWindow.reset();
  g_lastReport = report;
  co_return report;
}

QCoro::Task<void> ApplicationInitialize::make(StartupReport& report) {
  co_await WindowsTrustedCertificates::install();
  co_await WindowsWindowService::ensure();
  loadSqlite();
  report.systemUi = systemUiFor(AppEnvironment::current().clientType());
  try {
    co_await initializeGuarded(report);
  } catch (...) {
    const QString error = currentExceptionText();
    ProjectLogger::error(lcBootstrap(), QStringLiteral("Application initialization error"), error);
    CrashReporter::recordError(error, std::nullopt, true);
  }
}

void showStartupErrorApp(const QString& message) {
  closeUiOnQuit();
  g_engine = std::make_unique<QQmlApplicationEngine>();
  g_engine->setInitialProperties({{QStringLiteral("message"), message}});
  g_engine->load(QUrl(QStringLiteral("qrc:/Oklavo/App/StartupErrorApp.qml")));
}

}  // namespace oklavo
