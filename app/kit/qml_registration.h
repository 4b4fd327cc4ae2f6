#pragma once
// Makes the shared view kit available to a QML engine: the `Theme`, `Kit` and
// `L10n` singletons and the `CachedImageSource` and `NetworkSvgSource` types
// under "Oklavo.KitCore", and the SVG image provider. The kit's views are
// the module "Oklavo.Kit" (`import Oklavo.Kit`).

#include <optional>

#include "app/cubit/app_theme_cubit.h"

class QQmlEngine;

namespace oklavo {

class ThemeObject;

// `themeCubit` may be null. The application passes the default forced
// mode: it always shows the light theme. Returns the engine's theme object
// (owned by the engine).
ThemeObject* registerKitQmlTypes(QQmlEngine& engine, AppThemeCubit* themeCubit = nullptr,
                                 std::optional<ThemeMode> forcedMode = ThemeMode::light);

}  // namespace oklavo
