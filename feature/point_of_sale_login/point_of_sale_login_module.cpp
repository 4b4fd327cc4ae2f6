/*
 * Connects the till sign-in to the application: it registers how its service, repository and two
 * cubits are built, and describes the route of its page. The builders look up their dependencies
 * inside their lambdas, when the registry runs them and not when they are registered. Apart from
 * that it holds one process-wide slot for the basket's reset, which is filled from outside and run
 * when a linked till enters a new session.
 */
#include "feature/point_of_sale_login/point_of_sale_login_module.h"

#include "core/cache/sales_point_identity_cache.h"
#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/http/http_client.h"
#include "feature/point_of_sale_login/cubit/point_of_sale_login_cubit.h"
#include "feature/point_of_sale_login/point_of_sale_login_routes.h"
#include "feature/point_of_sale_login/public/sales_point_identity_info_cubit.h"
#include "feature/point_of_sale_login/public/sign_in_error_reports.h"
#include "feature/point_of_sale_login/repository/point_of_sale_repository.h"
#include "feature/point_of_sale_login/service/point_of_sale_service.h"

namespace oklavo::point_of_sale_login_module {

void registerPointOfSaleService(Locator& l) {
  l.registerFactory<PointOfSaleService>([] { return std::make_shared<PointOfSaleService>(registered<http::HttpClient>()); });
}

void registerRepository(Locator& l) {
  l.registerFactory<PointOfSaleRepository>([] {
    return std::make_shared<PointOfSaleRepository>(registered<PointOfSaleService>(), registered<TokenCache>());
  });
}

void registerIdentityInfoCubit(Locator& l) {
  // One shared instance, because the loaded identity lives in the cubit's state: a second one
  // would start at initial and load again.
  l.registerLazySingleton<SalesPointIdentityInfoCubit>([] {
    return std::make_shared<SalesPointIdentityInfoCubit>(registered<PointOfSaleRepository>(), registered<SalesPointIdentityCache>());
  });
}

void registerLoginCubit(Locator& l) {
  // `ofRecorder` fills in all the report functions, so the action and the remembered sales point
  // reach the recorder too, not just the failures.
  l.registerFactory<PointOfSaleLoginCubit>([] {
    return std::make_shared<PointOfSaleLoginCubit>(registered<PointOfSaleRepository>(), registered<TokenCache>(),
                                                   SignInErrorReports::ofRecorder());
  });
}

namespace {
// A function-local static is built on first use, so the slot is ready even if it is set during
// static initialisation.
std::function<void()>& basketReset() {
  static std::function<void()> reset;
  return reset;
}
}  // namespace

void setBasketResetForNewLinkedSession(std::function<void()> reset) { basketReset() = std::move(reset); }

void resetBasketForNewLinkedSession() {
  // An empty slot makes this a no-op, so the reset may be left unset.
  if (basketReset()) basketReset()();
}

}  // namespace oklavo::point_of_sale_login_module

namespace oklavo {

std::vector<ServiceRegistration> PointOfSaleLoginModule::services() const {
  return {
      {{119, 0}, QStringLiteral("PointOfSaleService"), &point_of_sale_login_module::registerPointOfSaleService},
      {{136, 0}, QStringLiteral("PointOfSaleRepository"), &point_of_sale_login_module::registerRepository},
      {{169, 0}, QStringLiteral("SalesPointIdentityInfoCubit"), &point_of_sale_login_module::registerIdentityInfoCubit},
      {{170, 0}, QStringLiteral("PointOfSaleLoginCubit"), &point_of_sale_login_module::registerLoginCubit},
  };
}

std::vector<RouteDefinition> PointOfSaleLoginModule::routes() const {
  RouteDefinition pointOfSaleLogin = routeShowing(kPointOfSaleLoginRoute, QStringLiteral("qrc:/Oklavo/Feature/PointOfSaleLogin/PointOfSaleLoginView.qml"));
  // `routeShowing` gets just the route and the page, so the role and the trait are added here.
  pointOfSaleLogin.role = RouteRole::tillSignIn;
  pointOfSaleLogin.traits.signInScreen = true;
  return {pointOfSaleLogin};
}

}  // namespace oklavo
