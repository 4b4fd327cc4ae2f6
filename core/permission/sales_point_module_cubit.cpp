/*
 * Derives the sales point's business type from the cached sign-in reply and publishes it as cubit
 * state. setBusinessType() and clear() change only that state, so a later restore() returns to the
 * cached value.
 */
#include "core/permission/sales_point_module_cubit.h"

#include "core/cache/token_cache.h"

namespace oklavo {

SalesPointModuleCubit::SalesPointModuleCubit(std::shared_ptr<TokenCache> tokenCache, QObject* parent)
    : BaseCubit(restored(*tokenCache), parent), tokenCache_(std::move(tokenCache)) {}

SalesPointModuleState SalesPointModuleCubit::restored(const TokenCache& tokenCache) {
  const auto stored = tokenCache.getLoginResponse();
  // Without a stored result the type stays unset, and isRestaurant() is false.
  if (!stored || !stored->result) return {};
  return {stored->result->businessType};
}

void SalesPointModuleCubit::setBusinessType(std::optional<BusinessType> businessType) {
  emit(SalesPointModuleState{businessType});
}

// Equal states are never published, so an unchanged business type emits nothing.
void SalesPointModuleCubit::restore() { emit(restored(*tokenCache_)); }

void SalesPointModuleCubit::clear() { emit(SalesPointModuleState{}); }

}  // namespace oklavo
