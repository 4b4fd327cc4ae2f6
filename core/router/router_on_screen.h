#pragma once
// The router the screens show: the AppRouter of the service registry, asked
// at the moment of navigating so a router kept across a reset is the one used.

#include <memory>

namespace oklavo {

class AppRouter;

// The registry's AppRouter (built on first use), or null when it is not registered.
std::shared_ptr<AppRouter> routerOnScreen();

}  // namespace oklavo
