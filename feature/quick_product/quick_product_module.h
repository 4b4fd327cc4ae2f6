#pragma once
// Quick product creation in the registry: service, repository and state
// holder, each a factory.

namespace oklavo {
class Locator;
}

namespace oklavo::quick_product_module {
void registerQuickProductService(Locator& locator);
void registerQuickProductRepository(Locator& locator);
void registerQuickProductCubit(Locator& locator);
}  // namespace oklavo::quick_product_module
