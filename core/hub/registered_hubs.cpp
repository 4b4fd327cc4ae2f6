/*
 * Looks up each hub service only if the registry has already built it, then either takes them down
 * or asks each to check its connection.
 */
#include "core/hub/registered_hubs.h"

#include "core/config/locator.h"
#include "core/hub/persistent_hub_service.h"

namespace oklavo::hub {

namespace {
template <typename Service>
std::shared_ptr<Service> built() {
  auto& registry = Locator::instance();
  return registry.isBuilt<Service>() ? registry.get<Service>() : nullptr;
}
}  // namespace

QCoro::Task<void> disconnectRegisteredHubs() {
  // Taken before the first wait: a reset may clear the registry meanwhile.
  const std::shared_ptr<PersistentHubService> hubs[] = {built<SalesPersistentHubService>(), built<BasketPersistentHubService>(),
                                                        built<CollectionPersistentHubService>()};
  // One hub after another: the next starts to go down only when the previous is done. The array
  // keeps the services alive across the waits.
  for (const auto& hub : hubs) {
    if (hub) co_await hub->disconnect();
  }
}

void connectRegisteredHubsIfNeeded() {
  if (auto hub = built<SalesPersistentHubService>()) hub->connectIfNeeded();
  if (auto hub = built<BasketPersistentHubService>()) hub->connectIfNeeded();
  if (auto hub = built<CollectionPersistentHubService>()) hub->connectIfNeeded();
}

}  // namespace oklavo::hub
