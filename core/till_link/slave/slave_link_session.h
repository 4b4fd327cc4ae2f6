#pragma once
// The link's record of one session (inside the link's own sources only).

#include <optional>
#include <string>
#include <vector>

#include "core/till_link/slave/slave_master_link.h"

namespace oklavo {

// One transport connection to the master, from AUTH to its end.
struct SlaveMasterLink::Session {
  quint64 generation = 0;
  std::shared_ptr<LinkTransport> transport;
  LinkKey key{};
  std::string nonce;
  SlaveLinkTransport kind = SlaveLinkTransport::local;
  Completer<SessionEnd> end;
  std::optional<SessionEnd> endValue;
  std::vector<Completer<bool>> endWaiters;
  bool closed = false;
  std::vector<Completer<bool>> closedWaiters;
  TimerHandle authTimer;
  bool authenticated = false;
  bool superseded = false;
  bool replacing = false;
  std::weak_ptr<Session> replaced;
  std::int64_t lastInbound = 0;

  bool hasEnded() const { return end.isCompleted(); }
};

}  // namespace oklavo
