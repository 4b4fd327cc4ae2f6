// The services the code asks the registry for where they may be missing
// (`isRegistered`, `ifRegistered`, `optionalService`) and that no
// registration provides yet: each is an open end (core/config/open_ends.h)
// until its subsystem registers it. scripts/check_open_ends.py (CTest
// `open_ends_ports`) fails for such a lookup whose type is neither
// registered anywhere nor named here.

#include "core/config/locator.h"
#include "core/config/open_ends.h"

#define OKLAVO_REGISTRY_PORT(Type) \
  OKLAVO_OPEN_END("registry " #Type, [] { return ::oklavo::Locator::instance().isRegistered<Type>(); })

namespace oklavo {

// None is open now.

}  // namespace oklavo
