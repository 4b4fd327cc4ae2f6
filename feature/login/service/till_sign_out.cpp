#include "feature/login/service/till_sign_out.h"

#include <memory>

#include "app/navigation/app_navigator.h"
#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/utils/project_logger.h"

namespace oklavo {

QCoro::Task<void> signOutTill() {
  // The router on screen, taken before the reset: a reset that fails half-way
  // leaves the registry without its router registration.
  const std::shared_ptr<AppRouter> router = AppNavigator::router();
  try {
    co_await Locator::reset();
    co_await Locator::instance().get<TokenCache>()->clearAllTokens();
  } catch (const std::exception& error) {
    ProjectLogger::error(QStringLiteral("Logout error: ") + QString::fromUtf8(error.what()));
  } catch (...) {
    ProjectLogger::error(QStringLiteral("Logout error: unknown error"));
  }
  if (router) router->replaceAll({AppRoute(RouteName::PointOfSaleLoginRoute)});
}

}  // namespace oklavo
