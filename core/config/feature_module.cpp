/*
 * Gathers what the feature modules declare into two results: service registrations sorted by
 * place, and a route table that ties each route to its module's name and QML URI. Both walk the
 * modules in list order, and a clash of places is reported without stopping the assembly.
 */
#include "core/config/feature_module.h"

#include <algorithm>

namespace oklavo {

QString FeatureModule::qmlModule() const {
  QString uri = QStringLiteral("Oklavo.Feature.");
  // Empty parts are dropped, so "sale_cancel" and "sale__cancel" both end in "SaleCancel"; letters
  // after the first keep their case.
  for (const QString& word : name().split(QLatin1Char('_'), Qt::SkipEmptyParts))
    uri += word.left(1).toUpper() + word.mid(1);
  return uri;
}

std::vector<ServiceRegistration> registrationOrder(std::vector<ServiceRegistration> own, FeatureModules modules,
                                                   QStringList* problems) {
  std::vector<ServiceRegistration> all = std::move(own);
  for (const FeatureModule* module : modules)
    for (ServiceRegistration& registration : module->services()) all.push_back(std::move(registration));
  std::stable_sort(all.begin(), all.end(),
                   [](const ServiceRegistration& a, const ServiceRegistration& b) { return a.place < b.place; });
  // Sorting has put equal places side by side, so comparing neighbours finds every clash; three
  // registrations at 12.0 give two lines.
  for (size_t i = 1; i < all.size(); ++i) {
    if (all[i].place != all[i - 1].place || !problems) continue;
    problems->append(QStringLiteral("Registry: %1 and %2 share the place %3.%4")
                         .arg(all[i - 1].what, all[i].what)
                         .arg(all[i].place.slot)
                         .arg(all[i].place.step));
  }
  return all;
}

RouteTable assembleRouteTable(FeatureModules modules) {
  std::vector<DeclaredRoute> declared;
  for (const FeatureModule* module : modules)
    for (RouteDefinition& definition : module->routes())
      declared.push_back({module->name(), module->qmlModule(), std::move(definition)});
  return RouteTable::assemble(declared);
}

}  // namespace oklavo
