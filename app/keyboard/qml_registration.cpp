/*
 * Registers the C++ types of the input kit with QML and tells an engine where its components lie.
 * QML's type registry is shared by the whole process, so that part runs once, while the import
 * path belongs to one engine. registerKeyboardQmlTypes is therefore called for each engine, before
 * it loads QML that imports the kit.
 */
#include "app/keyboard/qml_registration.h"

#include <QQmlEngine>

#include "app/keyboard/numpad_models.h"
#include "app/keyboard/onscreen_keyboard_field_binding.h"
#include "app/keyboard/onscreen_keyboard_host.h"
#include "app/kit/loading_overlay.h"
#include "app/kit/password_field.h"
#include "app/kit/permission_gate.h"
#include "app/kit/responsive.h"
#include "app/kit/user_picker.h"
#include "app/kit/window_chrome.h"

namespace oklavo {

namespace {

void registerTypesOnce() {
  // A second engine passes through here without registering again and gets just its import path.
  static bool registered = false;
  if (registered) return;
  registered = true;
  const char* uri = "Oklavo.InputKit.Core";
  qmlRegisterType<OnscreenKeyboardHost>(uri, 1, 0, "OnscreenKeyboardHost");
  qmlRegisterType<OnscreenKeyboardFieldBinding>(uri, 1, 0, "OnscreenKeyboardFieldBinding");
  qmlRegisterType<NumpadModel>(uri, 1, 0, "NumpadModel");
  qmlRegisterType<PinPadModel>(uri, 1, 0, "PinPadModel");
  qmlRegisterType<PermissionGate>(uri, 1, 0, "PermissionGate");
  qmlRegisterType<PasswordVisibility>(uri, 1, 0, "PasswordVisibility");
  qmlRegisterType<UserDropdownController>(uri, 1, 0, "UserDropdownController");
  qmlRegisterType<WindowChromeController>(uri, 1, 0, "WindowChromeController");
  // QML may use AppResponsive as an attached property; trying to create one fails with this
  // message.
  qmlRegisterUncreatableType<AppResponsive>(uri, 1, 0, "AppResponsive",
                                            QStringLiteral("AppResponsive is an attached property"));
  // The function runs once per engine, and the engine owns and deletes the object it returns,
  // hence a new one each time.
  qmlRegisterSingletonType<KitRules>(uri, 1, 0, "KitRules",
                                     [](QQmlEngine*, QJSEngine*) -> QObject* { return new KitRules(); });
  qmlRegisterSingletonType<ProfileImages>(uri, 1, 0, "ProfileImages",
                                          [](QQmlEngine*, QJSEngine*) -> QObject* { return new ProfileImages(); });
  qmlRegisterSingletonType<LoadingOverlayService>(uri, 1, 0, "LoadingOverlayService",
                                                  [](QQmlEngine*, QJSEngine*) -> QObject* {
                                                    auto* service = &LoadingOverlayService::instance();
                                                    // This object is shared by the process, not made for
                                                    // the engine. Without C++ ownership the engine would
                                                    // delete it when it goes, leaving other users with a
                                                    // dead instance.
                                                    QQmlEngine::setObjectOwnership(service, QQmlEngine::CppOwnership);
                                                    return service;
                                                  });
}

}  // namespace

void registerKeyboardQmlTypes(QQmlEngine& engine) {
  registerTypesOnce();
  engine.addImportPath(QStringLiteral("qrc:/oklavo/inputkit"));
}

}  // namespace oklavo
