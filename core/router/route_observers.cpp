/*
 * Turns changes of the router's stack into log lines and into a record of the route on screen. The
 * tracker's handlers pick the entry that is now on top and hand it to one shared update step,
 * which stores, logs and then notifies.
 */
#include "core/router/route_observers.h"

#include "core/router/navigation_log.h"

namespace oklavo {

void AppRouteObserver::didPush(const RouteEntry& route, const RouteEntry* previous) {
  Q_UNUSED(previous);
  navigation_log::info(QStringLiteral("🧭 Route push: ") + route.name());
}

void AppRouteObserver::didPop(const RouteEntry& route, const RouteEntry* previous) {
  Q_UNUSED(previous);
  navigation_log::info(QStringLiteral("🧭 Route pop: ") + route.name());
}

void AppRouteObserver::didReplace(const RouteEntry& newRoute, const RouteEntry& oldRoute) {
  Q_UNUSED(oldRoute);
  navigation_log::info(QStringLiteral("🧭 Route replace: ") + newRoute.name());
}

VisibleRouteTracker::VisibleRouteTracker(ChangeCallback onChanged)
    : onChanged_(std::move(onChanged)) {}

void VisibleRouteTracker::didPush(const RouteEntry& route, const RouteEntry* previous) {
  Q_UNUSED(previous);
  update(QStringLiteral("push"), &route);
}

void VisibleRouteTracker::didPop(const RouteEntry& route, const RouteEntry* previous) {
  Q_UNUSED(route);
  update(QStringLiteral("pop"), previous);
}

void VisibleRouteTracker::didReplace(const RouteEntry& newRoute, const RouteEntry& oldRoute) {
  Q_UNUSED(oldRoute);
  update(QStringLiteral("replace"), &newRoute);
}

void VisibleRouteTracker::update(const QString& event, const RouteEntry* entry) {
  // Popping the bottom route leaves no entry below, so the last known name and flags stay and the
  // callback does not run.
  if (!entry) return;
  const QString name = entry->name();
  name_ = name;
  saleScreen_ = entry->traits.saleScreen;
  signInScreen_ = entry->traits.signInScreen;
  navigation_log::info(QStringLiteral("🗺️ VisibleRouteTracker[") + event + QStringLiteral("] → ") + name);
  // The name and both flags are stored first, so a callback that asks the tracker sees the new
  // route. It also runs when the name is unchanged.
  if (onChanged_) onChanged_(name);
}

}  // namespace oklavo
