#pragma once
// Renews a relay-linked till's slave API session after a 401 and takes its
// user over: the session's token becomes the stored user token, the stored
// login response gets the session's permissions, the stored user its id,
// name and picture, and the permissions are applied.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace oklavo {

class SlaveApiSessionProvider;
class TokenCache;

class SlaveSessionRenewal {
 public:
  using Provider = std::function<std::shared_ptr<SlaveApiSessionProvider>()>;
  using PermissionApplier = std::function<void(const std::vector<QString>&)>;

  // `provider` is looked up at each renewal; none gives false.
  SlaveSessionRenewal(Provider provider, std::shared_ptr<TokenCache> tokens, PermissionApplier applyPermissions);

  // False when the provider did not renew or holds no session afterwards,
  // or when an ordinary error came up (logged with its type).
  QCoro::Task<bool> renew();

 private:
  QCoro::Task<bool> adopt();

  Provider provider_;
  std::shared_ptr<TokenCache> tokens_;
  PermissionApplier applyPermissions_;
};

}  // namespace oklavo
