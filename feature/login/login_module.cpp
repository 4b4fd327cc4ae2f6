#include "feature/login/login_module.h"

#include "app/navigation/route_pages.h"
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
#include "feature/login/service/sales_point_user_service.h"
#include "feature/point_of_sale_login/public/sales_point_identity_info_cubit.h"
#include "feature/point_of_sale_login/public/sign_in_error_reports.h"

namespace oklavo::login_module {

void registerSalesPointUserService(Locator& l) {
  l.registerFactory<SalesPointUserService>([] { return std::make_shared<SalesPointUserService>(registered<http::HttpClient>()); });
}

void registerLoginCubit(Locator& l) {
  l.registerFactory<LoginCubit>([] {
    return std::make_shared<LoginCubit>(LoginCubit::Dependencies{
        .loginService = registered<UserLoginService>(),
        .tokenCache = registered<TokenCache>(),
        .deviceInfo = registered<DeviceInfoService>(),
        .permissions = registered<PermissionCubit>(),
        .salesPointModule = registered<SalesPointModuleCubit>(),
        .seedIdentity =
            [](const QString& number, const QString& name) {
              auto& r = Locator::instance();
              if (r.isRegistered<SalesPointIdentityInfoCubit>()) r.get<SalesPointIdentityInfoCubit>()->seed(number, name);
            },
        .clientType = AppEnvironment::current().clientType(),
        .errorReports = SignInErrorReports::fromInstalledSink(),
    });
  });
}

void registerSalesPointUsersCubit(Locator& l) {
  l.registerFactory<SalesPointUsersCubit>([] {
    return std::make_shared<SalesPointUsersCubit>(registered<SalesPointUserService>(), registered<TokenCache>());
  });
}

void addPages(RoutePages& pages) {
  pages.add(QStringLiteral("LoginRoute"), QUrl(QStringLiteral("qrc:/Oklavo/Feature/Login/LoginView.qml")));
}

}  // namespace oklavo::login_module
