/*
 * Registers the three layers of quick product creation with the locator. Each factory asks for the
 * layer beneath it when it runs, so a cubit request leads to the repository, then the service,
 * then the shared HTTP client.
 */
#include "feature/quick_product/quick_product_module.h"

#include "core/config/locator.h"
#include "core/config/registered.h"
#include "feature/quick_product/cubit/quick_product_cubit.h"

namespace oklavo::quick_product_module {

void registerQuickProductService(Locator& l) {
  // The lambda captures nothing and looks up the HTTP client only when it is run, not while
  // registering.
  l.registerFactory<QuickProductService>(
      [] { return std::make_shared<QuickProductService>(registered<http::HttpClient>()); });
}
void registerQuickProductRepository(Locator& l) {
  l.registerFactory<QuickProductRepository>(
      [] { return std::make_shared<QuickProductRepository>(registered<QuickProductService>()); });
}
void registerQuickProductCubit(Locator& l) {
  l.registerFactory<QuickProductCubit>(
      [] { return std::make_shared<QuickProductCubit>(registered<QuickProductRepository>()); });
}

}  // namespace oklavo::quick_product_module

namespace oklavo {

// The leading numbers rise from service to repository to cubit, the same direction as the
// dependencies.
std::vector<ServiceRegistration> QuickProductModule::services() const {
  return {
      {{120, 0}, QStringLiteral("QuickProductService"), &quick_product_module::registerQuickProductService},
      {{139, 0}, QStringLiteral("QuickProductRepository"), &quick_product_module::registerQuickProductRepository},
      {{147, 0}, QStringLiteral("QuickProductCubit"), &quick_product_module::registerQuickProductCubit},
  };
}

}  // namespace oklavo
