#pragma once
// The features of the application, listed once: their QML types (module
// Oklavo.Screens.Core) and the pages of their routes. A new feature adds its
// line here; its services take their places in `configureDependencies`.

class QQmlEngine;

namespace oklavo {

// Makes the screens' view models creatable from QML and gives the routes of
// the features their pages (RoutePages). Safe to call for every engine.
void registerFeatureQmlTypes(QQmlEngine& engine);

}  // namespace oklavo
