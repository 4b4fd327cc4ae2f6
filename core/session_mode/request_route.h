#pragma once
// The way a REST request travels: straight to the back-end with this till's
// own tokens (direct), through the slave API session of a linked till
// (relay), or to the master till on the local network (local). A request
// remembers its route in its extra map, so that a repeat after a token
// renewal travels the same way.

#include <QString>
#include <optional>

#include "core/http/http_types.h"

namespace oklavo {

enum class RequestRoute { direct, relay, local };

// The extra-map key under which a request keeps its route's name.
inline const QString kSessionRouteKey = QStringLiteral("sessionRoute");

// "direct" / "relay" / "local".
QString requestRouteName(RequestRoute route);
// The route of that exact name, or none.
std::optional<RequestRoute> requestRouteFromName(const QString& name);

// The route stored under "sessionRoute", or none (also for an unknown name).
std::optional<RequestRoute> requestRouteOf(const http::RequestOptions& request);
// Stores the route's name under "sessionRoute", replacing an earlier one.
void tagRequestRoute(RequestRoute route, http::RequestOptions& request);

}  // namespace oklavo
