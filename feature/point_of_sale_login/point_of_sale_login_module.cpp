#include "feature/point_of_sale_login/point_of_sale_login_module.h"

#include "app/navigation/route_pages.h"
#include "core/cache/sales_point_identity_cache.h"
#include "core/cache/token_cache.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/http/http_client.h"
#include "feature/point_of_sale_login/cubit/point_of_sale_login_cubit.h"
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
  l.registerLazySingleton<SalesPointIdentityInfoCubit>([] {
    return std::make_shared<SalesPointIdentityInfoCubit>(registered<PointOfSaleRepository>(), registered<SalesPointIdentityCache>());
  });
}

void registerLoginCubit(Locator& l) {
  l.registerFactory<PointOfSaleLoginCubit>([] {
    return std::make_shared<PointOfSaleLoginCubit>(registered<PointOfSaleRepository>(), registered<TokenCache>(),
                                                   SignInErrorReports::fromInstalledSink());
  });
}

void addPages(RoutePages& pages) {
  pages.add(QStringLiteral("PointOfSaleLoginRoute"), QUrl(QStringLiteral("qrc:/Oklavo/Feature/PointOfSaleLogin/PointOfSaleLoginView.qml")));
}

namespace {
std::function<void()>& basketReset() {
  static std::function<void()> reset;
  return reset;
}
}  // namespace

void setBasketResetForNewLinkedSession(std::function<void()> reset) { basketReset() = std::move(reset); }

void resetBasketForNewLinkedSession() {
  if (basketReset()) basketReset()();
}

}  // namespace oklavo::point_of_sale_login_module
