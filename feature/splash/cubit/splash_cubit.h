#pragma once
// The splash's decision: which screen the session starts on.
//
// Once per splash (`start`, after its first frame): initialise the settings
// store, restore the permissions, run the start-up work that the first
// screen does not need (at least `minimumDuration` together), then open the
// session gate and replace the whole route stack with the first screen
// (see first_route.h). For a signed-in session with permissions it also
// starts the session's background work without waiting for it: the
// persistent hubs `hubStartDelay` after routing, the payment-device
// recovery, the pending-payment drain and the device registration.
//
// The splash counts as mounted until the cubit is closed or destroyed; a
// splash that is gone by the end of the wait navigates nowhere.

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/config/client_type.h"
#include "core/router/app_routes.h"
#include "core/utils/base_cubit.h"
#include "core/utils/clock.h"

namespace oklavo {

class AppRouter;
class CacheService;
class DeviceInfoRegistrar;
class DeviceInfoService;
class HubConnectionStarter;
class PendingPaymentSalesDrainService;
class PermissionCubit;
class SalesPointModuleCubit;
class SessionModeResolver;
class TokenCache;

struct SplashDependencies {
  std::shared_ptr<CacheService> cache;
  std::shared_ptr<TokenCache> tokenCache;
  std::shared_ptr<PermissionCubit> permissions;
  std::shared_ptr<SalesPointModuleCubit> salesPointModule;
  std::shared_ptr<AppRouter> router;
  ClientType clientType = ClientType::POS;
  std::shared_ptr<SessionModeResolver> sessionMode;
  std::shared_ptr<DeviceInfoService> deviceInfo;
  std::shared_ptr<DeviceInfoRegistrar> registrar;
  std::shared_ptr<PendingPaymentSalesDrainService> pendingPaymentDrain;
  std::shared_ptr<HubConnectionStarter> hubs;

  // The forced local logout of a user session (the token refresher's
  // handling of an unrecoverable 401): it clears the user session, shows the
  // user sign-in and resets the registry. Required.
  std::function<QCoro::Task<void>()> forcedLogout;
  // Loads the translations of the stored language; optional.
  std::function<QCoro::Task<void>()> loadInitialTranslations;
  // Recovery of a card payment that was interrupted; optional until the
  // payment-terminal integration provides it.
  std::function<QCoro::Task<void>()> recoverPaymentDevice;
  // Linked till only: builds the session through the master (true when
  // stored) and watches for its loss. Unset: a linked till cannot build its
  // session here.
  std::function<QCoro::Task<bool>()> establishSlaveSession;
  std::function<void(std::function<void()> onLost)> watchSlaveSessionLoss;

  // The logical width of the screen as it is now; asked when the decision
  // is made (after the wait), so a window resized meanwhile counts with its
  // new width. Unset: the width last given to the cubit.
  std::function<double()> currentScreenWidth;

  std::chrono::milliseconds minimumDuration{1000};
  std::chrono::milliseconds hubStartDelay{2000};
  // Where both waits run; the system timers when unset.
  TimerSource* timers = nullptr;

  // Everything from the service registry and the environment configuration;
  // the forced logout is the token refresher's (`handleUnauthorized`).
  static SplashDependencies fromRegistry();
};

enum class SplashPhase {
  waiting,     // the decision has not finished
  routed,      // the stack was replaced with `target`
  loggedOut,   // the user session without permissions was logged out
};

struct SplashState {
  SplashPhase phase = SplashPhase::waiting;
  std::optional<RouteName> target;
  bool operator==(const SplashState&) const = default;
};

class SplashCubit : public BaseCubit<SplashState> {
  Q_OBJECT
  Q_PROPERTY(double screenWidth READ screenWidth WRITE setScreenWidth NOTIFY screenWidthChanged)

 public:
  explicit SplashCubit(SplashDependencies dependencies, QObject* parent = nullptr);

  QString cubitName() const override { return QStringLiteral("SplashCubit"); }

  // The logical width of the screen; read when the decision is made unless
  // `currentScreenWidth` gives it then.
  double screenWidth() const { return screenWidth_; }
  void setScreenWidth(double width);

  // Starts the decision; later calls do nothing.
  Q_INVOKABLE void start();
  // The decision as a task (what `start` runs); finishes once the stack was
  // replaced, the session logged out or the splash found gone. Never throws.
  QCoro::Task<void> checkTokensAndLoadTarget();

  Q_SIGNAL void screenWidthChanged();

 private:
  SplashDependencies deps_;
  double screenWidth_ = 0;
  bool started_ = false;
};

}  // namespace oklavo
