/*
 * Looks the application router up in the locator on each call and keeps no copy of it.
 */
#include "core/router/router_on_screen.h"

#include "core/config/locator.h"
#include "core/router/app_router.h"

namespace oklavo {

std::shared_ptr<AppRouter> routerOnScreen() {
  Locator& locator = Locator::instance();
  if (!locator.isRegistered<AppRouter>()) return nullptr;
  return locator.get<AppRouter>();
}

}  // namespace oklavo
