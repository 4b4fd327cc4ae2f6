#include "core/service/hub_connection_starter.h"

#include <exception>
#include <vector>

#include "core/utils/project_logger.h"

namespace oklavo {

QString persistentHubName(PersistentHub hub) {
  switch (hub) {
    case PersistentHub::basket: return QStringLiteral("BasketPersistentHub");
    case PersistentHub::sales: return QStringLiteral("SalesPersistentHub");
    case PersistentHub::collection: return QStringLiteral("CollectionPersistentHub");
  }
  return {};
}

void InactiveHubConnectionStarter::startConnectivityCoordinator() {
  ProjectLogger::info(lcHubs(), QStringLiteral("HubConnectionStarter: hub istemcileri bu sürümde yok, koordinatör başlatılmadı"));
}

QCoro::Task<void> InactiveHubConnectionStarter::connect(PersistentHub hub) {
  ProjectLogger::info(lcHubs(), QStringLiteral("HubConnectionStarter: hub istemcileri bu sürümde yok, %1 bağlanmadı")
                          .arg(persistentHubName(hub)));
  co_return;
}

QCoro::Task<void> InactiveHubConnectionStarter::initializeEvents(PersistentHub hub) {
  ProjectLogger::info(lcHubs(), QStringLiteral("HubConnectionStarter: hub istemcileri bu sürümde yok, %1 olayları kurulmadı")
                          .arg(persistentHubName(hub)));
  co_return;
}

QCoro::Task<void> startPersistentHub(std::shared_ptr<HubConnectionStarter> starter, PersistentHub hub,
                                     HubStartOrigin origin) {
  const QString prefix = origin == HubStartOrigin::splash ? QStringLiteral("Splash") : QStringLiteral("Login");
  const QString name = persistentHubName(hub);
  QString failure;
  try {
    co_await starter->connect(hub);
    if (origin == HubStartOrigin::splash && !starter->isConnected(hub)) {
      ProjectLogger::info(lcHubs(), QStringLiteral("⚠️ %1: %2 bağlanamadı, initialize atlandı").arg(prefix, name));
      co_return;
    }
    co_await starter->initializeEvents(hub);
    ProjectLogger::info(lcHubs(), QStringLiteral("✅ %1: %2 bağlantısı tamamlandı").arg(prefix, name));
    co_return;
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  } catch (...) {
    failure = QStringLiteral("unknown error");
  }
  ProjectLogger::error(lcHubs(), QStringLiteral("⚠️ %1: %2 bağlantısı hatası: %3").arg(prefix, name, failure));
}

QCoro::Task<void> startAllPersistentHubs(std::shared_ptr<HubConnectionStarter> starter, HubStartOrigin origin) {
  starter->startConnectivityCoordinator();
  std::vector<QCoro::Task<void>> running;
  for (PersistentHub hub : {PersistentHub::basket, PersistentHub::sales, PersistentHub::collection}) {
    running.push_back(startPersistentHub(starter, hub, origin));
  }
  for (auto& task : running) co_await std::move(task);
}

}  // namespace oklavo
