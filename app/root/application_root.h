#pragma once
// The application root: the long-lived state above every screen. It owns the
// UI engine, tracks the visible route, triggers the update check once per
// process when the first screen after the splash shows, keeps the system-UI
// rule of the client type and renders the routed page with the overlays
// above it.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/config/client_type.h"

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

#include "core/utils/clock.h"

namespace oklavo {

class AppRouter;
class HostWindow;
class PaymentResumeRecovery;
class PaymentDeviceReconciliationTimerCoordinator;
class PosIntentFlushCoordinator;
class ClientDiagnosticFlushCoordinator;
class VisibleRouteTracker;

enum class SystemUiMode;

class ApplicationRoot : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString visibleRouteName READ visibleRouteName NOTIFY visibleRouteNameChanged)

 public:
  struct Hooks {
    // The update check that runs once per process, when the first screen
    // after the splash is shown.
    std::function<void()> updateCheck;
    // Applies a system-UI mode (the desktop has no system overlays: nothing).
    std::function<void(SystemUiMode)> applySystemUi;
    // Where the re-apply waits; the system timers when null.
    TimerSource* timers = nullptr;
  };

  ApplicationRoot(ClientType clientType, Hooks hooks, QObject* parent = nullptr);
  ~ApplicationRoot() override;

  // Attaches the route tracker and the route logger to `router` and shows its
  // initial route.
  void attach(AppRouter& router);

  // Exposes the root services to QML and places Root.qml in the till's
  // window: the one `host` shows the splash in (its engine too), or a new
  // one made the same way when there is none.
  void show(std::shared_ptr<HostWindow> host = nullptr);
  QQmlEngine* engine() const { return engine_.get(); }
  // The till's window; null before `show` and when Root.qml did not load.
  QQuickWindow* window() const { return content_ ? window_.get() : nullptr; }

  QString visibleRouteName() const;
  bool updateCheckStarted() const { return updateCheckStarted_; }

  // Width of the on-screen keyboard: half the screen width, at most 600.
  Q_INVOKABLE static double onscreenKeyboardWidth(double screenWidth);

  // The system overlays became visible or hidden. Visible schedules the
  // re-apply of the client type's mode 3 s later; any change restarts the
  // wait, and hidden drops it.
  void onSystemOverlaysChanged(bool visible);
  bool systemUiReapplyPending() const { return systemUiTimer_.isActive(); }
  static constexpr int kSystemUiReapplyMs = 3000;

  Q_SIGNAL void visibleRouteNameChanged();

 private:
  void onVisibleRouteChanged(const QString& name);
  void applySystemUiForClient();
  void connectKitServices();
  void watchPermissions();
  // Starts a scheduled upload of the registry and follows the
  // application's foreground state for it.
  template <typename Coordinator>
  std::shared_ptr<Coordinator> startUploads();
  // Follows the application's lifecycle for the payment recovery after a
  // resume.
  void startLifecycleRecovery();
  // The 10 s reconciliation of a stored terminal payment while the till is
  // in the foreground.
  void startReconciliationTimer();
  // Brings a stored foreign sale's dialog back (start-up and every resume).
  void checkForeignSale();

  ClientType clientType_;
  Hooks hooks_;
  std::shared_ptr<VisibleRouteTracker> tracker_;
  bool updateCheckStarted_ = false;
  TimerHandle systemUiTimer_;
  // Destroyed in reverse: the content, its window, then the engine.
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<QQuickWindow> window_;
  std::unique_ptr<QQuickItem> content_;
  // The picture the program drew its first frame with, below the content.
  std::unique_ptr<QQuickItem> hostSplash_;
  const QObject* watchedPermissions_ = nullptr;
  QMetaObject::Connection permissionConnection_;
  std::shared_ptr<PosIntentFlushCoordinator> posIntentFlush_;
  std::shared_ptr<ClientDiagnosticFlushCoordinator> diagnosticsFlush_;
  std::unique_ptr<PaymentResumeRecovery> resumeRecovery_;
  std::shared_ptr<PaymentDeviceReconciliationTimerCoordinator> reconciliation_;
  bool wasInBackground_ = false;
};

}  // namespace oklavo
