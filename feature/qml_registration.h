#pragma once
// Makes the screens' view models creatable from QML (module Oklavo.Screens).

class QQmlEngine;

namespace oklavo {

void registerFeatureQmlTypes(QQmlEngine& engine);

}  // namespace oklavo
