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

// Refuses the routes that carry one trait unless a question about the session
// answers yes; the question is asked only for those routes. Refusal leads to
// [redirect].
class MarkedRouteGuard : public RouteGuard {
 public:
  GuardVerdict check(const RouteEntry& route) const override;

 protected:
  MarkedRouteGuard(bool RouteTraits::*mark, SessionQuery question, RouteName redirect);
  // False only for a route with the trait when the answer is no.
  static bool isRouteAllowed(bool RouteTraits::*mark, bool answer, const RouteTraits& route);

 private:
  bool RouteTraits::*mark_;
  SessionQuery question_;
  RouteName redirect_;
};

// Keeps the user sign-in away from a till that has not signed in.
class PosTokenGuard : public MarkedRouteGuard {
 public:
  // `isPosAuthenticated`: a till token is stored and not empty. `redirect`:
  // the till's sign-in.
  PosTokenGuard(SessionQuery isPosAuthenticated, RouteName redirect);
  // False only for a route that needs the till sign-in (the user sign-in) without a till token.
  static bool isRouteAllowed(bool hasPosToken, const RouteTraits& route);
};

// Keeps the table plan and the reservations away from a sales point that is not a restaurant.
class SalesPointModuleGuard : public MarkedRouteGuard {
 public:
  // `redirect`: the home screen.
  SalesPointModuleGuard(SessionQuery isRestaurant, RouteName redirect);
  // False only for the restaurant's routes when not a restaurant.
  static bool isRouteAllowed(bool isRestaurant, const RouteTraits& route);
};

}  // namespace oklavo
