#include "app/root/application_root.h"
#include "app/composition/error_report_wiring.h"
#include "app/composition/update_wiring.h"
#include "core/error_report/error_report_service.h"

#include <QPointer>

#include "app/root/focus_tracking.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

#include "app/bootstrap/app_bootstrap.h"
#include "kit/cubit/app_theme_cubit.h"
#include "kit/widgets/kit_bridge.h"
#include "kit/widgets/permission_gate.h"
#include "kit/widgets/qml_registration.h"
#include "kit/widgets/window_chrome.h"
#include "kit/navigation/app_navigator.h"
#include "kit/overlay/app_scaffold_messenger.h"
#include "kit/platform/desktop_platform.h"
#include "kit/platform/scene_graph_backend.h"
#include "kit/platform/till_window.h"
#include "kit/theme/brand_fonts.h"
#include "core/config/locator.h"
#include "core/utils/heap_trim.h"
#include "core/permission/permission_cubit.h"
#include "core/diagnostics/client_diagnostic_uploads.h"
#include "core/pos_intent/pos_intent_logger.h"
#include "core/service/user_logout_service.h"
#include "core/utils/unawaited.h"
#include "feature/login/public/user_sign_out.h"
#include "core/utils/url_launcher_helper.h"
#include "core/router/app_router.h"
#include "core/router/route_observers.h"
#include "app/composition/feature_modules.h"
#include "app/composition/input_devices_wiring.h"
#include "app/composition/partner_payment_wiring.h"
#include "app/root/host_window.h"
#include "app/root/payment_resume_recovery.h"
#include "core/payment_flow/payment_device_recovery_coordinator.h"
#include "core/payment_flow/payment_device_foreign_sale_coordinator.h"
#include "feature/splash/splash_routes.h"

namespace oklavo {

ApplicationRoot::ApplicationRoot(ClientType clientType, Hooks hooks, QObject* parent)
    : QObject(parent), clientType_(clientType), hooks_(std::move(hooks)) {
  tracker_ = std::make_shared<VisibleRouteTracker>([this](const QString& name) { onVisibleRouteChanged(name); });
  input_devices_wiring::startBarcodeFallback(tracker_);
  // The payment-terminal event log every 180 s; the client diagnostics every
  // 30 s, purged hourly; both at start and when the till goes to the background.
  posIntentFlush_ = startUploads<PosIntentFlushCoordinator>();
  diagnosticsFlush_ = startUploads<ClientDiagnosticFlushCoordinator>();
  startReconciliationTimer();
  startLifecycleRecovery();
  // Patches: checked now and every hour while the root lives.
  update_wiring::startPolling();
}

ApplicationRoot::~ApplicationRoot() {
  HeapTrim::shared().setFreeFirst({});
  update_wiring::stopPolling();
  if (posIntentFlush_) posIntentFlush_->dispose();
  if (diagnosticsFlush_) diagnosticsFlush_->dispose();
  if (reconciliation_) reconciliation_->dispose();
}

void ApplicationRoot::startReconciliationTimer() {
  auto& registry = Locator::instance();
  if (!registry.isRegistered<PaymentDeviceReconciliationTimerCoordinator>()) return;
  reconciliation_ = registry.get<PaymentDeviceReconciliationTimerCoordinator>();
  reconciliation_->start();
}

namespace {

// Tells an upload coordinator of the application's lifecycle.
void forwardLifecycle(QObject* owner, std::shared_ptr<UploadFlushCoordinator> coordinator) {
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!gui) return;
  QObject::connect(gui, &QGuiApplication::applicationStateChanged, owner, [coordinator](Qt::ApplicationState state) {
    using AppState = UploadFlushCoordinator::AppState;
    switch (state) {
      case Qt::ApplicationSuspended:
        coordinator->didChangeAppLifecycleState(AppState::paused);
        break;
      case Qt::ApplicationHidden:
        coordinator->didChangeAppLifecycleState(AppState::hidden);
        break;
      case Qt::ApplicationInactive:
        coordinator->didChangeAppLifecycleState(AppState::inactive);
        break;
      case Qt::ApplicationActive:
        coordinator->didChangeAppLifecycleState(AppState::resumed);
        break;
    }
  });
}

}  // namespace

// The registry's coordinator of that kind, started and told of the
// application's lifecycle; none when the registry has none.
template <typename Coordinator>
std::shared_ptr<Coordinator> ApplicationRoot::startUploads() {
  auto& registry = Locator::instance();
  if (!registry.isRegistered<Coordinator>()) return nullptr;
  std::shared_ptr<Coordinator> coordinator = registry.get<Coordinator>();
  coordinator->start();
  forwardLifecycle(this, coordinator);
  return coordinator;
}

