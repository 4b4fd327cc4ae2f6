#pragma once
#include "core/config/locator.h"

namespace oklavo {

// Registers every service of the application into `locator`, which must be
// empty, in the one fixed order. Eager singletons exist when it returns.
Locator& configureDependencies(Locator& locator = Locator::instance());

}  // namespace oklavo
