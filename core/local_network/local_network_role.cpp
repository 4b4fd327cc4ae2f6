/*
 * Converts role names and answers the role questions of the till link. The store gives a fixed
 * role to those that act on it and reads the saved setting separately, so a saved "master" never
 * changes what the till does. The cubit's state starts from the resolver's capabilities.
 */
#include "core/local_network/local_network_role.h"

#include "core/service/cache_service.h"

namespace oklavo {

QString localNetworkRoleName(LocalNetworkRole role) {
  // Whatever is not master is named "slave".
  return role == LocalNetworkRole::master ? QStringLiteral("master") : QStringLiteral("slave");
}

std::optional<LocalNetworkRole> localNetworkRoleFromName(const QString& name) {
  for (const LocalNetworkRole role : {LocalNetworkRole::master, LocalNetworkRole::slave}) {
    // Exact comparison: "Master" or an empty text gives none.
    if (name == localNetworkRoleName(role)) return role;
  }
  return std::nullopt;
}

LocalNetworkRoleStore::LocalNetworkRoleStore(std::shared_ptr<CacheService> settings,
                                             std::shared_ptr<LocalNetworkCapabilityResolver> capabilities)
    : settings_(std::move(settings)), capabilities_(std::move(capabilities)) {}

QCoro::Task<LocalNetworkRole> LocalNetworkRoleStore::resolve() {
  (void)capabilities_->resolve();
  co_return LocalNetworkRole::slave;
}

QCoro::Task<std::optional<LocalNetworkRole>> LocalNetworkRoleStore::readStored() {
  (void)capabilities_->resolve();
  // This copy keeps the cache service alive while the coroutine is suspended, and no member is
  // used after the wait.
  const std::shared_ptr<CacheService> settings = settings_;
  co_await initIfNeeded(settings);
  const auto stored = settings->getString(QString::fromLatin1(kRoleKey));
  // A setting that was never stored and one with an unknown name both end as none.
  if (!stored) co_return std::nullopt;
  co_return localNetworkRoleFromName(*stored);
}

QString LocalNetworkRoleState::toString() const {
  const QString roleText = role ? localNetworkRoleName(*role) : QStringLiteral("null");
  const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
  return QStringLiteral("LocalNetworkRoleState(capabilities: DeviceCapabilities(canBeMaster: ") +
         flag(capabilities.canBeMaster) + QStringLiteral("), role: ") + roleText + QStringLiteral(", isLoading: ") +
         flag(isLoading) + QStringLiteral(", roleNotAllowed: ") + flag(roleNotAllowed) + QStringLiteral(")");
}

// Starts with no role chosen, not loading and not refused.
LocalNetworkRoleCubit::LocalNetworkRoleCubit(const LocalNetworkCapabilityResolver& capabilities)
    : BaseCubit(LocalNetworkRoleState{capabilities.resolve(), std::nullopt, false, false}) {}

}  // namespace oklavo

#include "moc_local_network_role.cpp"
