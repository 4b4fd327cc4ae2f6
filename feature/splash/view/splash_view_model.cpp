#include "feature/splash/view/splash_view_model.h"

#include "app/navigation/app_navigator.h"
#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/router/app_router.h"
#include "core/utils/project_logger.h"
#include "feature/splash/cubit/splash_cubit.h"

namespace oklavo {

namespace {

// A user session the splash cannot use: the user session goes (the till
// token stays), the user sign-in shows, and the registry starts afresh.
QCoro::Task<void> forcedLocalLogout() {
  try {
    auto& registry = Locator::instance();
    if (registry.isRegistered<TokenCache>()) co_await registry.get<TokenCache>()->clearUserTokensExceptPos();
  } catch (const std::exception& e) {
    ProjectLogger::error(lcSplash(), QStringLiteral("Forced logout error: %1").arg(QString::fromUtf8(e.what())));
  }
  if (auto router = AppNavigator::router()) router->replaceAll({AppRoute(RouteName::LoginRoute)});
  try {
    co_await Locator::reset();
  } catch (const std::exception& e) {
    ProjectLogger::error(lcSplash(), QStringLiteral("Forced logout error: %1").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace

SplashViewModel::SplashViewModel(QObject* parent)
    : QObject(parent), cubit_(std::make_unique<SplashCubit>(SplashDependencies::fromRegistry(&forcedLocalLogout))) {}

SplashViewModel::~SplashViewModel() { cubit_->close(); }

void SplashViewModel::start(double screenWidth) {
  if (started_) return;
  started_ = true;
  cubit_->setScreenWidth(screenWidth);
  cubit_->start();
  Q_EMIT startedChanged();
}

}  // namespace oklavo

#include "moc_splash_view_model.cpp"
