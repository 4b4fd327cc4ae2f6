#pragma once
// Fills the session modes' plug (`SessionModeLink`) from the linked till's
// master link: slave mode is on for a device whose role is slave, with a
// saved pairing, whose link the user has not disconnected; the link's relay
// test picks the relay slave mode over the local one.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/local_network/local_network_role.h"
#include "core/session_mode/session_mode_controller.h"

namespace oklavo {

class SlaveMasterLink;

// The link's relay test: with a live session, whether it runs over the
// relay; without one, whether the active pairing has no saved host (or
// there is no active pairing) or the last session ran over the relay.
bool slaveLinkOnRelay(const SlaveMasterLink& link);

struct SlaveSessionModeSources {
  // The device role (`LocalNetworkRoleStore::resolve` in the program).
  std::function<QCoro::Task<LocalNetworkRole>()> role;
  // The master link, looked up at each use; none: not a linked till.
  std::function<std::shared_ptr<SlaveMasterLink>()> link;
  // The "Authorization" value of the slave API session, or none.
  std::function<QCoro::Task<std::optional<QString>>()> slaveSessionHeader;
  // Renews the slave API session and takes over its user; true on success.
  std::function<QCoro::Task<bool>()> renewSlaveSession;
};

SessionModeLink slaveSessionModeLink(SlaveSessionModeSources sources);

}  // namespace oklavo