void ApplicationRoot::startLifecycleRecovery() {
  resumeRecovery_ = std::make_unique<PaymentResumeRecovery>(partner_payment_wiring::resumeServices());
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!gui) return;
  connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    // Resumed only after the till was in the background: the first
    // activation of a window at start-up is no resume.
    switch (state) {
      case Qt::ApplicationSuspended:
        wasInBackground_ = true;
        if (reconciliation_) reconciliation_->pause();
        resumeRecovery_->onLifecycleState(AppLifecycleState::paused);
        break;
      case Qt::ApplicationHidden:
        wasInBackground_ = true;
        if (reconciliation_) reconciliation_->pause();
        resumeRecovery_->onLifecycleState(AppLifecycleState::hidden);
        break;
      case Qt::ApplicationInactive:
        wasInBackground_ = true;
        resumeRecovery_->onLifecycleState(AppLifecycleState::inactive);
        break;
      case Qt::ApplicationActive:
        if (!wasInBackground_) return;
        // Just before the resume recovery: one tick at once, then every 10 s.
        if (reconciliation_) reconciliation_->resume();
        resumeRecovery_->onLifecycleState(AppLifecycleState::resumed);
        checkForeignSale();
        break;
    }
  });
}

void ApplicationRoot::attach(AppRouter& router) {
  router.addObserver(tracker_);
  router.addObserver(std::make_shared<AppRouteObserver>());
  router.start();
}

void ApplicationRoot::show(std::shared_ptr<HostWindow> host) {
  // The theme's families come with the till, not from the machine.
  BrandFonts::load();
  // Before the first window: no GPU, no OpenGL drawing on the CPU.
  static const bool backendChosen = [] {
    SceneGraphBackend::chooseForThisMachine();
    return true;
  }();
  Q_UNUSED(backendChosen);
  QQuickItem* splash = nullptr;
  if (host) {
    const HostWindow::Parts parts = host->take();
    window_.reset(parts.window);
    engine_.reset(parts.engine);
    splash = parts.splash;
  }
  // An application engine, as before: it also connects Qt.quit() and installs
  // Qt's own translations.
  if (!engine_) engine_ = std::make_unique<QQmlApplicationEngine>();
  const bool madeHere = !window_;
  if (madeHere) window_.reset(till_window::create());
  // The trim after a screen change or a page of products lets the QML
  // engine's collector go first: the objects of the screens gone since its
  // last run are still held until it runs, and their memory would be kept.
  HeapTrim::shared().setFreeFirst([engine = QPointer<QQmlEngine>(engine_.get())] {
    if (!engine) return;
    engine->collectGarbage();
    engine->trimComponentCache();
  });
  auto& registry = Locator::instance();
  registerKitQmlTypes(*engine_, registry.isRegistered<AppThemeCubit>() ? registry.get<AppThemeCubit>().get() : nullptr);
  registerFeatureQmlTypes(*engine_);
  connectKitServices();
  QVariantMap properties = AppNavigator::rootProperties();
  properties.insert(QStringLiteral("focusTracker"), QVariant::fromValue<QObject*>(new FocusTracker(engine_.get())));
  QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/Oklavo/App/Root.qml")));
  QObject* made = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
  content_.reset(qobject_cast<QQuickItem*>(made));
  if (!content_) {
    delete made;
    // As a failed load of the engine reports it.
    for (const QQmlError& error : component.errors()) qWarning().noquote() << error.toString();
    // No till without its content: the window closes.
    delete splash;
    window_.reset();
    return;
  }
  content_->setParentItem(window_->contentItem());
  // The program's picture stays below the content until the first screen
  // after the splash shows: the splash screen looks the same, but its
  // gradient is painted a frame or more after it is first drawn, and the
  // picture shows through until then.
  hostSplash_.reset(splash);
  if (hostSplash_) hostSplash_->setZ(-1);
  if (madeHere) window_->show();
  WindowsWindowService::attach(*window_);
  // A foreign sale stored before the till stopped comes back on screen.
  checkForeignSale();
}

void ApplicationRoot::checkForeignSale() {
  auto& registry = Locator::instance();
  if (!registry.isRegistered<PaymentDeviceForeignSaleCoordinator>()) return;
  unawaited(registry.get<PaymentDeviceForeignSaleCoordinator>()->ensureModalVisible());
}

