#pragma once
// The unit list in the registry: service, repository and state holder, each
// a factory.

namespace oklavo {
class Locator;
}

namespace oklavo::unit_module {
void registerUnitListService(Locator& locator);
void registerUnitRepository(Locator& locator);
void registerUnitListCubit(Locator& locator);
}  // namespace oklavo::unit_module
