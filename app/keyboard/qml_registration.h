#pragma once
// Makes the on-screen keyboard and the input kit known to QML:
//   import Oklavo.InputKit        the components (KeyboardHost, AdaptiveTextField,
//                                  PasswordTextField, UserDropdownField, Numpad,
//                                  NumpadWidget, Can, ResponsiveLayoutBuilder,
//                                  LoadingWidget, AdaptiveScrollbar,
//                                  WindowsWindowChrome, ...)
//   import Oklavo.InputKit.Core   the C++ types behind them
// Call once per engine before loading QML that uses them, after
// registerKitQmlTypes (app/kit/qml_registration.h): the avatar uses the
// shared cached image.

class QQmlEngine;

namespace oklavo {

void registerKeyboardQmlTypes(QQmlEngine& engine);

}  // namespace oklavo
