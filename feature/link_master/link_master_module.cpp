#include "feature/link_master/link_master_module.h"

#include "core/config/locator.h"
#include "core/config/registered.h"
#include "feature/link_master/cubit/pairing_scan_cubit.h"
#include "feature/link_master/link_master_routes.h"

namespace oklavo::link_master_module {

void registerPairingScanCubit(Locator& l) {
  l.registerFactory<PairingScanCubit>([] {
    // A till that runs no master has no pairing service: every code it
    // reads then ends in the failed phase.
    std::shared_ptr<QrMasterPairingService> pairing;
    try {
      pairing = registeredOrNull<QrMasterPairingService>();
    } catch (const std::exception&) {
      pairing.reset();
    }
    return std::make_shared<PairingScanCubit>(std::move(pairing));
  });
}

}  // namespace oklavo::link_master_module

namespace oklavo {

std::vector<ServiceRegistration> LinkMasterModule::services() const {
  return {{{158, 20}, QStringLiteral("PairingScanCubit"), &link_master_module::registerPairingScanCubit}};
}

// The master till's list of linked tills opens it; this build runs no master
// screen that does.
std::vector<RouteDefinition> LinkMasterModule::routes() const {
  return {routeShowing(kPairingScanRoute, QStringLiteral("qrc:/Oklavo/Feature/LinkMaster/PairingScanView.qml"))};
}

}  // namespace oklavo
