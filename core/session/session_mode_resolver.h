#pragma once
// What the sign-in needs to know about the session mode: whether the till
// works as a linked till of a master (a slave mode, over the LAN or the
// relay) and, in the till's own mode, whether its persistent hubs are unused.
//
// `OwnTillSessionModeResolver` answers for a till that is never linked; the
// till-link runtime takes its place once the device can be a linked till.

#include <QCoroTask>
#include <memory>

#include "core/config/client_type.h"

namespace oklavo {

class TokenCache;

struct SessionModeInfo {
  // A slave mode: the session comes from the master till.
  bool slave = false;
  // Own mode only: a POS client of an explicitly standalone sales point,
  // whose persistent hubs are not used.
  bool hubsBypassed = false;
  bool operator==(const SessionModeInfo&) const = default;
};

class SessionModeResolver {
 public:
  virtual ~SessionModeResolver() = default;
  // Decides the mode in force now.
  virtual QCoro::Task<SessionModeInfo> resolve() = 0;
};

// The till's own mode: never a slave; hubs bypassed for a POS client whose
// stored sales point is known to be standalone (read at each call).
class OwnTillSessionModeResolver : public SessionModeResolver {
 public:
  OwnTillSessionModeResolver(std::shared_ptr<TokenCache> tokenCache, ClientType clientType);
  QCoro::Task<SessionModeInfo> resolve() override;

 private:
  std::shared_ptr<TokenCache> tokenCache_;
  ClientType clientType_;
};

}  // namespace oklavo
