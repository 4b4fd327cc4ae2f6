#pragma once
// What the back-end grants the signed-in user: a set of permission keys
// ("Module.Area.Right", compared as whole, case-sensitive strings). Derived
// from the stored sign-in reply of `TokenCache`; nothing is stored here.

#include <QString>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/utils/base_cubit.h"

namespace oklavo {

class TokenCache;

class PermissionState {
 public:
  // The empty state: no keys, not loaded.
  PermissionState() = default;
  static const PermissionState& empty();
  // No list gives the empty state; a list (even an empty one) a loaded state
  // holding its keys, duplicates collapsed.
  static PermissionState forList(const std::optional<std::vector<QString>>& keys);

  const std::set<QString>& permissions() const { return permissions_; }
  // Whether a permission list has been set at all.
  bool loaded() const { return loaded_; }

  bool has(const QString& key) const;
  // Loaded and holding at least one of the read rights of the sales and
  // accounting modules.
  bool hasAny() const;

  bool operator==(const PermissionState&) const = default;

 private:
  std::set<QString> permissions_;
  bool loaded_ = false;
};

class PermissionCubit : public BaseCubit<PermissionState> {
 public:
  // Starts with the state restored from the stored sign-in reply.
  explicit PermissionCubit(std::shared_ptr<TokenCache> tokenCache, QObject* parent = nullptr);

  QString cubitName() const override { return QStringLiteral("PermissionCubit"); }

  void setPermissions(const std::optional<std::vector<QString>>& keys);
  // The state of the stored reply's permission list (not loaded without one).
  void restore();
  // The empty state, only when the current one is loaded.
  void clear();
  bool has(const QString& key) const { return state().has(key); }

 private:
  static PermissionState restored(const TokenCache& tokenCache);

  std::shared_ptr<TokenCache> tokenCache_;
};

}  // namespace oklavo
