#include "app/composition/feature_modules.h"

#include <QQmlEngine>

#include "app/composition/qml_modules.h"
#include "app/navigation/route_pages.h"
#include "core/config/locator.h"
#include "feature/barcode_scanner/barcode_scanner_module.h"
#include "feature/collection/collection_module.h"
#include "feature/basket/basket_module.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/customer_detail/customer_detail_module.h"
#include "feature/customers/customers_module.h"
#include "feature/dashboard/dashboard_module.h"
#include "feature/history/history_module.h"
#include "feature/home/home_module.h"
#include "feature/login/login_module.h"
#include "feature/point_of_sale_login/point_of_sale_login_module.h"
#include "feature/pos_waiting/pos_waiting_module.h"
#include "feature/sales/sales_module.h"
#include "feature/quick_product/public/quick_product_links.h"
#include "feature/receipt_park/receipt_park_module.h"
#include "feature/sales/cubit/keyboard_cubit.h"
#include "feature/sales/cubit/sales_cubit.h"
#include "feature/sales/sales_module.h"
#include "feature/splash/splash_module.h"
#include "feature/tables/tables_module.h"

namespace oklavo {

QuickProductLinks quickProductLinksOfRegistry() {
  return {
      .disableSalesKeyboard =
          [] {
            auto& registry = Locator::instance();
            if (registry.isRegistered<KeyboardCubit>()) registry.get<KeyboardCubit>()->disableKeyboard();
          },
      .refreshSalesProducts = []() -> QCoro::Task<void> {
        auto& registry = Locator::instance();
        if (!registry.isRegistered<SalesCubit>()) co_return;
        const std::shared_ptr<SalesCubit> sales = registry.get<SalesCubit>();
        co_await sales->refreshProductsOrSearch();
      },
  };
}

void registerFeatureQmlTypes(QQmlEngine&) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  registerQmlModules();

  point_of_sale_login_module::setBasketResetForNewLinkedSession([] {
    auto& registry = Locator::instance();
    if (registry.isRegistered<BasketCubit>()) registry.get<BasketCubit>()->resetForNewSlaveSession();
  });

  QuickProductLinks::set(quickProductLinksOfRegistry());

  RoutePages& pages = RoutePages::instance();
  splash_module::addPages(pages);
  home_module::addPages(pages);
  dashboard_module::addPages(pages);
  point_of_sale_login_module::addPages(pages);
  login_module::addPages(pages);
  pos_waiting_module::addPages(pages);
  sales_module::addPages(pages);
  basket_module::addPages(pages);
  tables_module::addPages(pages);
  receipt_park_module::addPages(pages);
  customers_module::addPages(pages);
  customer_detail_module::addPages(pages);
  collection_module::addPages(pages);
  history_module::addPages(pages);
  barcode_scanner_module::addPages(pages);
}

}  // namespace oklavo
