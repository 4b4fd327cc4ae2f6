/*
 * Guards that refuse a marked route until a session query answers yes, and name the route to open
 * instead. PosTokenGuard and SalesPointModuleGuard just choose which bool member of RouteTraits is
 * the mark; the rule and check() sit in MarkedRouteGuard.
 */
#include "core/router/route_guards.h"

namespace oklavo {
namespace {

// An unset query answers "no": without a session source nothing guarded opens.
bool ask(const SessionQuery& query) { return query && query(); }

}  // namespace

MarkedRouteGuard::MarkedRouteGuard(bool RouteTraits::*mark, SessionQuery question, RouteName redirect)
    : mark_(mark), question_(std::move(question)), redirect_(redirect) {}

// Takes the answer as a plain value, so the rule can be applied without a guard object.
bool MarkedRouteGuard::isRouteAllowed(bool RouteTraits::*mark, bool answer, const RouteTraits& route) {
  return answer || !(route.*mark);
}

// An unmarked route returns before ask(), so the query runs only for marked ones.
GuardVerdict MarkedRouteGuard::check(const RouteEntry& route) const {
  if (!(route.traits.*mark_) || isRouteAllowed(mark_, ask(question_), route.traits)) return {};
  return {false, {AppRoute(redirect_)}};
}

PosTokenGuard::PosTokenGuard(SessionQuery isPosAuthenticated, RouteName redirect)
    : MarkedRouteGuard(&RouteTraits::needsTillSignIn, std::move(isPosAuthenticated), redirect) {}

bool PosTokenGuard::isRouteAllowed(bool hasPosToken, const RouteTraits& route) {
  return MarkedRouteGuard::isRouteAllowed(&RouteTraits::needsTillSignIn, hasPosToken, route);
}

SalesPointModuleGuard::SalesPointModuleGuard(SessionQuery isRestaurant, RouteName redirect)
    : MarkedRouteGuard(&RouteTraits::restaurantOnly, std::move(isRestaurant), redirect) {}

bool SalesPointModuleGuard::isRouteAllowed(bool isRestaurant, const RouteTraits& route) {
  return MarkedRouteGuard::isRouteAllowed(&RouteTraits::restaurantOnly, isRestaurant, route);
}

}  // namespace oklavo
