#pragma once
// Observers of the router's stack and the two the application root installs:
// the visible-route tracker and the navigation log.

#include <QString>
#include <functional>
#include <optional>

#include "core/router/app_routes.h"

namespace oklavo {

// Told about every change of the stack, after the stack has changed.
// `previous` is the entry below the route concerned (none at the bottom).
class RouteObserver {
 public:
  virtual ~RouteObserver() = default;
  virtual void didPush(const RouteEntry& route, const RouteEntry* previous) {
    Q_UNUSED(route);
    Q_UNUSED(previous);
  }
  virtual void didPop(const RouteEntry& route, const RouteEntry* previous) {
    Q_UNUSED(route);
    Q_UNUSED(previous);
  }
  virtual void didReplace(const RouteEntry& newRoute, const RouteEntry& oldRoute) {
    Q_UNUSED(newRoute);
    Q_UNUSED(oldRoute);
  }
  virtual void didRemove(const RouteEntry& route, const RouteEntry* previous) {
    Q_UNUSED(route);
    Q_UNUSED(previous);
  }
};

// Writes one info line for every push, pop and replacement.
class AppRouteObserver : public RouteObserver {
 public:
  void didPush(const RouteEntry& route, const RouteEntry* previous) override;
  void didPop(const RouteEntry& route, const RouteEntry* previous) override;
  void didReplace(const RouteEntry& newRoute, const RouteEntry& oldRoute) override;
};

// Knows the name of the visible route: the pushed route on a push, the route
// below on a pop, the new route on a replacement. Removals are not tracked.
class VisibleRouteTracker : public RouteObserver {
 public:
  using ChangeCallback = std::function<void(const QString& routeName)>;

  explicit VisibleRouteTracker(ChangeCallback onChanged = {});

  // None until the first push.
  const std::optional<QString>& visibleRouteName() const { return name_; }
  // True on a screen that sells (the sales and the basket screen).
  bool isAnyOf() const { return saleScreen_; }
  // True on a step of signing in (splash, till and user sign-in).
  bool isSignInScreen() const { return signInScreen_; }

  void didPush(const RouteEntry& route, const RouteEntry* previous) override;
  void didPop(const RouteEntry& route, const RouteEntry* previous) override;
  void didReplace(const RouteEntry& newRoute, const RouteEntry& oldRoute) override;

 private:
  void update(const QString& event, const RouteEntry* entry);

  ChangeCallback onChanged_;
  std::optional<QString> name_;
  bool saleScreen_ = false;
  bool signInScreen_ = false;
};

}  // namespace oklavo
