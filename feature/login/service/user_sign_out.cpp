#include "feature/login/service/user_sign_out.h"

#include "app/navigation/app_navigator.h"
#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/utils/project_logger.h"
#include "feature/login/service/user_logout_service.h"

namespace oklavo {

namespace {
QString currentError() {
  try {
    throw;
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}
}  // namespace

QCoro::Task<void> signOutUser(std::shared_ptr<UserLogoutService> logout) {
  // Started first, so it still carries the user's token.
  sendLogoutInBackground(std::move(logout));
  try {
    co_await Locator::reset();
  } catch (...) {
    ProjectLogger::error(QStringLiteral("UserSignOut: ❌ registry reset failed: ") + currentError());
  }
  try {
    auto& registry = Locator::instance();
    if (registry.isRegistered<TokenCache>()) co_await registry.get<TokenCache>()->clearUserToken();
  } catch (...) {
    ProjectLogger::error(QStringLiteral("UserSignOut: ❌ user session not cleared: ") + currentError());
  }
  try {
    if (auto router = AppNavigator::router()) router->replaceAll({AppRoute(RouteName::LoginRoute)});
  } catch (...) {
    ProjectLogger::error(QStringLiteral("UserSignOut: ❌ navigation failed: ") + currentError());
  }
}

}  // namespace oklavo