void ApplicationRoot::connectKitServices() {
  // The permission gate asks the permission holder of the current registry;
  // after a reset that is a new holder, so the gate is re-wired then.
  PermissionSource::instance().setProvider([](const QString& key) {
    auto& registry = Locator::instance();
    return registry.isRegistered<PermissionCubit>() && registry.get<PermissionCubit>()->state().has(key);
  });
  watchPermissions();
  Can::setNoticePresenter([](const QString& text) {
    AppNavigator::toasts().hideCurrentSnackBar();
    AppNavigator::toasts().showWarningSnackBar(text);
  });
  WindowChromeController::setMinimizeAction([](QWindow*) { unawaited(WindowsWindowService::minimize()); });
  // The kit's buttons without an action of their own go back on the router
  // on screen (asked when pressed: a registry reset keeps that router).
  kit::KitServices services = kit::KitBridge::services();
  services.routerBack = [] {
    if (const std::shared_ptr<AppRouter> router = AppNavigator::router(); router && router->canPop()) router->pop();
  };
  services.closeTopRoute = [] {
    if (const std::shared_ptr<AppRouter> router = AppNavigator::router(); router && router->canPop()) router->pop();
  };
  // On a page without a screen and nothing below it: the account menu's
  // sign-out (logout call, registry reset, the user sign-in).
  services.signOut = [] {
    auto& registry = Locator::instance();
    std::shared_ptr<UserLogoutService> logout =
        registry.isRegistered<UserLogoutService>() ? registry.get<UserLogoutService>() : nullptr;
    unawaited(signOutUser(std::move(logout)));
  };
  // The shared error view's "Bildir" and support line.
  services.errorReportAvailable = [] { return Locator::instance().isRegistered<ErrorReportService>(); };
  services.errorReportSection = QUrl(QStringLiteral("qrc:/Oklavo/Kit/ErrorReportSection.qml"));
  // The version line's tap: the patch check and the self-update check.
  services.checkAndApplyPatch = &update_wiring::checkAndApplyPatch;
  services.checkForAppUpdate = &update_wiring::checkForAppUpdate;
  kit::KitBridge::setServices(std::move(services));
  error_report_wiring::install([self = QPointer<ApplicationRoot>(this)] {
    return self ? self->visibleRouteName() : QString();
  });
  // An address that cannot be opened says so in an error toast.
  UrlLauncherHelper::instance().setErrorToast(
      [](const QString& message) { AppNavigator::toasts().showErrorSnackBar(message); });
}

void ApplicationRoot::watchPermissions() {
  auto& registry = Locator::instance();
  if (!registry.isRegistered<PermissionCubit>()) return;
  auto cubit = registry.get<PermissionCubit>();
  if (cubit.get() == watchedPermissions_) return;
  QObject::disconnect(permissionConnection_);
  watchedPermissions_ = cubit.get();
  permissionConnection_ = connect(cubit.get(), &CubitCore::stateChanged, this,
                                  [] { PermissionSource::instance().notifyChanged(); });
  PermissionSource::instance().notifyChanged();
}

QString ApplicationRoot::visibleRouteName() const { return tracker_->visibleRouteName().value_or(QString()); }

double ApplicationRoot::onscreenKeyboardWidth(double screenWidth) { return std::min(screenWidth / 2.0, 600.0); }

void ApplicationRoot::onVisibleRouteChanged(const QString& name) {
  Q_EMIT visibleRouteNameChanged();
  if (name != QLatin1String("SplashRoute")) hostSplash_.reset();
  watchPermissions();
  if (updateCheckStarted_) return;
  if (name == kSplashRoute.text()) return;
  updateCheckStarted_ = true;
  if (hooks_.updateCheck) hooks_.updateCheck();
}

void ApplicationRoot::onSystemOverlaysChanged(bool visible) {
  systemUiTimer_.cancel();
  if (visible) {
    systemUiTimer_ = timersOr(hooks_.timers).singleShot(qint64(kSystemUiReapplyMs), [this] { applySystemUiForClient(); });
  }
}

void ApplicationRoot::applySystemUiForClient() {
  if (hooks_.applySystemUi) {
    hooks_.applySystemUi(clientType_ == ClientType::POS ? SystemUiMode::ImmersiveSticky
                                                        : SystemUiMode::ManualTopOverlay);
  }
}

}  // namespace oklavo

#include "moc_application_root.cpp"
