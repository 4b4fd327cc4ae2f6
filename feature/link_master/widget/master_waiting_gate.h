#pragma once
// The master till's waiting gate, laid over every page by the page shell.
// While linked tills are connected to this till's session server, the
// master's own screen is not used for selling: once a second the gate sends
// it to the waiting screen (PosWaitingRoute) when a till is connected and a
// signed-in page shows, and brings it back to selling (popping to the sales
// entry, or replacing a lone waiting screen by it) when the last till has
// gone, then reloads the basket. On a compact sales point the waiting
// screen is the normal home, so the gate never leaves it there.
//
// It draws nothing. Each decision that differs from the last is logged;
// a failed evaluation is logged and tried again on the next tick.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "core/router/route_name.h"
#include "core/utils/clock.h"

namespace oklavo {

class AppRouter;

enum class MasterWaitingAction { push, exit, none };
QString masterWaitingActionName(MasterWaitingAction action);

// The decision of one tick.
MasterWaitingAction decideMasterWaiting(int connectedSlaves, bool onWaitingScreen, bool unauthenticatedRoute,
                                        bool compactSalesPoint);

// Whether an exit attempt writes its line: the first three, then every 30th.
bool masterWaitingExitLogged(int attempt);

// Where the gate reads the till's state; the registry's services unless replaced.
struct MasterWaitingGateSources {
  // The application router; null when not registered.
  std::function<std::shared_ptr<AppRouter>()> router;
  // Whether the master runtime is registered.
  std::function<bool()> runtimeRegistered;
  // The ids of the tills connected to the active session server (none when
  // no server runs).
  std::function<QStringList()> connectedSlaves;
  // The stored sales-point type is compact.
  std::function<bool()> compactSalesPoint;
  // The sales-point module state holder is registered and says restaurant.
  std::function<bool()> restaurant;
  // Reloads the basket when one is registered.
  std::function<void()> refreshBasket;

  static MasterWaitingGateSources registry();
};

class MasterWaitingGateModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The window's width in logical pixels: above 600 the sales entry is the
  // sales screen, else the basket screen.
  Q_PROPERTY(double screenWidth READ screenWidth WRITE setScreenWidth NOTIFY screenWidthChanged)

 public:
  static constexpr qint64 kTickMs = 1000;

  explicit MasterWaitingGateModel(QObject* parent = nullptr);
  ~MasterWaitingGateModel() override;

  // For tests: other sources and another timer source (before `start`).
  void setSources(MasterWaitingGateSources sources) { sources_ = std::move(sources); }
  void setTimers(TimerSource* timers) { timers_ = timers ? timers : &defaultTimers(); }

  double screenWidth() const { return screenWidth_; }
  void setScreenWidth(double width);

  // Logs the start and ticks every second until `stop` (the gate is removed).
  Q_INVOKABLE void start();
  Q_INVOKABLE void stop();

  // One evaluation, as a tick runs it.
  void evaluate();
  int exitAttempts() const { return exitAttempts_; }

  Q_SIGNAL void screenWidthChanged();

 private:
  void tick();
  void leaveWaitingScreen(const std::shared_ptr<AppRouter>& router);
  RouteName salesEntryRoute() const;

  MasterWaitingGateSources sources_ = MasterWaitingGateSources::registry();
  TimerSource* timers_;
  TimerHandle tick_;
  double screenWidth_ = 0;
  QString lastDecision_;
  bool notReadyLogged_ = false;
  int exitAttempts_ = 0;
};

}  // namespace oklavo
