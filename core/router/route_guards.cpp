#include "core/router/route_guards.h"

namespace oklavo {
namespace {

// An unset query answers "no": without a session source nothing guarded opens.
bool ask(const SessionQuery& query) { return query && query(); }

bool isModuleRoute(const QString& routeName) {
  return routeName == QLatin1String("TablePlanRoute") ||
         routeName == QLatin1String("ReservationRoute");
}

}  // namespace

PosTokenGuard::PosTokenGuard(SessionQuery isPosAuthenticated)
    : isPosAuthenticated_(std::move(isPosAuthenticated)) {}

bool PosTokenGuard::isRouteAllowed(bool hasPosToken, const QString& routeName) {
  return hasPosToken || routeName != QLatin1String("LoginRoute");
}

GuardVerdict PosTokenGuard::check(const QString& routeName) const {
  if (routeName != QLatin1String("LoginRoute")) return {};
  if (isRouteAllowed(ask(isPosAuthenticated_), routeName)) return {};
  return {false, {AppRoute(RouteName::PointOfSaleLoginRoute)}};
}

SalesPointModuleGuard::SalesPointModuleGuard(SessionQuery isRestaurant)
    : isRestaurant_(std::move(isRestaurant)) {}

bool SalesPointModuleGuard::isRouteAllowed(bool isRestaurant, const QString& routeName) {
  return isRestaurant || !isModuleRoute(routeName);
}

bool SalesPointModuleGuard::isAllowed(const QString& routeName) const {
  return isRouteAllowed(ask(isRestaurant_), routeName);
}

GuardVerdict SalesPointModuleGuard::check(const QString& routeName) const {
  if (!isModuleRoute(routeName) || isAllowed(routeName)) return {};
  return {false, {AppRoute(RouteName::HomeRoute)}};
}

}  // namespace oklavo
