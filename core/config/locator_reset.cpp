#include "core/config/injection.h"
#include "core/config/locator.h"
#include "core/service/cache_service.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {
int g_resetGeneration = 0;

QString describeCurrent() {
  try {
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}
}  // namespace

int Locator::resetGeneration() { return g_resetGeneration; }

QCoro::Task<void> Locator::reset() {
  auto& locator = instance();
  ProjectLogger::info(QStringLiteral("🔄 Locator reset başlatılıyor..."));
  try {
    co_await locator.clear();
    ProjectLogger::info(QStringLiteral("Locator temizlendi"));

    configureDependencies(locator);
    ProjectLogger::info(QStringLiteral("Locator yeniden yapılandırıldı"));

    co_await locator.get<CacheService>()->init();
    ProjectLogger::info(QStringLiteral("✅ CacheService yeniden initialize edildi"));
  } catch (...) {
    ProjectLogger::error(QStringLiteral("❌ Locator reset hatası"), describeCurrent());
    throw;
  }
  ++g_resetGeneration;
  ProjectLogger::info(QStringLiteral("✅ Locator reset tamamlandı"));
}

}  // namespace oklavo
