#pragma once
// What the sales catalogue contributes to the registry, each at its place in
// the registration order.

namespace oklavo {
class Locator;
class RoutePages;
}

namespace oklavo::sales_module {

void registerKeyboardCubit(Locator& locator);        // eager singleton
void registerProductService(Locator& locator);       // factory
void registerProductRepositories(Locator& locator);  // factories: ProductRepository, ProductSearchRepository
void registerProductSearchCubit(Locator& locator);   // factory
// Eager singleton; also registered as the basket engine's `SalesBasketSync`.
// It reaches the basket through `SalesBasketPort` in the registry.
void registerSalesCubit(Locator& locator);
void registerProductDetailCubit(Locator& locator);   // factory

// The pages of the sales routes.
void addPages(RoutePages& pages);

}  // namespace oklavo::sales_module
