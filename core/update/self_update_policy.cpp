/*
 * Allows self-update for every configuration except a production one of the POS client type.
 */
#include "core/update/self_update_policy.h"

namespace oklavo {

bool SelfUpdatePolicy::isEnabledFor(const AppConfiguration& configuration) {
  return !(configuration.isProduction() && configuration.clientType() == ClientType::POS);
}

// The short circuit avoids reading current() before a configuration is set.
bool SelfUpdatePolicy::isEnabled() { return AppEnvironment::isSet() && isEnabledFor(AppEnvironment::current()); }

}  // namespace oklavo
