#pragma once
// The users of the signed-in sales point for the user picker.

#include <QCoroTask>
#include <QString>
#include <memory>

#include "core/model/read_only_list.h"
#include "core/utils/base_cubit.h"
#include "feature/login/model/sales_point_user.h"

namespace oklavo {

class SalesPointUserService;
class TokenCache;

struct SalesPointUsersState {
  enum class Kind { initial, loading, loaded, error };

  Kind kind = Kind::initial;
  // Loaded: the reply's users in order. Empty in every other state, so the
  // picker can always list `users`.
  ReadOnlyList<SalesPointUser> users;
  QString message;                     // error

  static SalesPointUsersState initial() { return {}; }
  static SalesPointUsersState loading() { return {Kind::loading, {}, {}}; }
  static SalesPointUsersState loaded(ReadOnlyList<SalesPointUser> users) { return {Kind::loaded, std::move(users), {}}; }
  static SalesPointUsersState error(QString message) { return {Kind::error, {}, std::move(message)}; }

  bool isLoading() const { return kind == Kind::loading; }
  bool operator==(const SalesPointUsersState&) const = default;
};

class SalesPointUsersCubit : public BaseCubit<SalesPointUsersState> {
 public:
  SalesPointUsersCubit(std::shared_ptr<SalesPointUserService> service, std::shared_ptr<TokenCache> tokenCache,
                       QObject* parent = nullptr);

  QString cubitName() const override { return QStringLiteral("SalesPointUsersCubit"); }

  // Without a till token publishes initial and sends nothing. Completes when
  // done and never throws.
  QCoro::Task<void> loadSalesPointUsers();
  QCoro::Task<void> refreshUsers() { return loadSalesPointUsers(); }

 private:
  QCoro::Task<void> load();

  std::shared_ptr<SalesPointUserService> service_;
  std::shared_ptr<TokenCache> tokenCache_;
};

}  // namespace oklavo
