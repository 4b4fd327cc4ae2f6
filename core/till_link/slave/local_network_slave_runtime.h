#pragma once
// Starts and stops the linked-till side: when this till's device role is
// slave, it hands the master link its relay path (with the revocation
// handler), the saved-master relay opener and the relay pairing forgetter,
// starts the sales relay and the session modes, starts the link and lets
// the session modes decide. Any other role does nothing.
//
// The session modes and the sales relay are optional here: where none is
// given, that step is skipped.

#include <QCoroTask>
#include <functional>
#include <memory>

#include "core/local_network/local_network_role.h"
#include "core/till_link/slave/slave_master_link.h"

namespace oklavo {

class SessionModeController;

class LocalNetworkSlaveRuntime {
 public:
  struct Parts {
    // The device role (`LocalNetworkRoleStore::resolve` in the program).
    std::function<QCoro::Task<LocalNetworkRole>()> role;
    std::shared_ptr<SlaveMasterLink> link;
    std::shared_ptr<relay::SlaveRelayLinkPath> relayPath;
    std::shared_ptr<relay::SavedMasterRelayOpener> savedOpener;
    std::shared_ptr<relay::SlavePairingForgetter> forgetter;
    std::shared_ptr<SessionModeController> sessionModes;
    // The sales relay's start and stop.
    std::function<void()> startSalesRelay;
    std::function<QCoro::Task<void>()> stopSalesRelay;
  };

  explicit LocalNetworkSlaveRuntime(Parts parts) : parts_(std::move(parts)) {}

  // Called without waiting at the end of start-up and again after each
  // reset of the service registry (which first awaits `shutdown`).
  QCoro::Task<void> startIfConfigured();
  // `startIfConfigured` without waiting, holding the runtime until it has
  // run; what it throws is logged.
  static void startInBackground(std::shared_ptr<LocalNetworkSlaveRuntime> runtime);
  // The sales relay's stop, the link's dispose, the opener's close, in
  // that order.
  QCoro::Task<void> shutdown();

  bool started() const { return started_; }
  const std::shared_ptr<SlaveMasterLink>& link() const { return parts_.link; }

 private:
  Parts parts_;
  bool started_ = false;
};

}  // namespace oklavo
