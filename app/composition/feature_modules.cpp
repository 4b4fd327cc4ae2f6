#include "app/composition/feature_modules.h"

#include <QQmlEngine>

#include "app/composition/qml_modules.h"
#include "app/navigation/route_pages.h"
#include "core/config/locator.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/login/login_module.h"
#include "feature/point_of_sale_login/point_of_sale_login_module.h"
#include "feature/pos_waiting/pos_waiting_module.h"
#include "feature/sales/sales_module.h"
#include "feature/splash/splash_module.h"

namespace oklavo {

void registerFeatureQmlTypes(QQmlEngine&) {
  static bool registered = false;
  if (registered) return;
  registered = true;
  registerQmlModules();

  point_of_sale_login_module::setBasketResetForNewLinkedSession([] {
    auto& registry = Locator::instance();
    if (registry.isRegistered<BasketCubit>()) registry.get<BasketCubit>()->resetForNewSlaveSession();
  });

  RoutePages& pages = RoutePages::instance();
  splash_module::addPages(pages);
  point_of_sale_login_module::addPages(pages);
  login_module::addPages(pages);
  pos_waiting_module::addPages(pages);
  sales_module::addPages(pages);
}

}  // namespace oklavo
