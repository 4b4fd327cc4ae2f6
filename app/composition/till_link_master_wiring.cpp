#include "app/composition/till_link_master_wiring.h"

#include "core/config/registered.h"
#include "core/service/cache_service.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/master/local_network_database.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master/master_settings_repository.h"
#include "core/till_link/master/paired_device_registry.h"
#include "core/till_link/master/paired_device_store.h"
#include "core/cache/token_cache.h"
#include "core/till_link/master/local_network_master_runtime.h"
#include "core/till_link/master/master_api_request_handler.h"
#include "core/till_link/master/master_collection_request_handler.h"
#include "core/till_link/master/master_pairing_service.h"
#include "core/till_link/master/master_payment_request_handler.h"
#include "core/till_link/master/master_sales_request_handler.h"
#include "core/till_link/master/master_service_advertiser.h"
#include "core/till_link/master_relay_coordinator.h"
#include "core/till_link/master_relay_registrar.h"
#include "core/till_link/relay_sources.h"
#include "core/utils/project_logger.h"
#include "feature/point_of_sale_login/public/sales_point_identity_info_cubit.h"
#include "core/utils/unawaited.h"
#include "core/local_network/local_network_role.h"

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

namespace {

// The developer option's role: this till may and should be master.
LocalNetworkMasterRuntime::RoleSource developerMasterRole() {
  return {[]() -> QCoro::Task<std::optional<LocalNetworkRole>> { co_return LocalNetworkRole::master; },
          [] { return DeviceCapabilities{true}; }};
}

// The sales point's name and number for PAIR_OK, from the identity the till
// sign-in loads (the server waits at most 3 s for it).
QCoro::Task<std::optional<MasterIdentity>> salesPointIdentity() {
  auto identity = registeredOrNull<SalesPointIdentityInfoCubit>();
  if (!identity) co_return std::nullopt;
  co_await identity->loadIdentityInfo();
  const SalesPointIdentityInfoState& state = identity->state();
  if (!state.isLoaded() || !state.data || !state.data->result) co_return std::nullopt;
  co_return MasterIdentity{state.data->result->salesPointName, state.data->result->salesPointId};
}

std::shared_ptr<relay::HubMasterRelayCoordinator> relayCoordinator() {
  auto settings = registered<CacheService>();
  auto tokens = registered<TokenCache>();
  relay::HubMasterRelayCoordinator::Options options;
  options.role = relay::RelayRole::master;
  options.pairings = std::make_shared<relay::StoredRelayPairingSource>(settings);
  options.baseUrls = std::make_shared<relay::PersistedRelayBaseUrlSource>(settings);
  options.tokens = std::make_shared<relay::PinLoginPreferredRelayTokenSource>(
      relay::pinLoginRelayTokenSource(tokens, settings), relay::salesPointRelayTokenSource(tokens, settings));
  return std::make_shared<relay::HubMasterRelayCoordinator>(std::move(options));
}

}  // namespace

void registerRuntime(Locator& l) {
  l.registerSingleton<LocalNetworkMasterRuntime>(
      [] {
        const bool developerMaster = qEnvironmentVariable("OKLAVO_LINK_MASTER") == QLatin1String("1");
        LocalNetworkMasterRuntime::Options options;
        options.role = developerMaster
                           ? developerMasterRole()
                           : LocalNetworkMasterRuntime::programRoleSource(registered<LocalNetworkRoleStore>(),
                                                                          registered<LocalNetworkCapabilityResolver>());
        LocalMasterServer::Options& server = options.server;
        server.registry = registered<PairedDeviceRegistry>();
        server.settings = registered<MasterSettingsRepository>();
        server.deduplicator = registered<MasterRequestDeduplicator>();
        // The executors and the pairing service of the master, where registered.
        server.pairing = registeredOrNull<MasterPairingService>();
        server.api = registeredOrNull<MasterApiRequestHandler>();
        server.payment = registeredOrNull<MasterPaymentRequestHandler>();
        server.sales = registeredOrNull<MasterSalesRequestHandler>();
        server.collection = registeredOrNull<MasterCollectionRequestHandler>();
        server.slaveLimit = [registry = server.registry]() -> QCoro::Task<std::optional<int>> {
          co_return co_await registry->maxConnectedSlaves();
        };
        server.identity = &salesPointIdentity;
        options.advertiser = std::make_shared<NsdMasterServiceAdvertiser>();
        options.relayCoordinator = &relayCoordinator;
        options.registrar = registeredOrNull<relay::MasterRelayRegistrar>();
        bool portOk = false;
        const uint port = qEnvironmentVariable("OKLAVO_LINK_MASTER_PORT").toUInt(&portOk);
        options.fallbackPort = portOk && port > 0 && port < 65536 ? quint16(port) : quint16(5090);
        auto runtime = std::make_shared<LocalNetworkMasterRuntime>(std::move(options));
        unawaited(runtime->startIfConfigured());
        return runtime;
      },
      [](LocalNetworkMasterRuntime& runtime) -> QCoro::Task<void> {
        try {
          co_await runtime.shutdownServerOnly();
        } catch (const std::exception& e) {
          ProjectLogger::error(QStringLiteral("⚠️ LocalNetworkMasterRuntime stop hatası: %1").arg(QString::fromUtf8(e.what())));
        }
      });
}

}  // namespace oklavo::till_link_master_wiring
