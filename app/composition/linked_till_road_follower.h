#pragma once
// A linked till reaches its master on one of two roads: the LAN, where the
// master makes the till's calls with its own session, and the relay, where
// the till calls the back-end itself with its own session. The basket the
// till works on belongs to the road it was loaded on, so when the live road
// changes the till loads the basket of the road it is on now: selling goes
// on there without a restart.

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "core/till_link/relay_hub_client.h"
#include "core/till_link/slave/slave_link_types.h"
#include "core/utils/event_channel.h"

namespace oklavo {

class LinkedTillRoadFollower {
 public:
  using Reload = std::function<QCoro::Task<void>()>;

  // Follows `changes` (the link's transport, none while no session is live)
  // for as long as it lives; `reload` loads the basket anew.
  LinkedTillRoadFollower(relay::RelayStream<std::optional<SlaveLinkTransport>>& changes, Reload reload);

 private:
  void onChange(const std::optional<SlaveLinkTransport>& transport);

  Reload reload_;
  std::optional<SlaveLinkTransport> last_;
  std::unique_ptr<EventSubscription> subscription_;
};

}  // namespace oklavo
