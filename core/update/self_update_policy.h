#pragma once
// Whether this till updates itself: not a production till of the POS
// client type (those are updated by their operator).

#include "core/config/app_environment.h"

namespace oklavo {

class SelfUpdatePolicy {
 public:
  // The current configuration; false before one is set.
  static bool isEnabled();
  static bool isEnabledFor(const AppConfiguration& configuration);
};

}  // namespace oklavo
