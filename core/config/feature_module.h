#pragma once
// What a feature contributes to the application, declared in one place: its
// services at their places in the registry's one order, and its routes (names,
// argument records and pages of its QML module). The composition root lists
// the modules; the registry and the route table are assembled from them.

#include <QString>
#include <QStringList>
#include <compare>
#include <functional>
#include <span>
#include <vector>

#include "core/router/app_routes.h"

namespace oklavo {

class Locator;

// A place in the registry's order: the numbered slot, then the step within it.
struct RegistryPlace {
  int slot = 0;
  int step = 0;
  auto operator<=>(const RegistryPlace&) const = default;
};

// Services registered together at one place; the registrations themselves
// say their kinds (eager or lazy singleton, factory).
struct ServiceRegistration {
  RegistryPlace place;
  // What it registers, for the problem lines: "KeyboardCubit".
  QString what;
  std::function<void(Locator&)> add;
};

class FeatureModule {
 public:
  virtual ~FeatureModule() = default;
  // The feature's folder below feature/: "point_of_sale_login".
  virtual QString name() const = 0;
  // Its QML module, Oklavo.Feature.<Name> ("Oklavo.Feature.PointOfSaleLogin").
  QString qmlModule() const;
  virtual std::vector<ServiceRegistration> services() const { return {}; }
  virtual std::vector<RouteDefinition> routes() const { return {}; }
};

using FeatureModules = std::span<const FeatureModule* const>;

// The composition root's own registrations and the modules' in registry
// order. Two at the same place are a problem line each (and keep the order
// they were given in: the root's first, then the modules' in list order).
std::vector<ServiceRegistration> registrationOrder(std::vector<ServiceRegistration> own, FeatureModules modules,
                                                   QStringList* problems = nullptr);

// The table of the modules' routes, in module order (see RouteTable::assemble).
RouteTable assembleRouteTable(FeatureModules modules);

}  // namespace oklavo
