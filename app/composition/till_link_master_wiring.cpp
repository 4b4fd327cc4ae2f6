#include "app/composition/till_link_master_wiring.h"

#include "core/config/registered.h"
#include "core/service/cache_service.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/master/local_network_database.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master/master_settings_repository.h"
#include "core/till_link/master/paired_device_registry.h"
#include "core/till_link/master/paired_device_store.h"

namespace oklavo::till_link_master_wiring {

void registerServices(Locator& l) {
  l.registerSingleton<MasterSettingsRepository>(
      [] { return std::make_shared<MasterSettingsRepository>(registered<CacheService>()); });
  // Opened on first use only.
  l.registerSingleton<LocalNetworkDatabase>([] { return std::make_shared<LocalNetworkDatabase>(); });
  l.registerSingleton<PairedDeviceStore>(
      [] { return std::make_shared<SqlitePairedDeviceStore>(registered<LocalNetworkDatabase>()); });
  l.registerSingleton<PairedDeviceRegistry>([] {
    return std::make_shared<PairedDeviceRegistry>(registered<PairedDeviceStore>(), registered<LocalNetworkSecretStore>(),
                                                  registered<MasterSettingsRepository>());
  });
  l.registerSingleton<MasterRequestDeduplicator>(
      [] { return MasterRequestDeduplicator::persisted(registered<LocalNetworkDatabase>()); });
}

}  // namespace oklavo::till_link_master_wiring
