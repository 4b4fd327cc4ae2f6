#include "feature/link_slave/link_slave_module.h"

#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/service/cache_service.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/relay_sources.h"
#include "core/till_link/slave/slave_identity_store.h"
#include "core/till_link/slave/slave_link_control.h"
#include "core/till_link/slave/slave_pairing_client.h"
#include "core/till_link/slave/slave_pairing_flow.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "feature/link_slave/cubit/slave_link_cubit.h"
#include "feature/link_slave/cubit/slave_pairing_cubit.h"

namespace oklavo::link_slave_module {

void registerSlaveIdentityStore(Locator& l) {
  l.registerLazySingleton<SlaveIdentityStore>(
      [] { return std::make_shared<SlaveIdentityStore>(registered<CacheService>()); });
}

void registerSlavePairingStore(Locator& l) {
  l.registerLazySingleton<SlavePairingStore>([] {
    return std::make_shared<SlavePairingStore>(registered<CacheService>(), registered<LocalNetworkSecretStore>(),
                                               registered<SlaveIdentityStore>());
  });
}

// A new mirror of the master link for each panel.
void registerSlaveLinkCubit(Locator& l) {
  l.registerFactory<SlaveLinkCubit>([] { return std::make_shared<SlaveLinkCubit>(registered<SlaveLinkControl>()); });
}

// A new pairing flow for each panel; its holder disposes it.
void registerSlavePairingCubit(Locator& l) {
  l.registerFactory<SlavePairingCubit>([] {
    auto pairings = registered<SlavePairingStore>();
    relay::SlavePairingAccess access;
    access.loadActive = [pairings]() -> QCoro::Task<std::optional<relay::SlaveSavedPairing>> {
      const std::optional<SlavePairing> pairing = co_await pairings->load();
      if (!pairing) co_return std::nullopt;
      co_return relay::SlaveSavedPairing{pairing->deviceId, pairing->record.masterId, pairing->token};
    };
    access.remove = [pairings](QString masterId) { return pairings->remove(std::move(masterId)); };
    auto credentials =
        std::make_shared<relay::SecureSlaveRelayCredentialSource>(access, registered<LocalNetworkSecretStore>());
    auto flow = std::make_shared<SlavePairingFlow>(registered<SlaveIdentityStore>(), pairings,
                                                   registered<SlavePairingMasterFinder>()->find,
                                                   std::make_shared<SlavePairingClient>(),
                                                   registered<SlaveLinkControl>(), credentials);
    return std::make_shared<SlavePairingCubit>(flow);
  });
}

}  // namespace oklavo::link_slave_module

namespace oklavo {

std::vector<ServiceRegistration> LinkSlaveModule::services() const {
  return {
      {{52, 10}, QStringLiteral("SlaveIdentityStore"), &link_slave_module::registerSlaveIdentityStore},
      {{52, 11}, QStringLiteral("SlavePairingStore"), &link_slave_module::registerSlavePairingStore},
      {{158, 40}, QStringLiteral("SlaveLinkCubit"), &link_slave_module::registerSlaveLinkCubit},
      {{158, 41}, QStringLiteral("SlavePairingCubit"), &link_slave_module::registerSlavePairingCubit},
  };
}

}  // namespace oklavo
