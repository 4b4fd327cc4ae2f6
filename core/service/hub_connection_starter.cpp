/*
 * Brings up the three persistent hubs and keeps one hub's failure from stopping the others.
 * startAllPersistentHubs starts the coordinator and then one startPersistentHub task per hub,
 * which goes through the starter to connect and set up events. LiveHubConnectionStarter maps each
 * enum value to a service and an event callable, either of which may be empty.
 */
#include "core/service/hub_connection_starter.h"

#include <exception>
#include <vector>

#include "core/hub/hub_connectivity_coordinator.h"
#include "core/hub/persistent_hub_service.h"
#include "core/utils/project_logger.h"

namespace oklavo {

QString persistentHubName(PersistentHub hub) {
  switch (hub) {
    case PersistentHub::basket: return QStringLiteral("BasketPersistentHub");
    case PersistentHub::sales: return QStringLiteral("SalesPersistentHub");
    case PersistentHub::collection: return QStringLiteral("CollectionPersistentHub");
  }
  // Reached only for a value outside the enum, which gives an empty name.
  return {};
}

LiveHubConnectionStarter::LiveHubConnectionStarter(std::shared_ptr<hub::HubConnectivityCoordinator> coordinator, Hub basket,
                                                   Hub sales, Hub collection)
    : coordinator_(std::move(coordinator)), basket_(std::move(basket)), sales_(std::move(sales)), collection_(std::move(collection)) {}

const LiveHubConnectionStarter::Hub& LiveHubConnectionStarter::of(PersistentHub hub) const {
  switch (hub) {
    case PersistentHub::basket: return basket_;
    case PersistentHub::sales: return sales_;
    case PersistentHub::collection: return collection_;
  }
  return sales_;
}

void LiveHubConnectionStarter::startConnectivityCoordinator() {
  if (coordinator_) coordinator_->start();
}

QCoro::Task<void> LiveHubConnectionStarter::connect(PersistentHub hub) {
  // Copying the pointer keeps the service alive until the awaited connect ends. A hub without a
  // service is skipped here and reported as not connected by isConnected.
  auto service = of(hub).service;
  if (service) co_await service->connect();
}

bool LiveHubConnectionStarter::isConnected(PersistentHub hub) const {
  const auto& service = of(hub).service;
  return service && service->isConnected();
}

QCoro::Task<void> LiveHubConnectionStarter::initializeEvents(PersistentHub hub) {
  // The copy keeps the callable, with whatever it captured, alive while its task is suspended. A
  // lambda coroutine reads its captures from the lambda object itself.
  auto initialize = of(hub).initializeEvents;
  if (!initialize) {
    ProjectLogger::info(lcHubs(), QStringLiteral("HubConnectionStarter: %1 için mesaj katmanı yok, olaylar kurulmadı")
                                      .arg(persistentHubName(hub)));
    co_return;
  }
  co_await initialize();
}

QCoro::Task<void> startPersistentHub(std::shared_ptr<HubConnectionStarter> starter, PersistentHub hub,
                                     HubStartOrigin origin) {
  const QString prefix = origin == HubStartOrigin::splash ? QStringLiteral("Splash") : QStringLiteral("Login");
  const QString name = persistentHubName(hub);
  QString failure;
  try {
    co_await starter->connect(hub);
    // A connect that returns normally does not prove a link, so the state is asked separately.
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
  // An exception here leaves before a hub task has been created.
  starter->startConnectivityCoordinator();
  std::vector<QCoro::Task<void>> running;
  for (PersistentHub hub : {PersistentHub::basket, PersistentHub::sales, PersistentHub::collection}) {
    // A QCoro task starts running when it is called, so all three are under way before the first
    // is awaited.
    running.push_back(startPersistentHub(starter, hub, origin));
  }
  // Awaiting in order takes about as long as the slowest hub. startPersistentHub catches failures
  // of connecting and event setup itself, so one failed hub does not cut short the wait for the
  // rest.
  for (auto& task : running) co_await std::move(task);
}

}  // namespace oklavo
