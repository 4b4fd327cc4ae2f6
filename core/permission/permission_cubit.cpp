/*
 * Turns the optional permission list of the cached sign-in reply into a published state that
 * answers permission checks. Construction and restore() both read the cache through restored(),
 * while setPermissions() takes a list directly; each path builds its state with forList() or falls
 * back to the shared empty one. Nothing here writes to the cache, so restore() brings back the
 * stored list after setPermissions() or clear().
 */
#include "core/permission/permission_cubit.h"

#include <array>

#include "core/cache/token_cache.h"

namespace oklavo {

const PermissionState& PermissionState::empty() {
  static const PermissionState state;
  return state;
}

PermissionState PermissionState::forList(const std::optional<std::vector<QString>>& keys) {
  if (!keys) return empty();
  PermissionState state;
  state.permissions_ = std::set<QString>(keys->begin(), keys->end());
  state.loaded_ = true;
  return state;
}

bool PermissionState::has(const QString& key) const { return loaded_ && permissions_.count(key) > 0; }

bool PermissionState::hasAny() const {
  static const std::array<QString, 5> kReadRights = {
      QStringLiteral("SalesModule.Transaction.ReadSales"),
      QStringLiteral("AccountingModule.SalesInvoice.ReadSalesInvoice"),
      QStringLiteral("AccountingModule.Expense.ReadExpense"),
      QStringLiteral("AccountingModule.Customer.ReadCustomer"),
      QStringLiteral("AccountingModule.Supplier.ReadSupplier"),
  };
  // Holding other keys is not enough: a loaded list without one of these five gives false.
  if (!loaded_) return false;
  for (const QString& key : kReadRights) {
    if (permissions_.count(key) > 0) return true;
  }
  return false;
}

// Dereferences tokenCache before the move, so it must not be null.
PermissionCubit::PermissionCubit(std::shared_ptr<TokenCache> tokenCache, QObject* parent)
    : BaseCubit(restored(*tokenCache), parent), tokenCache_(std::move(tokenCache)) {}

PermissionState PermissionCubit::restored(const TokenCache& tokenCache) {
  const auto stored = tokenCache.getLoginResponse();
  if (!stored || !stored->result || !stored->result->permissions) return PermissionState::empty();
  return PermissionState::forList(stored->result->permissions->toVector());
}

void PermissionCubit::setPermissions(const std::optional<std::vector<QString>>& keys) {
  emit(PermissionState::forList(keys));
}

void PermissionCubit::restore() { emit(restored(*tokenCache_)); }

void PermissionCubit::clear() {
  if (state().loaded()) emit(PermissionState::empty());
}

}  // namespace oklavo
