/*
 * Runs the start-up sequence once and ends it by replacing the route stack. Cache and permissions
 * are restored first, then the minimum display time and the non-critical services are waited for,
 * then a gate decides whether a session can be used, and the route decision follows. A signed-in
 * session also gets background work that nobody waits for. Because the splash can go away during a
 * wait, the coroutines work on their own copy of the dependencies and a guarded pointer to the
 * cubit. An exception that escapes the sequence leads to the point of sale sign-in.
 */
#include "feature/splash/cubit/splash_cubit.h"

#include "core/till_link/slave/slave_session_bootstrapper.h"

#include <QPointer>
#include <exception>
#include <vector>

#include "kit/cubit/localization_cubit.h"
#include "kit/navigation/app_navigator.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/permission/permission_cubit.h"
#include "core/permission/sales_point_module_cubit.h"
#include "core/router/app_router.h"
#include "core/service/cache_service.h"
#include "core/service/device_info_service.h"
#include "core/service/hub_connection_starter.h"
#include "core/payment_flow/payment_device_recovery_coordinator.h"
#include "core/service/pending_payment_sales_drain_service.h"
#include "core/service/token_refresh_service.h"
#include "core/session/session_mode_resolver.h"
#include "core/utils/crash_reporter.h"
#include "core/utils/date_time_helper.h"
#include "core/utils/project_logger.h"
#include "core/utils/exception_text.h"
#include "core/utils/unawaited.h"
#include "feature/device_registration/public/device_info_registrar.h"
#include "feature/point_of_sale_login/point_of_sale_login_routes.h"
#include "feature/splash/public/first_route.h"

