/*
 * Tells the locator how to build the login feature's service and cubits, and describes the route
 * that shows its screen. Each factory looks up its dependencies when it is called, not when it is
 * registered, so those need to be registered only by the time an object is requested. LoginModule
 * hands out the registration functions and the route as plain lists.
 */
#include "feature/login/login_module.h"

#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/http/http_client.h"
#include "core/permission/permission_cubit.h"
#include "core/permission/sales_point_module_cubit.h"
#include "core/service/device_info_service.h"
#include "core/service/user_login_service.h"
#include "feature/login/cubit/login_cubit.h"
#include "feature/login/cubit/sales_point_users_cubit.h"
#include "feature/login/login_routes.h"
#include "feature/login/service/sales_point_user_service.h"
#include "feature/point_of_sale_login/public/sales_point_identity_info_cubit.h"
#include "feature/point_of_sale_login/public/sign_in_error_reports.h"

namespace oklavo::login_module {

void registerSalesPointUserService(Locator& l) {
  l.registerFactory<SalesPointUserService>([] { return std::make_shared<SalesPointUserService>(registered<http::HttpClient>()); });
}

void registerLoginCubit(Locator& l) {
  // The factory and the seedIdentity callback hold the locator by reference, so it must outlive
  // both the factory and the cubits built by it. `clock` and `timers` stay null, which selects the
  // system ones.
  l.registerFactory<LoginCubit>([&l] {
    return std::make_shared<LoginCubit>(LoginCubit::Dependencies{
        .loginService = registered<UserLoginService>(),
        .tokenCache = registered<TokenCache>(),
        .deviceInfo = registered<DeviceInfoService>(),
        .permissions = registered<PermissionCubit>(),
        .salesPointModule = registered<SalesPointModuleCubit>(),
        .seedIdentity =
            [&l](const QString& number, const QString& name) {
              // Looked up at each call, so the identity cubit may be registered later or not at
              // all.
              if (l.isRegistered<SalesPointIdentityInfoCubit>()) l.get<SalesPointIdentityInfoCubit>()->seed(number, name);
            },
        .clientType = AppEnvironment::current().clientType(),
        .errorReports = SignInErrorReports::ofRecorder(),
    });
  });
}

void registerSalesPointUsersCubit(Locator& l) {
  l.registerFactory<SalesPointUsersCubit>([] {
    return std::make_shared<SalesPointUsersCubit>(registered<SalesPointUserService>(), registered<TokenCache>());
  });
}

}  // namespace oklavo::login_module

namespace oklavo {

std::vector<ServiceRegistration> LoginModule::services() const {
  return {
      {{116, 0}, QStringLiteral("SalesPointUserService"), &login_module::registerSalesPointUserService},
      {{129, 0}, QStringLiteral("LoginCubit"), &login_module::registerLoginCubit},
      {{163, 0}, QStringLiteral("SalesPointUsersCubit"), &login_module::registerSalesPointUsersCubit},
  };
}

std::vector<RouteDefinition> LoginModule::routes() const {
  RouteDefinition login = routeShowing(kLoginRoute, QStringLiteral("qrc:/Oklavo/Feature/Login/LoginView.qml"));
  login.role = RouteRole::userSignIn;
  // Fits the user list, which SalesPointUsersCubit does not request without a till token.
  login.traits.needsTillSignIn = true;
  login.traits.signInScreen = true;
  return {login};
}

}  // namespace oklavo
