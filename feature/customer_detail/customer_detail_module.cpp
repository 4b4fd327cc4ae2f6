#include "feature/customer_detail/customer_detail_module.h"

#include <QUrl>

#include "app/navigation/route_pages.h"
#include "core/config/locator.h"
#include "core/config/registered.h"
#include "core/customer/customer_detail_service.h"
#include "feature/customer_detail/cubit/customer_detail_cubit.h"

namespace oklavo::customer_detail_module {

void registerServices(Locator& l) {
  l.registerFactory<CustomerDetailCubit>(
      [] { return std::make_shared<CustomerDetailCubit>(registered<CustomerDetailService>()); });
  l.registerFactory<AddPaymentCubit>([] { return std::make_shared<AddPaymentCubit>(registered<CustomerDetailService>()); });
}

void addPages(RoutePages& pages) {
  pages.add(QStringLiteral("CustomerDetailRoute"),
            QUrl(QStringLiteral("qrc:/Oklavo/Feature/CustomerDetail/CustomerDetailView.qml")));
}

}  // namespace oklavo::customer_detail_module
