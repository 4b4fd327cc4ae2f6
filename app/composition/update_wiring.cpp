/*
 * Registers the two update services and gives the rest of the program plain functions to trigger
 * them. Both services share one dialogs object as their presenter. Each trigger looks its service
 * up at the moment of the call and does nothing when it is not registered, so no caller has to
 * hold a service across a registry reset. CacheService must be registered before registerServices,
 * as the patch service takes it as its settings.
 */
#include "app/composition/update_wiring.h"

#include "core/config/app_environment.h"
#include "core/config/build_info.h"
#include "core/config/registered.h"
#include "core/service/cache_service.h"
#include "core/update/patch_update_service.h"
#include "core/update/update_platform.h"
#include "core/update/windows_update_service.h"
#include "core/utils/unawaited.h"
#include "kit/platform/desktop_platform.h"
#include "kit/widgets/update_dialogs.h"

namespace oklavo::update_wiring {

namespace {

// The dialogs live for the whole process: a registry reset replaces the
// services, not the screens.
std::shared_ptr<UpdateDialogs> dialogs() {
  // The holder is allocated once and never freed, so no static destructor takes the dialogs down
  // at exit.
  static auto* shared = new std::shared_ptr<UpdateDialogs>(std::make_shared<UpdateDialogs>());
  return *shared;
}

// The configured update server; a test run names one of its own machine
// (OKLAVO_UPDATE_HOST), as it does for the partner app.
QString updateHost() {
  const QString configured = qEnvironmentVariable("OKLAVO_UPDATE_HOST");
  // An unset variable and an empty one count the same: both fall back to the host built into the
  // program.
  return configured.isEmpty() ? build_info::updateHost() : configured;
}

}  // namespace

void registerServices(Locator& locator) {
  locator.registerSingleton<WindowsUpdateService>([] {
    WindowsUpdateService::Deps deps;
    deps.presenter = dialogs();
    deps.platform = makeSystemUpdatePlatform(systemUpdatePlatformSettings());
    deps.updateHost = updateHost();
    // A try-out's update server on this machine speaks plain http.
    if (const http::DownloadPolicy policy = WindowsUpdateService::downloadPolicyFor(deps.updateHost);
        policy.allowLoopbackHttp) {
      // Set just for a host whose policy allows loopback http; for other hosts the downloader
      // stays as Deps leaves it.
      deps.downloader = std::make_shared<http::UrlDownloader>(policy);
    }
    // Read on each call, so a version set after the service was built is still seen; until the
    // environment is set the answer is an empty string.
    deps.runningVersion = [] { return AppEnvironment::isSet() ? AppEnvironment::current().version() : QString(); };
    return std::make_shared<WindowsUpdateService>(std::move(deps));
  });
  locator.registerSingleton<UpdateService>([] {
    UpdateService::Deps deps;
    deps.settings = registered<CacheService>();
    deps.client = std::make_shared<UnavailablePatchUpdateClient>();
    deps.presenter = dialogs();
    deps.restart = [] { return AppRestarter::restartAndExit(); };
    return std::make_shared<UpdateService>(std::move(deps));
  });
}

void silentCheck() {
  // Not awaited: the caller goes on at once and gets no result.
  if (const auto service = registeredOrNull<WindowsUpdateService>()) unawaited(service->checkForUpdate(true));
}

// Unlike silentCheck this awaits the check, so whoever awaits it resumes once the check is over.
QCoro::Task<void> checkForAppUpdate() {
  if (const auto service = registeredOrNull<WindowsUpdateService>()) co_await service->checkForUpdate(false);
}

QCoro::Task<void> checkAndApplyPatch() {
  if (const auto service = registeredOrNull<UpdateService>()) co_await service->checkAndApply(true);
}

void startPolling() {
  if (const auto service = registeredOrNull<UpdateService>()) service->startPolling();
}

void stopPolling() {
  if (const auto service = registeredOrNull<UpdateService>()) service->stopPolling();
}

}  // namespace oklavo::update_wiring