namespace oklavo {

namespace {

// Runs `task`; true when it finished without throwing.
QCoro::Task<bool> succeeds(QCoro::Task<void> task) {
  // Turning an exception into false lets the caller await a whole list of tasks without the first
  // failure cutting it short.
  try {
    co_await std::move(task);
    co_return true;
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<void> initializeCrashReporting() {
  static bool initialized = false;
  // The flag is shared by the whole process and set only after collection is enabled, so an
  // attempt that throws leaves it false and a later call tries again.
  if (initialized || !CrashReporter::isSupported()) co_return;
  const QString project = AppEnvironment::current().firebaseOptions().projectId;
  co_await CrashReporter::enableCollection(project);
  initialized = true;
  ProjectLogger::info(lcSplash(), QStringLiteral("Firebase initialized successfully with project: ") + project);
}

// The start-up work the first screen does not need; never throws.
QCoro::Task<void> initializeNonCriticalServices(SplashDependencies deps) {
  // QCoro tasks start running when they are created, so these overlap; the loop below only
  // collects their results.
  std::vector<QCoro::Task<bool>> running;
  running.push_back(succeeds(DateTimeHelper::initialize()));
  running.push_back(succeeds(initializeCrashReporting()));
  if (deps.deviceInfo) running.push_back(succeeds(deps.deviceInfo->warmUpLoginSerial()));
  if (deps.loadInitialTranslations) running.push_back(succeeds(deps.loadInitialTranslations()));
  bool allSucceeded = true;
  // The await stands left of `&&` on purpose. With results false, true the second task is still
  // awaited and the total stays false; with the operands swapped, the first failure would skip the
  // remaining awaits.
  for (auto& task : running) allSucceeded = (co_await std::move(task)) && allSucceeded;
  if (allSucceeded) {
    ProjectLogger::info(lcSplash(), QStringLiteral("✅ Non-critical services initialized in splash"));
  } else {
    ProjectLogger::error(lcSplash(), QStringLiteral("❌ Non-critical services initialization error"));
  }
}

QCoro::Task<void> initializePersistentHubsInBackground(SplashDependencies deps) {
  try {
    ProjectLogger::info(lcSplash(), QStringLiteral("🔌 Splash: Persistent hub bağlantıları arka planda başlatılıyor..."));
    // Checked when the delay has run out rather than when it was set, as the user token can be
    // gone by then.
    if (!deps.tokenCache->userToken()) {
      ProjectLogger::info(lcSplash(), QStringLiteral("⏳ Splash: User token yok, hub başlatılmadı."));
      co_return;
    }
    const SessionModeInfo mode = co_await deps.sessionMode->resolveSessionInfo();
    // Slave is tested before the bypass: a slave registers its loss handler and goes on to the hub
    // start, while a bypassed non-slave stops here.
    if (mode.slave) {
      if (deps.watchSlaveSessionLoss) {
        // Captures the router and not the splash, since the link can be lost long after the splash
        // has been replaced.
        deps.watchSlaveSessionLoss([router = deps.router] {
          if (router) router->replaceAll({AppRoute(kPointOfSaleLoginRoute)});
        });
      }
      ProjectLogger::info(lcSplash(), QStringLiteral("🔌 Splash: slave rolü, mesaj kanalı başlatılıyor"));
    } else if (mode.hubsBypassed) {
      ProjectLogger::info(lcSplash(), QStringLiteral("🔌 Splash: POS master, hub'lar atlandı"));
      co_return;
    }
    ProjectLogger::info(lcSplash(), QStringLiteral("🔌 Splash: salesPointType=%1 -> tüm persistent hub'lar başlatılıyor")
                            .arg(salesPointTypeLogName(deps.tokenCache->salesPointTypeFromLoginResponse())));
    co_await startAllPersistentHubs(deps.hubs, HubStartOrigin::splash);
  } catch (...) {
    // Nothing awaits this coroutine, so a failure has to be logged here.
    ProjectLogger::error(lcSplash(), QStringLiteral("⚠️ Splash: Persistent hub başlatma genel hatası: ") +
                         currentExceptionText());
  }
}

// The background work of a signed-in session; nothing here is awaited.
// The business type has been restored before the decision read it.
void startSessionWork(const SplashDependencies& deps) {
  ProjectLogger::info(lcSplash(), QStringLiteral("ClientType (build-time): ") + clientTypeName(deps.clientType));
  ProjectLogger::info(lcSplash(), QStringLiteral("SalesPointType (from login response): ") +
                      salesPointTypeLogName(deps.tokenCache->salesPointTypeFromLoginResponse()));
  // Not tied to the splash: it fires after the splash has been replaced.
  // Tied to the session, though: once that has ended (the registry was
  // rebuilt meanwhile) its hubs, token cache and settings copy are the
  // ended registry's, and starting them would renew a token for it and
  // write its stale settings over the new session's.
  const int generation = Locator::resetGeneration();
  // With generation 3 when the timer is set and 4 when it fires, the callback logs and returns
  // without starting a hub.
  timersOr(deps.timers)
      .singleShot(deps.hubStartDelay,
                  [deps, generation] {
                    if (Locator::resetGeneration() != generation) {
                      ProjectLogger::info(lcSplash(), QStringLiteral("⏭️ Splash: oturum sona erdi, persistent hub'lar başlatılmadı"));
                      return;
                    }
                    unawaited(initializePersistentHubsInBackground(deps));
                  })
      .detach();
  // These three start at once, without the hub delay and without waiting for one another; an unset
  // dependency just skips its work.
  if (deps.recoverPaymentDevice) unawaited(deps.recoverPaymentDevice());
  if (deps.pendingPaymentDrain) unawaited(deps.pendingPaymentDrain->drainOnceIfNeeded());
  if (deps.registrar) unawaited(deps.registrar->registerOncePerLogin());
}

// The guarded pointer turns null when the cubit is deleted, and `isClosed` covers one that still
// exists but has ended. Ask again after a wait, before touching the splash.
bool mounted(const QPointer<SplashCubit>& splash) { return splash && !splash->isClosed(); }

// The decision itself; what it throws ends in the catcher of
// `checkTokensAndLoadTarget`.
QCoro::Task<void> decide(QPointer<SplashCubit> splash, SplashDependencies deps) {
  try {
    co_await deps.cache->init();
    ProjectLogger::info(lcSplash(), QStringLiteral("CacheService initialized - token okuma hazır"));
  } catch (...) {
    // A failed cache start is only logged, so the sequence goes on to the gate instead of ending
    // in the caller's fallback.
    ProjectLogger::error(lcSplash(), QStringLiteral("CacheService init hatası"));
  }

  // Has to come before the gate, which reads whether permissions are loaded.
  deps.permissions->restore();

  {
    // Both tasks are running before the first is awaited, so the wait is the longer of the two: a
    // minimum of 2 s and services taking 3 s give 3 s, not 5.
    QCoro::Task<void> minimum = sleepFor(timersOr(deps.timers), deps.minimumDuration);
    QCoro::Task<void> nonCritical = initializeNonCriticalServices(deps);
    co_await std::move(minimum);
    co_await std::move(nonCritical);
  }
  if (!mounted(splash)) co_return;

  // A user token with loaded permissions opens the gate without asking for the session mode.
  // Without them, a non-slave passes as well, because the route decision handles missing tokens
  // and permissions. A slave has to establish its session first, and stays shut out when no way to
  // do so was supplied.
  bool gateOpen = deps.tokenCache->isUserAuthenticated() && deps.permissions->state().loaded();
  if (!gateOpen) {
    const SessionModeInfo mode = co_await deps.sessionMode->resolveSessionInfo();
    if (!mode.slave) {
      gateOpen = true;
    } else if (deps.establishSlaveSession) {
      gateOpen = co_await deps.establishSlaveSession();
    }
  }
  if (!gateOpen) {
    // Permissions and user tokens are cleared before the splash is checked, so the unusable
    // session is dropped even if the splash has gone. The POS token is kept.
    deps.permissions->clear();
    co_await deps.tokenCache->clearUserTokensExceptPos();
    if (!mounted(splash)) co_return;
    deps.router->replaceAll({AppRoute(kPointOfSaleLoginRoute)});
    splash->emit(SplashState{SplashPhase::routed, kPointOfSaleLoginRoute});
    co_return;
  }
  // Covers the waits inside the gate; the code below dereferences the splash.
  if (!mounted(splash)) co_return;

  // Read as late as possible, since the window may have been resized during the waits. Without a
  // source, the width set last is used.
  if (deps.currentScreenWidth) splash->setScreenWidth(deps.currentScreenWidth());
  FirstRouteInputs inputs{
      .hasUserToken = deps.tokenCache->isUserAuthenticated(),
      .hasPosToken = deps.tokenCache->isPosAuthenticated(),
      .permissionsLoaded = deps.permissions->state().loaded(),
      .clientType = deps.clientType,
      .salesPointType = deps.tokenCache->salesPointTypeFromLoginResponse(),
      .isRestaurant = false,
      .screenWidth = splash->screenWidth(),
  };
  // The business type is restored before the sales entry reads it.
  if (inputs.hasUserToken && inputs.permissionsLoaded) {
    // Skipped without a token or permissions; `isRestaurant` then stays false, which has no effect
    // because those decisions return before it is read.
    deps.salesPointModule->restore();
    inputs.isRestaurant = deps.salesPointModule->isRestaurant();
  }
  const FirstRouteDecision decision = decideFirstRoute(inputs);

  if (decision.forcedLogout) {
    ProjectLogger::info(lcSplash(), decision.logLine);
    // Emitted before the logout, which resets the registry; the splash is not touched after that
    // wait.
    splash->emit(SplashState{SplashPhase::loggedOut, std::nullopt});
    co_await deps.forcedLogout();
    co_return;
  }
  if (decision.sessionStarts) startSessionWork(deps);
  ProjectLogger::info(lcSplash(), decision.logLine);
  // Dereferencing is sound here: a decision without forced logout carries a route.
  deps.router->replaceAll({*decision.route});
  splash->emit(SplashState{SplashPhase::routed, decision.route->route()});
}

}  // namespace

// Optional hooks stay empty when their service is not registered, and the code using them tests
// for that. Fields not set here, such as the timers and the two durations, keep their defaults.
SplashDependencies SplashDependencies::fromRegistry() {
  auto& r = Locator::instance();
  SplashDependencies deps;
  deps.cache = r.get<CacheService>();
  deps.tokenCache = r.get<TokenCache>();
  deps.permissions = r.get<PermissionCubit>();
  deps.salesPointModule = r.get<SalesPointModuleCubit>();
  deps.router = AppNavigator::router();
  deps.clientType = AppEnvironment::current().clientType();
  deps.sessionMode = r.get<SessionModeController>();
  deps.deviceInfo = r.get<DeviceInfoService>();
  deps.registrar = r.get<DeviceInfoRegistrar>();
  deps.pendingPaymentDrain = r.get<PendingPaymentSalesDrainService>();
  // A card payment the till left unsettled when it last stopped.
  if (r.isRegistered<PaymentDeviceRecoveryCoordinator>()) {
    deps.recoverPaymentDevice = [coordinator = r.get<PaymentDeviceRecoveryCoordinator>()] {
      return coordinator->recoverAndRefreshFinalizedSale();
    };
  }
  deps.hubs = r.get<HubConnectionStarter>();
  // The one forced logout of the session: the logout call to the back-end,
  // the session, permissions and business type cleared, the user sign-in and
  // the registry reset; asked of the registry when it runs.
  deps.forcedLogout = []() -> QCoro::Task<void> {
    auto refresher = Locator::instance().get<TokenRefreshService>();
    co_await refresher->handleUnauthorized();
  };
  // A linked till builds its session from its master's and watches the link.
  if (r.isRegistered<SlaveSessionBootstrapper>()) {
    auto bootstrapper = r.get<SlaveSessionBootstrapper>();
    deps.establishSlaveSession = [bootstrapper] { return bootstrapper->establish(); };
    deps.watchSlaveSessionLoss = [bootstrapper](std::function<void()> onLost) {
      bootstrapper->watchLoss(std::move(onLost));
    };
  }
  if (r.isRegistered<LocalizationCubit>()) {
    deps.loadInitialTranslations = [localization = r.get<LocalizationCubit>()] {
      return localization->loadInitialTranslations();
    };
  }
  return deps;
}

SplashCubit::SplashCubit(SplashDependencies dependencies, QObject* parent)
    : BaseCubit(SplashState{}, parent), deps_(std::move(dependencies)) {}

void SplashCubit::setScreenWidth(double width) {
  // An unchanged width sends no signal. NaN is unequal to itself, so setting it signals each time.
  if (width == screenWidth_) return;
  screenWidth_ = width;
  Q_EMIT screenWidthChanged();
}

void SplashCubit::start() {
  // `started_` is set inside the coroutine, which runs up to its first wait within this call, so a
  // second `start` already finds it true.
  if (started_) return;
  unawaited(checkTokensAndLoadTarget());
}

QCoro::Task<void> SplashCubit::checkTokensAndLoadTarget() {
  if (started_) co_return;
  // Set before the first wait, so two calls can't both get past the check, whether they come
  // through `start` or directly.
  started_ = true;
  // After a wait `this` may be gone, so from here on only these locals are used and no members.
  QPointer<SplashCubit> splash(this);
  SplashDependencies deps = deps_;
  try {
    co_await decide(splash, deps);
    co_return;
  } catch (...) {
    ProjectLogger::error(lcSplash(), QStringLiteral("❌ Splash: token/routing akışı beklenmedik hata ile durdu"),
                         currentExceptionText());
  }
  // Reached only after an exception. If the splash is gone too, the current route is left alone.
  if (!mounted(splash)) co_return;
  deps.router->replaceAll({AppRoute(kPointOfSaleLoginRoute)});
  splash->emit(SplashState{SplashPhase::routed, kPointOfSaleLoginRoute});
}

}  // namespace oklavo

#include "moc_splash_cubit.cpp"
