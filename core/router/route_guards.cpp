#include "core/router/route_guards.h"

namespace oklavo {
namespace {

// An unset query answers "no": without a session source nothing guarded opens.
bool ask(const SessionQuery& query) { return query && query(); }

}  // namespace

PosTokenGuard::PosTokenGuard(SessionQuery isPosAuthenticated, RouteName redirect)
    : isPosAuthenticated_(std::move(isPosAuthenticated)), redirect_(redirect) {}

bool PosTokenGuard::isRouteAllowed(bool hasPosToken, const RouteTraits& route) {
  return hasPosToken || !route.needsTillSignIn;
}

GuardVerdict PosTokenGuard::check(const RouteEntry& route) const {
  if (!route.traits.needsTillSignIn) return {};
  if (isRouteAllowed(ask(isPosAuthenticated_), route.traits)) return {};
  return {false, {AppRoute(redirect_)}};
}

SalesPointModuleGuard::SalesPointModuleGuard(SessionQuery isRestaurant, RouteName redirect)
    : isRestaurant_(std::move(isRestaurant)), redirect_(redirect) {}

bool SalesPointModuleGuard::isRouteAllowed(bool isRestaurant, const RouteTraits& route) {
  return isRestaurant || !route.restaurantOnly;
}

GuardVerdict SalesPointModuleGuard::check(const RouteEntry& route) const {
  if (!route.traits.restaurantOnly || isRouteAllowed(ask(isRestaurant_), route.traits)) return {};
  return {false, {AppRoute(redirect_)}};
}

}  // namespace oklavo
