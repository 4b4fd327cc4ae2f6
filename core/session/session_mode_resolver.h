#pragma once
// What the sign-in needs to know about the session mode: whether the till
// works as a linked till of a master (a slave mode, over the LAN or the
// relay) and, in the till's own mode, whether its persistent hubs are unused.
//
// `SessionModeController` answers it.

#include <QCoroTask>
#include <memory>


namespace oklavo {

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
  virtual QCoro::Task<SessionModeInfo> resolveSessionInfo() = 0;
};


}  // namespace oklavo
