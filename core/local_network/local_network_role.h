#pragma once
// Which role this till takes on the till link. A till could in principle
// serve linked tills (master) or be one (slave); this build may never be a
// master, so the role is always slave: the slave runtime and the session
// modes act on it, the master runtime only writes a diagnostic line.
//
// The stored setting "local_network_role" is read only for that line;
// nothing in the program writes it.

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

#include "core/utils/base_cubit.h"

namespace oklavo {

class CacheService;

enum class LocalNetworkRole { master, slave };
// "master" / "slave".
QString localNetworkRoleName(LocalNetworkRole role);
// The role of exactly that name, or none.
std::optional<LocalNetworkRole> localNetworkRoleFromName(const QString& name);

struct DeviceCapabilities {
  bool canBeMaster = false;
  bool operator==(const DeviceCapabilities&) const = default;
};

class LocalNetworkCapabilityResolver {
 public:
  explicit LocalNetworkCapabilityResolver(bool masterSetting = false) : masterSetting_(masterSetting) {}
  // Never a master in this build; the setting given at registration is not
  // consulted.
  DeviceCapabilities resolve() const { return DeviceCapabilities{false}; }

 private:
  bool masterSetting_;
};

class LocalNetworkRoleStore {
 public:
  static constexpr const char* kRoleKey = "local_network_role";

  LocalNetworkRoleStore(std::shared_ptr<CacheService> settings,
                        std::shared_ptr<LocalNetworkCapabilityResolver> capabilities);

  // The role this till takes: slave, always.
  QCoro::Task<LocalNetworkRole> resolve();
  // The role whose name is stored under `kRoleKey` exactly, or none.
  QCoro::Task<std::optional<LocalNetworkRole>> readStored();

 private:
  std::shared_ptr<CacheService> settings_;
  std::shared_ptr<LocalNetworkCapabilityResolver> capabilities_;
};

struct LocalNetworkRoleState {
  DeviceCapabilities capabilities;
  std::optional<LocalNetworkRole> role;
  bool isLoading = false;
  bool roleNotAllowed = false;

  QString toString() const;
  bool operator==(const LocalNetworkRoleState&) const = default;
};

// Holds the capabilities for the screens; it has no operation that changes
// its state.
class LocalNetworkRoleCubit final : public BaseCubit<LocalNetworkRoleState> {
  Q_OBJECT

 public:
  explicit LocalNetworkRoleCubit(const LocalNetworkCapabilityResolver& capabilities);
};

}  // namespace oklavo
