/*
 * Builds the objects that connect a linked till to its master, and starts them. registerLink
 * stores factories that fetch their parts from the registry, and makes the link itself at once;
 * registerRuntime then gathers the link and the relay parts into the runtime, and startRuntime
 * sets it going. So registerLink comes before registerRuntime, and startRuntime after both. The
 * pairing, secret, identity and role stores are registered elsewhere and must be there before the
 * factory that asks for them runs.
 */
#include "app/composition/till_link_slave_wiring.h"

#include "core/config/registered.h"
#include "app/composition/till_link_slave_gateways_wiring.h"
#include "core/local_network/local_network_role.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/relay_pairing_forgetter.h"
#include "core/till_link/relay_sources.h"
#include "core/till_link/slave/avahi_dns_sd_browser.h"
#include "core/till_link/slave/local_network_slave_runtime.h"
#include "core/till_link/slave/master_discovery.h"
#include "core/till_link/slave/master_resolver.h"
#include "core/till_link/slave/same_machine_master_locator.h"
#include "core/till_link/slave/slave_identity_store.h"
#include "core/till_link/slave/slave_link_pairing_store.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave/slave_pairing_flow.h"
#include "core/till_link/slave/slave_pairing_store.h"
#include "core/till_link/slave_relay_paths.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"

