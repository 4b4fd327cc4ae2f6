#pragma once
// Global guards of the application router. A guard looks at the route a
// navigation reaches; when it refuses, the navigation is cancelled and the
// whole stack is replaced by the guard's redirect.

#include <QString>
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
  virtual GuardVerdict check(const QString& routeName) const = 0;
};

// Keeps the user sign-in away from a till that has not signed in.
class PosTokenGuard : public RouteGuard {
 public:
  // `isPosAuthenticated`: a till token is stored and not empty.
  explicit PosTokenGuard(SessionQuery isPosAuthenticated);
  // False only for "LoginRoute" without a till token.
  static bool isRouteAllowed(bool hasPosToken, const QString& routeName);
  // Refusal leads to [PointOfSaleLoginRoute]. The token is asked for only for "LoginRoute".
  GuardVerdict check(const QString& routeName) const override;

 private:
  SessionQuery isPosAuthenticated_;
};

// Keeps the table plan and the reservations away from a sales point that is not a restaurant.
class SalesPointModuleGuard : public RouteGuard {
 public:
  explicit SalesPointModuleGuard(SessionQuery isRestaurant);
  // False only for "TablePlanRoute" and "ReservationRoute" when not a restaurant.
  static bool isRouteAllowed(bool isRestaurant, const QString& routeName);
  // Refusal leads to [HomeRoute]. The business type is asked for only for the two routes.
  GuardVerdict check(const QString& routeName) const override;

 private:
  bool isAllowed(const QString& routeName) const;
  SessionQuery isRestaurant_;
};

}  // namespace oklavo
