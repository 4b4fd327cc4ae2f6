#include "feature/sales/sales_module.h"

#include "app/navigation/route_pages.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/http/http_client.h"
#include "feature/sales/cubit/keyboard_cubit.h"
#include "feature/sales/cubit/product_detail_cubit.h"
#include "feature/sales/cubit/product_search_cubit.h"
#include "feature/sales/cubit/sales_cubit.h"
#include "feature/sales/cubit/sales_error_recovery.h"
#include "core/diagnostics/network_status_cubit.h"

namespace oklavo::sales_module {

void registerKeyboardCubit(Locator& l) {
  l.registerSingleton<KeyboardCubit>([] { return std::make_shared<KeyboardCubit>(); });
}

void registerProductService(Locator& l) {
  l.registerFactory<ProductService>([] { return std::make_shared<ProductService>(registered<http::HttpClient>()); });
}

void registerProductRepositories(Locator& l) {
  l.registerFactory<ProductRepository>([] { return std::make_shared<ProductRepository>(registered<ProductService>()); });
  l.registerFactory<ProductSearchRepository>(
      [] { return std::make_shared<ProductSearchRepository>(registered<ProductService>()); });
}

void registerProductSearchCubit(Locator& l) {
  l.registerFactory<ProductSearchCubit>(
      [] { return std::make_shared<ProductSearchCubit>(registered<ProductSearchRepository>()); });
}

void registerSalesCubit(Locator& l) {
  l.registerSingleton<SalesCubit>([] {
    return std::make_shared<SalesCubit>(registered<ProductRepository>(), registered<ProductSearchRepository>(),
                                        []() -> std::shared_ptr<SalesBasketPort> {
                                          Locator& r = Locator::instance();
                                          if (!r.isRegistered<SalesBasketPort>()) return nullptr;
                                          return r.get<SalesBasketPort>();
                                        });
  });
  l.registerLazySingleton<SalesBasketSync>([] { return registered<SalesCubit>(); });
  // What brings the catalogue back from an error by itself: the back-end
  // reachable again. (The linked-till signals join here once linked tills
  // exist.)
  l.registerLazySingleton<SalesRecoveryTriggers>([] {
    auto online = std::make_shared<SalesRecoveryTriggerHub>();
    QObject::connect(registered<NetworkStatusCubit>().get(), &NetworkStatusCubit::networkEvent,
                     registered<NetworkStatusCubit>().get(), [weak = std::weak_ptr(online)](NetworkEvent event) {
                       if (event != NetworkEvent::connectivityRestored) return;
                       if (auto hub = weak.lock()) hub->fire();
                     });
    return std::make_shared<SalesRecoveryTriggers>(SalesRecoveryTriggers{{online}});
  });
}

void registerProductDetailCubit(Locator& l) {
  l.registerFactory<ProductDetailCubit>([] { return std::make_shared<ProductDetailCubit>(registered<ProductRepository>()); });
}

void addPages(RoutePages& pages) {
  pages.add(QStringLiteral("TabletPaymentRouteRoute"),
            QUrl(QStringLiteral("qrc:/Oklavo/Feature/Sales/TabletPaymentRouteView.qml")));
  pages.add(QStringLiteral("SalesRoute"), QUrl(QStringLiteral("qrc:/Oklavo/Feature/Sales/SalesView.qml")));
}

}  // namespace oklavo::sales_module
