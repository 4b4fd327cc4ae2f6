#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/hub/hub_connectivity_coordinator.h"
#include "core/hub/persistent_hub_service.h"
#include "core/router/app_router.h"
#include "core/service/cache_service.h"
#include "core/till_link/slave/local_network_slave_runtime.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {
int g_resetGeneration = 0;

void restoreRouter(Locator& locator, const std::shared_ptr<AppRouter>& keptRouter) {
  if (!keptRouter) return;
  try {
    if (locator.isRegistered<AppRouter>()) locator.unregister<AppRouter>();
    locator.registerLazySingleton<AppRouter>([keptRouter] { return keptRouter; });
    ProjectLogger::info(lcRegistry(), QStringLiteral("✅ AppRouter eski instance ile değiştirildi (navigation stack korundu)"));
  } catch (...) {
    ProjectLogger::error(lcRegistry(), QStringLiteral("⚠️ AppRouter değiştirme hatası: ") + currentExceptionText());
  }
}
// Waits for one hub service's disconnect and logs how it went; a failure is
// logged and goes no further.
template <typename Hub>
QCoro::Task<void> disconnectHub(Locator& locator, QString name) {
  if (!locator.isRegistered<Hub>()) co_return;
  try {
    const std::shared_ptr<Hub> service = locator.get<Hub>();
    co_await service->disconnect();
    ProjectLogger::info(lcRegistry(), QStringLiteral("✅ ") + name + QStringLiteral(" bağlantısı kapatıldı"));
  } catch (...) {
    ProjectLogger::error(lcRegistry(), QStringLiteral("⚠️ ") + name + QStringLiteral(" disconnect hatası: ") +
                                           currentExceptionText());
  }
}
}  // namespace

int Locator::resetGeneration() { return g_resetGeneration; }

QCoro::Task<void> Locator::stopConnections() {
  auto& locator = instance();
  // The coordinator stops first, so that it brings no hub up again.
  if (locator.isRegistered<hub::HubConnectivityCoordinator>()) {
    try {
      co_await locator.get<hub::HubConnectivityCoordinator>()->stop();
    } catch (...) {
      ProjectLogger::error(lcRegistry(), QStringLiteral("⚠️ HubConnectivityCoordinator stop hatası: ") + currentExceptionText());
    }
  }
  // Each hub on its own: one that fails to close does not keep the next open.
  co_await disconnectHub<hub::SalesPersistentHubService>(locator, QStringLiteral("SalesPersistentHub"));
  co_await disconnectHub<hub::CollectionPersistentHubService>(locator, QStringLiteral("CollectionPersistentHub"));
  co_await disconnectHub<hub::BasketPersistentHubService>(locator, QStringLiteral("BasketPersistentHub"));
}

QCoro::Task<void> Locator::reset() {
  auto& locator = instance();
  ProjectLogger::info(lcRegistry(), QStringLiteral("🔄 Locator reset başlatılıyor..."));
  // The hubs go down before the registry is cleared; the new hub services
  // stay disconnected until the next sign-in.
  co_await stopConnections();
  // The router survives the reset, so the screen stack stays as it is.
  std::shared_ptr<AppRouter> keptRouter;
  try {
    if (locator.isRegistered<AppRouter>()) {
      keptRouter = locator.get<AppRouter>();
      locator.unregister<AppRouter>();
      ProjectLogger::info(lcRegistry(), QStringLiteral("✅ AppRouter saklandı (reset'ten hariç tutulacak)"));
    }
  } catch (...) {
    ProjectLogger::error(lcRegistry(), QStringLiteral("⚠️ AppRouter saklama hatası: ") + currentExceptionText());
  }
  try {
    co_await locator.clear();
    ProjectLogger::info(lcRegistry(), QStringLiteral("Locator temizlendi"));

    if (!locator.configuration_) throw std::logic_error("the registry has no configuration to rebuild it with");
    locator.configuration_(locator);
    ProjectLogger::info(lcRegistry(), QStringLiteral("Locator yeniden yapılandırıldı"));

    co_await locator.get<CacheService>()->init();
    ProjectLogger::info(lcRegistry(), QStringLiteral("✅ CacheService yeniden initialize edildi"));
    co_await locator.get<TokenCache>()->init();
  } catch (...) {
    ProjectLogger::error(lcRegistry(), QStringLiteral("❌ Locator reset hatası"), currentExceptionText());
    // Whatever failed, the screens keep their router: without it no later
    // step could navigate any more.
    restoreRouter(locator, keptRouter);
    throw;
  }
  restoreRouter(locator, keptRouter);
  // The new linked-till runtime starts in the background, as at start-up;
  // the old one was shut down by its dispose function while clearing.
  if (locator.isRegistered<LocalNetworkSlaveRuntime>()) {
    LocalNetworkSlaveRuntime::startInBackground(locator.get<LocalNetworkSlaveRuntime>());
  }
  ++g_resetGeneration;
  ProjectLogger::info(lcRegistry(), QStringLiteral("✅ Locator reset tamamlandı"));
}

}  // namespace oklavo
