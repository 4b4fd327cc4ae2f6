#pragma once
// The till link's parts the sales hub looks up in the service registry;
// none where the till link registers none (then the hub works on its own).

#include <memory>

#include "core/config/locator.h"
#include "core/service/cache_service.h"
#include "core/till_link/till_link_ports.h"

namespace oklavo::hub::tilllink {

inline std::shared_ptr<MasterRelayCoordinator> masterRelay() {
  auto& registry = Locator::instance();
  return registry.isRegistered<MasterRelayCoordinator>() ? registry.get<MasterRelayCoordinator>() : nullptr;
}

inline std::shared_ptr<MasterSalesRequestExecutor> requestExecutor() {
  auto& registry = Locator::instance();
  return registry.isRegistered<MasterSalesRequestExecutor>() ? registry.get<MasterSalesRequestExecutor>() : nullptr;
}

inline std::shared_ptr<SlaveSalesRelay> slaveRelay() {
  auto& registry = Locator::instance();
  return registry.isRegistered<SlaveSalesRelay>() ? registry.get<SlaveSalesRelay>() : nullptr;
}

// The settings store, which keeps the pairing records.
inline std::shared_ptr<CacheService> settings() {
  auto& registry = Locator::instance();
  return registry.isRegistered<CacheService>() ? registry.get<CacheService>() : nullptr;
}

}  // namespace oklavo::hub::tilllink
