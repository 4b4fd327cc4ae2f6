#pragma once
// Process-wide access to navigation for code without a screen of its own:
// the root router (the AppRouter of the service registry), its navigator on
// screen (the root navigator), the screen that registered itself as the
// place to navigate from, and the overlay services (alerts and toasts) that
// the overlay host renders above every page.

#include <memory>

#include <QObject>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class AppAlert;
class AppRouter;
class AppScaffoldMessenger;
class Navigator;

class AppNavigator {
 public:
  // The AppRouter of the registry (built on first use), or null when it is not registered.
  static std::shared_ptr<AppRouter> router();

  // Remembers `context`, an item of a screen, as the place code without a
  // screen navigates from, and the navigator around it when none is
  // remembered yet.
  // Ignored when it is in no window or has no navigator around it. The
  // remembered item and navigator outlive registry resets; once out of their
  // window they are skipped, not forgotten.
  static void registerContext(QQuickItem* context);
  // The registered item while it is in its window; else the remembered
  // navigator while it is in its window; else the root navigator; else null.
  static QQuickItem* context();
  // The remembered navigator while it is in its window; else the navigator
  // around the registered item while that is in its window (remembered from
  // then on); else the root navigator; else null.
  static Navigator* navigatorState();
  // Where dialogs over the pages are made: the root navigator's overlay, else
  // that of navigatorState(); null when there is neither.
  static QQuickItem* overlay();

  // The alert and toast services of the process; they live as long as the
  // application object and survive registry resets.
  static AppAlert& alerts();
  static AppScaffoldMessenger& toasts();
  // The root window's required properties: "router" (null when no router is
  // registered), "alerts" and "toasts".
  static QVariantMap rootProperties();
};

// For the screens: `AppNavigator.registerContext(item)`.
class AppNavigatorForScreens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(AppNavigator)
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE static void registerContext(QQuickItem* context) { AppNavigator::registerContext(context); }
};

}  // namespace oklavo
