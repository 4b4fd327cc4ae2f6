#pragma once
// What happens right after a user signed in with a PIN: the session's
// background work starts (the three persistent hubs at once, the drain of
// pending card payments, the device registration, and on an ExternalDevice
// client the recovery of a card payment left unsettled, which a POS client's
// splash runs) and the sign-in screen is
// left for the client type's first screen: a POS client goes back to the
// splash, which decides again with the new session; an ExternalDevice client
// replaces the sign-in screen with the home screen. Nothing is awaited.

#include <QCoroTask>
#include <functional>
#include <memory>

#include "core/config/client_type.h"

namespace oklavo {

class AppRouter;
class DeviceInfoRegistrar;
class HubConnectionStarter;
class PendingPaymentSalesDrainService;
class SessionModeResolver;
class TokenCache;

struct PostLoginDependencies {
  ClientType clientType = ClientType::POS;
  std::shared_ptr<TokenCache> tokenCache;
  std::shared_ptr<SessionModeResolver> sessionMode;
  std::shared_ptr<HubConnectionStarter> hubs;
  std::shared_ptr<PendingPaymentSalesDrainService> pendingPaymentDrain;
  std::shared_ptr<DeviceInfoRegistrar> registrar;
  std::shared_ptr<AppRouter> router;
  // Settles a card payment the till left unsettled (the payment-device
  // recovery coordinator); unset: none.
  std::function<QCoro::Task<void>()> recoverPaymentDevice;

  // From the service registry and the environment configuration.
  static PostLoginDependencies fromRegistry();
};

class PostLoginNavigator {
 public:
  PostLoginNavigator() = delete;

  // Called once by the user sign-in screen when the sign-in succeeded.
  static void complete(const PostLoginDependencies& deps);
  static void complete();

  // The hub start after a sign-in (`complete` schedules it for the next turn
  // of the event loop): the coordinator and the three hubs, each hub's
  // event handlers initialised whether or not it connected. Skipped for a
  // POS client of an explicitly standalone sales point. Never throws.
  static QCoro::Task<void> initializePersistentHubs(PostLoginDependencies deps);
};

}  // namespace oklavo
