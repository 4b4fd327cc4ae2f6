#pragma once
// The linked till's session side in the registry: its own API session with
// the back-end (for a master reached through the relay), the bootstrapper
// that builds the till's sign-in state from its master's session and
// watches for its loss, and the `LinkedTillSide` the till sign-in screen
// uses (its QR way, the link panel and the entry into the sales screens).

#include <memory>

#include "core/config/locator.h"
#include "core/till_link/slave/slave_api_session_provider.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave/slave_session_bootstrapper.h"
#include "feature/point_of_sale_login/public/linked_till_side.h"

namespace oklavo {

// The sign-in screen's view of the master link, the bootstrapper and the
// session provider.
class SlaveLinkedTillSide final : public LinkedTillSide {
 public:
  SlaveLinkedTillSide(std::shared_ptr<SlaveLinkControl> link, std::shared_ptr<SlaveSessionBootstrapper> bootstrapper,
                      std::shared_ptr<SlaveApiSessionProvider> sessions);
  ~SlaveLinkedTillSide() override;

  bool isLinkConnected() const override;
  QCoro::Task<bool> establish() override;
  void watchLoss(std::function<void()> onLost) override;
  std::optional<SlaveApiSessionIssue> currentIssue() const override;
  void clearIssue() override;
  void setListeners(std::function<void(bool connected)> onLinkStatus, std::function<void()> onIssue) override;

 private:
  std::shared_ptr<SlaveLinkControl> link_;
  std::shared_ptr<SlaveSessionBootstrapper> bootstrapper_;
  std::shared_ptr<SlaveApiSessionProvider> sessions_;
  std::unique_ptr<EventSubscription> statusListener_;
  std::unique_ptr<EventSubscription> issueListener_;
};

class SlaveApiGateway;

namespace linked_till_side_wiring {

// The session bootstrapper's API requests to the master: those of the
// linked till's REST calls (the gateway waits up to 6 s for the link and
// counts the request as link activity).
SlaveSessionBootstrapper::Forward forwardThrough(std::shared_ptr<SlaveApiGateway> gateway);

// SlaveApiSessionStore, SlaveApiSessionProvider, SlaveSessionBootstrapper
// and LinkedTillSide, all lazy; they need the master link's registration.
void registerServices(Locator& locator);

}  // namespace linked_till_side_wiring

}  // namespace oklavo
