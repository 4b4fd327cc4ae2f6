// The services the code asks the registry for where they may be missing
// (`isRegistered`, `ifRegistered`, `optionalService`) and that no
// registration provides yet: each is an open end (core/config/open_ends.h)
// until its subsystem registers it. scripts/check_open_ends.py (CTest
// `open_ends_ports`) fails for such a lookup whose type is neither
// registered anywhere nor named here.

#include "core/config/locator.h"
#include "core/config/open_ends.h"
#include "core/payment_flow/payment_flow_ports.h"
#include "core/till_link/slave/slave_api_session_provider.h"
#include "core/till_link/slave_collection_gateway.h"
#include "core/till_link/till_link_ports.h"
#include "feature/basket/service/basket_links.h"

#define OKLAVO_REGISTRY_PORT(Type) \
  OKLAVO_OPEN_END("registry " #Type, [] { return ::oklavo::Locator::instance().isRegistered<Type>(); })

namespace oklavo {

OKLAVO_REGISTRY_PORT(MasterTillPayment)
OKLAVO_REGISTRY_PORT(SlaveApiSessionProvider)
OKLAVO_REGISTRY_PORT(SlaveCollectionGateway)
OKLAVO_REGISTRY_PORT(SlaveSalesRelay)

}  // namespace oklavo
