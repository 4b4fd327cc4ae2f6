/*
 * Swaps a linked till's sign-in state for that of a freshly renewed slave session. `renew` is the
 * outer guard that turns exceptions into false; `adopt` does the work in order: renew, read the
 * session back, write the cache, apply the permissions. Nothing is written until a session is in
 * hand.
 */
#include "core/till_link/slave/slave_session_renewal.h"

#include <exception>
#include <typeinfo>

#include "core/cache/token_cache.h"
#include "core/model/user_info.h"
#include "core/till_link/slave/slave_api_session_provider.h"
#include "core/utils/project_logger.h"

namespace oklavo {

SlaveSessionRenewal::SlaveSessionRenewal(Provider provider, std::shared_ptr<TokenCache> tokens,
                                         PermissionApplier applyPermissions)
    : provider_(std::move(provider)), tokens_(std::move(tokens)), applyPermissions_(std::move(applyPermissions)) {}

QCoro::Task<bool> SlaveSessionRenewal::renew() {
  try {
    // Awaited inside the `try`: the task's exception surfaces at the `co_await`, so handing the
    // task on unawaited would bypass the handler.
    co_return co_await adopt();
  } catch (const std::exception& error) {
    ProjectLogger::diagnostic(lcAuth(), QStringLiteral("TokenRefresh.renewSlaveSession failed errorType=") +
                                            QString::fromLatin1(typeid(error).name()));
  }
  co_return false;
}

QCoro::Task<bool> SlaveSessionRenewal::adopt() {
  const std::shared_ptr<SlaveApiSessionProvider> provider = provider_ ? provider_() : nullptr;
  const std::shared_ptr<TokenCache> tokens = tokens_;
  if (!provider || !tokens) co_return false;
  const bool renewed = co_await provider->renew();
  if (!renewed) co_return false;
  const std::optional<SlaveApiSession> session = co_await provider->stored();
  if (!session) co_return false;
  const SlaveSessionSnapshot& snapshot = session->snapshot;
  const std::vector<QString> permissions(snapshot.permissions.begin(), snapshot.permissions.end());
  const QString token = session->token;
  co_await tokens->setUserToken(token);
  // Wrapped even when the list is empty, so a session without permissions passes an empty list,
  // not "none".
  const std::optional<std::vector<QString>> stored = permissions;
  co_await tokens->updateLoginResponsePermissions(stored);
  UserInfo user;
  user.id = snapshot.userId;
  user.name = snapshot.userName;
  user.imageUrl = snapshot.userImageUrl;
  co_await tokens->setUserInfo(user);
  // Runs after the cache writes have finished, so code reacting to the new permissions comes after
  // the new token and user were set.
  if (applyPermissions_) applyPermissions_(permissions);
  co_return true;
}

}  // namespace oklavo
