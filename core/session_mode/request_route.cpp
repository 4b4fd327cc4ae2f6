/*
 * Converts a route to and from the text kept in a request's extra map. Reading compares against
 * the same names that writing uses, so the two directions cannot drift apart.
 */
#include "core/session_mode/request_route.h"

namespace oklavo {

QString requestRouteName(RequestRoute route) {
  switch (route) {
    case RequestRoute::direct:
      return QStringLiteral("direct");
    case RequestRoute::relay:
      return QStringLiteral("relay");
    case RequestRoute::local:
      return QStringLiteral("local");
  }
  return {};
}

std::optional<RequestRoute> requestRouteFromName(const QString& name) {
  // A route added to the enum must join this list too, or its stored name reads back as none.
  for (RequestRoute route : {RequestRoute::direct, RequestRoute::relay, RequestRoute::local}) {
    if (requestRouteName(route) == name) return route;
  }
  return std::nullopt;
}

std::optional<RequestRoute> requestRouteOf(const http::RequestOptions& request) {
  const QVariant value = request.extraValue(kSessionRouteKey);
  if (!value.isValid()) return std::nullopt;
  return requestRouteFromName(value.toString());
}

void tagRequestRoute(RequestRoute route, http::RequestOptions& request) {
  request.extra[kSessionRouteKey] = requestRouteName(route);
}

}  // namespace oklavo
