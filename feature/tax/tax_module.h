#pragma once
// The VAT list in the registry: service, repository and state holder, each a
// factory.

namespace oklavo {
class Locator;
}

namespace oklavo::tax_module {
void registerTaxService(Locator& locator);
void registerTaxRepository(Locator& locator);
void registerVatListCubit(Locator& locator);
}  // namespace oklavo::tax_module
