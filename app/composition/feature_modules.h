#pragma once
// The features of the application, listed once: the pages of their routes.
// A new feature adds its line here; its services take their places in
// `configureDependencies`. The features' screens and view models are their
// compiled QML modules (Oklavo.Feature.<Name>, built from the feature's
// folder), registered with all modules of the till.

class QQmlEngine;

namespace oklavo {

// Registers the QML modules and gives the routes of the features their pages
// (RoutePages). Safe to call for every engine.
void registerFeatureQmlTypes(QQmlEngine& engine);

struct QuickProductLinks;
// The quick-add dialog's links to the sales catalogue of the current registry.
QuickProductLinks quickProductLinksOfRegistry();

}  // namespace oklavo
