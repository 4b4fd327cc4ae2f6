#pragma once
// The features of the application (`featureModules`, generated from the
// features CMakeLists.txt lists in OKLAVO_FEATURES): each declares its
// services at their places in the registry's order, and its routes with
// their argument records and pages.
// The features' screens and view models are their compiled QML modules
// (Oklavo.Feature.<Name>, built from the feature's folder), registered with
// all modules of the till.

#include <memory>

#include "core/config/feature_module.h"

class QQmlEngine;

namespace oklavo {

// The modules of the features, in the order of OKLAVO_FEATURES (that of the
// route table); generated at configure time.
FeatureModules featureModules();

// The route table of the features, assembled once for the process; a route
// it refuses is logged with the reason and cannot be opened.
std::shared_ptr<const RouteTable> appRoutes();

// Registers the QML modules and gives the routes their pages (RoutePages).
// Safe to call for every engine.
void registerFeatureQmlTypes(QQmlEngine& engine);

struct QuickProductLinks;
// The quick-add dialog's links to the sales catalogue of the current registry.
QuickProductLinks quickProductLinksOfRegistry();

}  // namespace oklavo
