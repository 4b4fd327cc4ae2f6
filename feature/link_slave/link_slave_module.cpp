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
#include "core/till_link/slave_relay_paths.h"
#include "core/till_link/standby_session.h"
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
    // The link wiring's credential source: the relay entries of the saved
    // pairings in the link secret store.
    auto credentials = registered<relay::SlaveRelayCredentialSource>();
    // The relay road: the standby room on the back-end's standby hub and a
    // relay pairing path of this flow's own (both at the app environment's
    // address).
    SlavePairingFlowOptions options;
    options.relay.standbyRoom = [](relay::StandbyJoin join) {
      relay::SlaveStandbySession::Options room;
      room.join = std::move(join);
      return std::make_shared<relay::SlaveStandbySession>(std::move(room));
    };
    options.relay.pairingPath = std::make_shared<relay::HubSlaveRelayPairingPath>(relay::SlaveRelayPathOptions{});
    auto flow = std::make_shared<SlavePairingFlow>(registered<SlaveIdentityStore>(), pairings,
                                                   registered<SlavePairingMasterFinder>()->find,
                                                   std::make_shared<SlavePairingClient>(),
                                                   registered<SlaveLinkControl>(), credentials, options);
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