namespace oklavo::till_link_slave_wiring {

namespace {

// The relay credential source's view of the saved pairings.
relay::SlavePairingAccess pairingAccessOf(std::shared_ptr<SlavePairingStore> pairings) {
  relay::SlavePairingAccess access;
  // The closure holds the store by shared pointer, so the store lives as long as the access
  // object. The pointer sits in the closure and not in the coroutine's frame, so the closure has
  // to outlive a load that is still running.
  access.loadActive = [pairings]() -> QCoro::Task<std::optional<relay::SlaveSavedPairing>> {
    const std::optional<SlavePairing> pairing = co_await pairings->load();
    // No saved pairing comes back as nullopt, so the credential source can tell it from a pairing
    // with empty fields.
    if (!pairing) co_return std::nullopt;
    co_return relay::SlaveSavedPairing{pairing->deviceId, pairing->record.masterId, pairing->token};
  };
  access.remove = [pairings](QString masterId) { return pairings->remove(std::move(masterId)); };
  return access;
}

// Every master the DNS-SD browse finds now, for the pairing flow's LAN pass.
LanMasterFinder lanMasterFinder(std::shared_ptr<MasterLocator> locator) {
  // Each call asks the locator again and keeps no result here. Two masters found give two
  // candidates in the order found, each an id with its address; none found gives an empty list.
  return [locator]() -> QCoro::Task<std::vector<SlavePairingCandidate>> {
    const std::vector<DiscoveredMaster> found = co_await locator->discover(std::nullopt);
    std::vector<SlavePairingCandidate> candidates;
    candidates.reserve(found.size());
    for (const DiscoveredMaster& master : found) candidates.push_back({master.masterId, master.address()});
    co_return candidates;
  };
}

}  // namespace

// The relay session factory is set outside the registry, and first, so it is in place before a
// factory below can make a relay part.
void registerLink(Locator& l) {
  // Every relay path of this till takes its relay tokens from a paired join
  // on the back-end's standby hub.
  relay::installStandbyRelaySessionFactory(relay::standbyHubSessionFactory());
  l.registerLazySingleton<MasterDiscovery>(
      [] { return std::make_shared<NsdMasterDiscovery>(std::make_shared<AvahiDnsSdBrowser>()); });
  l.registerLazySingleton<MasterIdentityProbe>([] { return std::make_shared<HttpMasterIdentityProbe>(); });
  // A developer's master on this machine (OKLAVO_LINK_MASTER_ADDRESS, set by
  // scripts/run's OKLAVO_RUN_LINKED=1) comes before the LAN's.
  l.registerLazySingleton<MasterLocator>([] {
    // The variable is read when the locator is made, so a later change to it goes unnoticed until
    // the registry makes a new locator.
    return SameMachineMasterLocator::wrap(std::make_shared<MdnsMasterLocator>(registered<MasterDiscovery>()),
                                          qEnvironmentVariable("OKLAVO_LINK_MASTER_ADDRESS"));
  });
  l.registerLazySingleton<MasterResolver>(
      [] { return std::make_shared<MasterResolver>(registered<MasterIdentityProbe>(), registered<MasterLocator>()); });
  l.registerLazySingleton<relay::SlaveRelayCredentialSource>([] {
    // The active pairing and the relay secrets live in two stores; the source is given both, the
    // pairings through the narrow load-and-remove view.
    return std::make_shared<relay::SecureSlaveRelayCredentialSource>(pairingAccessOf(registered<SlavePairingStore>()),
                                                                     registered<LocalNetworkSecretStore>());
  });
  // Over the app environment's back-end address and the installed standby
  // sessions.
  l.registerLazySingleton<relay::SlaveRelayLinkPath>([] {
    return std::make_shared<relay::HubSlaveRelayLinkPath>(registered<relay::SlaveRelayCredentialSource>(),
                                                          relay::SlaveRelayPathOptions{});
  });
  l.registerLazySingleton<relay::SavedMasterRelayOpener>([] {
    return std::make_shared<relay::HubSavedMasterRelayOpener>(registered<LocalNetworkSecretStore>(),
                                                              relay::SlaveRelayPathOptions{});
  });
  l.registerLazySingleton<relay::SlavePairingForgetter>([] {
    relay::HubSlavePairingForgetter::Options options;
    options.secrets = registered<LocalNetworkSecretStore>();
    // The identity store is looked up once, when the forgetter is made, but the device id is
    // loaded anew on each call.
    options.slaveDeviceId = [identity = registered<SlaveIdentityStore>()]() -> QCoro::Task<QString> {
      const SlaveIdentity loaded = co_await identity->load();
      co_return loaded.deviceId;
    };
    return std::make_shared<relay::HubSlavePairingForgetter>(std::move(options));
  });
  // The link only builds itself here; the runtime starts it.
  l.registerSingleton<SlaveMasterLink>([] {
    // Making the link now also makes the resolver, and through it the identity probe, the locator
    // and the discovery. Their registrations therefore have to stand above this one, lazy as they
    // are, and the pairing store must be registered before registerLink is called.
    return std::make_shared<SlaveMasterLink>(std::make_shared<StoredSlaveLinkPairings>(registered<SlavePairingStore>()),
                                             registered<MasterResolver>());
  });
  // The same object under another type, not a second link: what is done through SlaveLinkControl
  // happens to the link the runtime holds.
  l.registerLazySingleton<SlaveLinkControl>([] { return registered<SlaveMasterLink>(); });
  l.registerLazySingleton<SlavePairingMasterFinder>([] {
    // Uses the registered locator, so pairing searches through the same developer-address wrapping
    // as the resolver does.
    return std::make_shared<SlavePairingMasterFinder>(SlavePairingMasterFinder{lanMasterFinder(registered<MasterLocator>())});
  });
}

// The factory runs within this call, so the lazy relay path, opener and forgetter are made here
// too.
void registerRuntime(Locator& l) {
  l.registerSingleton<LocalNetworkSlaveRuntime>(
      [] {
        LocalNetworkSlaveRuntime::Parts parts;
        // The role is resolved when the runtime asks, not when it is wired.
        parts.role = [roles = registered<LocalNetworkRoleStore>()]() -> QCoro::Task<LocalNetworkRole> {
          const LocalNetworkRole role = co_await roles->resolve();
          co_return role;
        };
        parts.link = registered<SlaveMasterLink>();
        parts.relayPath = registered<relay::SlaveRelayLinkPath>();
        parts.savedOpener = registered<relay::SavedMasterRelayOpener>();
        parts.forgetter = registered<relay::SlavePairingForgetter>();
        // The one part that may be null: without a registered session mode controller the runtime
        // is still built.
        parts.sessionModes = registeredOrNull<SessionModeController>();
        // Looked up when the runtime starts and stops: the sales relay is
        // registered after the runtime.
        parts.startSalesRelay = &till_link_slave_gateways_wiring::startSalesRelay;
        parts.stopSalesRelay = &till_link_slave_gateways_wiring::stopSalesRelay;
        return std::make_shared<LocalNetworkSlaveRuntime>(std::move(parts));
      },
      [](LocalNetworkSlaveRuntime& runtime) -> QCoro::Task<void> {
        // A registry reset awaits this function, so a failed shutdown is logged and goes no
        // further; rethrown, it would reach the code that awaits the dispose.
        try {
          co_await runtime.shutdown();
        } catch (...) {
          ProjectLogger::error(QStringLiteral("⚠️ LocalNetworkSlaveRuntime stop hatası: ") + currentExceptionText());
        }
      });
}

void startRuntime() {
  LocalNetworkSlaveRuntime::startInBackground(registeredOrNull<LocalNetworkSlaveRuntime>());
}

}  // namespace oklavo::till_link_slave_wiring
