/*
 * Connects the linked-till screens to the application: one function per type puts a builder into
 * the locator, services() lists those functions and routes() names the scan page. The builders
 * look up the parts they need when an object is made, not when the builder is registered.
 */
#include "feature/link_master/link_master_module.h"

#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/till_link/master/local_network_master_runtime.h"
#include "core/till_link/master/master_pairing_service.h"
#include "core/till_link/master/master_settings_repository.h"
#include "core/till_link/master/paired_device_registry.h"
#include "core/till_link/master_relay_registrar.h"
#include "feature/link_master/cubit/connected_devices_cubit.h"
#include "feature/link_master/cubit/pairing_scan_cubit.h"
#include "feature/link_master/link_master_routes.h"
#include "feature/link_master/service/master_device_controller.h"

namespace oklavo::link_master_module {

void registerPairingScanCubit(Locator& l) {
  l.registerFactory<PairingScanCubit>([] {
    // A till that runs no master has no pairing service: every code it
    // reads then ends in the failed phase.
    std::shared_ptr<QrMasterPairingService> pairing;
    // A lookup that throws counts as a missing service, so the screen's state holder is still
    // built and can show the failure.
    try {
      pairing = registeredOrNull<QrMasterPairingService>();
    } catch (const std::exception&) {
      pairing.reset();
    }
    return std::make_shared<PairingScanCubit>(std::move(pairing));
  });
}

void registerConnectedDevicesCubit(Locator& l) {
  l.registerFactory<ConnectedDevicesCubit>([] {
    // Nothing is caught here, unlike in the scan's builder: an exception from either lookup
    // reaches whoever asked for the cubit.
    return std::make_shared<ConnectedDevicesCubit>(registered<MasterDeviceController>(),
                                                   registered<MasterPairingService>());
  });
}

void registerMasterDeviceController(Locator& l) {
  l.registerFactory<MasterDeviceController>([] {
    // The parts are given by position and must keep the order of Parts; the registrar alone is
    // looked up as optional, since a till without relay jobs has none.
    return std::make_shared<MasterDeviceController>(MasterDeviceController::Parts{
        registered<PairedDeviceRegistry>(), registered<LocalNetworkMasterRuntime>(),
        registered<MasterSettingsRepository>(), registeredOrNull<relay::MasterRelayRegistrar>()});
  });
}

void registerMasterServiceBridge(Locator& l) {
  // A singleton, unlike the three factories above, because its flag has to be the same one for the
  // whole process.
  l.registerSingleton<MasterServiceBridge>([] { return std::make_shared<MasterServiceBridge>(); });
}

}  // namespace oklavo::link_master_module

namespace oklavo {

std::vector<ServiceRegistration> LinkMasterModule::services() const {
  return {{{158, 20}, QStringLiteral("PairingScanCubit"), &link_master_module::registerPairingScanCubit},
          {{158, 21}, QStringLiteral("ConnectedDevicesCubit"), &link_master_module::registerConnectedDevicesCubit},
          {{158, 22}, QStringLiteral("MasterDeviceController"), &link_master_module::registerMasterDeviceController},
          {{158, 23}, QStringLiteral("MasterServiceBridge"), &link_master_module::registerMasterServiceBridge}};
}

// The master till's list of linked tills opens it; this build runs no master
// screen that does.
std::vector<RouteDefinition> LinkMasterModule::routes() const {
  return {routeShowing(kPairingScanRoute, QStringLiteral("qrc:/Oklavo/Feature/LinkMaster/PairingScanView.qml"))};
}

}  // namespace oklavo
