#pragma once
// Global guards of the application router. A guard looks at the route a
// navigation reaches; when it refuses, the navigation is cancelled and the
// whole stack is replaced by the guard's redirect.

#include <functional>
#include <vector>

#include "core/router/app_routes.h"

namespace oklavo {

// Answers a yes/no question about the session (for example "is a till token stored").
using SessionQuery = std::function<bool()>;

struct GuardVerdict {
  bool allowed = true;
  // The stack that replaces the current one when refused.
  std::vector<AppRoute> redirect;
};

class RouteGuard {
 public:
  virtual ~RouteGuard() = default;
  virtual GuardVerdict check(const RouteEntry& route) const = 0;
};

// Keeps the user sign-in away from a till that has not signed in.
class PosTokenGuard : public RouteGuard {
 public:
  // `isPosAuthenticated`: a till token is stored and not empty. `redirect`:
  // the till's sign-in.
  PosTokenGuard(SessionQuery isPosAuthenticated, RouteName redirect);
  // False only for a route that needs the till sign-in (the user sign-in) without a till token.
  static bool isRouteAllowed(bool hasPosToken, const RouteTraits& route);
  // Refusal leads to [redirect]. The token is asked for only for the routes that need it.
  GuardVerdict check(const RouteEntry& route) const override;

 private:
  SessionQuery isPosAuthenticated_;
  RouteName redirect_;
};

// Keeps the table plan and the reservations away from a sales point that is not a restaurant.
class SalesPointModuleGuard : public RouteGuard {
 public:
  // `redirect`: the home screen.
  SalesPointModuleGuard(SessionQuery isRestaurant, RouteName redirect);
  // False only for the restaurant's routes when not a restaurant.
  static bool isRouteAllowed(bool isRestaurant, const RouteTraits& route);
  // Refusal leads to [redirect]. The business type is asked for only for the restaurant's routes.
  GuardVerdict check(const RouteEntry& route) const override;

 private:
  SessionQuery isRestaurant_;
  RouteName redirect_;
};

}  // namespace oklavo
