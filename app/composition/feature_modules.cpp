#include "app/composition/feature_modules.h"

#include <QQmlEngine>

#include "app/navigation/route_pages.h"
#include "core/config/locator.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/environment_selector/view/environment_selector_view_model.h"
#include "feature/home/widget/account_menu_model.h"
#include "feature/login/login_module.h"
#include "feature/login/view/sign_in_drawer_view_model.h"
#include "feature/login/view/user_sign_in_view_model.h"
#include "feature/point_of_sale_login/point_of_sale_login_module.h"
#include "feature/point_of_sale_login/view/till_sign_in_view_model.h"
#include "feature/pos_waiting/pos_waiting_module.h"
#include "feature/pos_waiting/view/pos_waiting_view_model.h"
#include "feature/splash/splash_module.h"
#include "feature/splash/view/splash_view_model.h"

namespace oklavo {

void registerFeatureQmlTypes(QQmlEngine& engine) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    const char* uri = "Oklavo.Screens.Core";
    qmlRegisterType<SplashViewModel>(uri, 1, 0, "SplashViewModel");
    qmlRegisterType<TillSignInViewModel>(uri, 1, 0, "TillSignInViewModel");
    qmlRegisterType<UserSignInViewModel>(uri, 1, 0, "UserSignInViewModel");
    qmlRegisterType<PosWaitingViewModel>(uri, 1, 0, "PosWaitingViewModel");
    qmlRegisterType<AccountMenuModel>(uri, 1, 0, "AccountMenuModel");
    qmlRegisterType<SignInDrawerViewModel>(uri, 1, 0, "SignInDrawerViewModel");
    qmlRegisterType<EnvironmentSelectorViewModel>(uri, 1, 0, "EnvironmentSelectorViewModel");

    point_of_sale_login_module::setBasketResetForNewLinkedSession([] {
      auto& registry = Locator::instance();
      if (registry.isRegistered<BasketCubit>()) registry.get<BasketCubit>()->resetForNewSlaveSession();
    });

    RoutePages& pages = RoutePages::instance();
    splash_module::addPages(pages);
    point_of_sale_login_module::addPages(pages);
    login_module::addPages(pages);
    pos_waiting_module::addPages(pages);
  }
  engine.addImportPath(QStringLiteral("qrc:/oklavo/screens"));
}

}  // namespace oklavo
