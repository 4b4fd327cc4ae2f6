#pragma once
// How a linked till's REST calls find their way: the session modes follow
// the registry's master link (slave mode on for a slave device with a saved
// pairing whose link the user has not disconnected; the relay slave mode
// while the link is on the relay), and the shared HTTP client's transport
// sends each call straight, through the master on the LAN or with the slave
// API session, through `SlaveApiGateway`.

#include <memory>

#include "core/config/locator.h"
#include "core/service/network_module.h"
#include "core/session_mode/session_mode_controller.h"

namespace oklavo::slave_routing_wiring {

// The plug of the session modes, reading the registry at each use (the
// master link is registered by the linked-till wiring; without one the
// till stays in its own mode).
SessionModeLink sessionModeLink();

// SlaveApiGateway, a lazy singleton over the registry's master link.
void registerServices(Locator& locator);

// The routing of the shared HTTP client: the session modes and, when a
// master link is registered, the gateway.
ApiClientRouting apiClientRouting();

}  // namespace oklavo::slave_routing_wiring
