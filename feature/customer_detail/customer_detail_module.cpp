/*
 * Connects the account card to the application: registerServices() puts two cubit factories into
 * the locator, and routes() ties the card's argument record to its QML page. The factory lambdas
 * look up CustomerDetailService when they run, so the service has to be registered by the first
 * request for a cubit, not before this registration.
 */
#include "feature/customer_detail/customer_detail_module.h"

#include <QUrl>

#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/customer/customer_detail_service.h"
#include "feature/customer_detail/cubit/customer_detail_cubit.h"
#include "feature/customer_detail/customer_detail_routes.h"

namespace oklavo::customer_detail_module {

void registerServices(Locator& l) {
  l.registerFactory<CustomerDetailCubit>(
      [] { return std::make_shared<CustomerDetailCubit>(registered<CustomerDetailService>()); });
  l.registerFactory<AddPaymentCubit>([] { return std::make_shared<AddPaymentCubit>(registered<CustomerDetailService>()); });
}

}  // namespace oklavo::customer_detail_module

namespace oklavo {

std::vector<ServiceRegistration> CustomerDetailModule::services() const {
  return {
      {{171, 6}, QStringLiteral("the account card"), &customer_detail_module::registerServices},
  };
}

std::vector<RouteDefinition> CustomerDetailModule::routes() const {
  // ReadPathParameter relies on the path hooks of CustomerDetailRouteArgs: a path id of "42"
  // becomes customerId "42".
  RouteDefinition customerDetail = routeTaking<CustomerDetailRouteArgs>(MissingArgs::ReadPathParameter, QStringLiteral("qrc:/Oklavo/Feature/CustomerDetail/CustomerDetailView.qml"));
  return {customerDetail};
}

}  // namespace oklavo
