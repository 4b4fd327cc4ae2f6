#pragma once
// The till's three long-lived hub connections to the back-end, one service
// each (sales, basket, collection), all of one design: a new `HubConnection`
// for every attempt, a generation counter that makes every callback and
// result of a superseded attempt harmless, a heartbeat ("Heartbeat" every
// 12 s, 6 s to answer), reconnection through `PersistentHubReconnectController`
// (the connection itself never reconnects), and the recovery of a close for
// an expired token: one token renewal, then a reconnect.
//
// While the session runs bridged (a linked till whose master link runs over
// the relay) the service uses no connection of its own and carries the same
// traffic over the linked till's device-message channel.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/hub/hub_connection.h"
#include "core/hub/hub_reconnect.h"
#include "core/hub/slave_hub_channel.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/json_fwd.h"

namespace oklavo {
class SessionModeController;
class TokenCache;
class TokenRefreshService;
}  // namespace oklavo

namespace oklavo::hub {

enum class PersistentHubConnectionState { disconnected, connecting, connected };
QString persistentHubConnectionStateName(PersistentHubConnectionState state);
using SalesPersistentHubConnectionState = PersistentHubConnectionState;
using BasketPersistentHubConnectionState = PersistentHubConnectionState;
using CollectionPersistentHubConnectionState = PersistentHubConnectionState;

// The web-socket ping interval of the persistent hubs.
struct HubPingPolicy {
  static constexpr std::chrono::milliseconds current{4000};
};

// The face of a hub the connectivity coordinator sees.
class ManagedHub : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual QString hubName() const = 0;
  virtual std::optional<qint64> currentAttemptAgeUs() const = 0;
  virtual void verifyLiveness(HubTrigger trigger) = 0;
  void connectIfNeeded() { verifyLiveness(HubTrigger::tokenAvailable); }
  void reconnectNow() { verifyLiveness(HubTrigger::button); }
  // A connection that was connected is lost.
  Q_SIGNAL void connectionLost();
};

// What a hub service asks of the rest of the system.
struct PersistentHubEnvironment {
  // The stored user token ("user_token"), or none.
  std::function<std::optional<QString>()> userToken;
  // `TokenRefreshService::ensureFreshToken`.
  std::function<QCoro::Task<bool>()> ensureFreshToken;
  // `TokenRefreshService::refresh`.
  std::function<QCoro::Task<bool>()> refreshToken;
  // The session mode's answers; false when unset.
  std::function<bool()> bridgeActive;
  std::function<bool()> hubsBypassed;
  std::function<bool()> slaveMode;
  // The back-end base URL of the active environment.
  std::function<QString()> baseUrl;
  // The linked till's channel for bridge mode, when there is one.
  std::function<std::shared_ptr<SlaveHubChannel>()> slaveChannel;
  // The transport of each new connection; the pinging web socket when unset.
  std::function<std::unique_ptr<HubTransport>(std::function<QCoro::Task<QString>()> tokenFactory)> transportFactory;
  Clock* clock = nullptr;
  TimerSource* timers = nullptr;
  std::function<double()> random;

  // From the registry's collaborators: the token cache, the token renewal
  // and the session-mode controller.
  static PersistentHubEnvironment of(std::shared_ptr<TokenCache> tokens, std::shared_ptr<TokenRefreshService> refresh,
                                     std::shared_ptr<SessionModeController> sessionModes);
};

struct PersistentHubProfile {
  QString hubName;
  QString path;
  QStringList bridgeTypes;
  // Sales only: `sendDeviceMessage` may force the invocation, and fails with
  // "... connection not initialized" without a connection object.
  bool forceInvoke = false;
  bool confirmsReceipt = true;
};

class PersistentHubService : public ManagedHub {
  Q_OBJECT
 public:
  using Handler = std::function<void(const Json& arguments)>;

  static constexpr std::chrono::milliseconds kHttpTimeout{8000};
  static constexpr std::chrono::milliseconds kServerTimeout{45000};
  static constexpr std::chrono::milliseconds kStartTimeout{10000};
  static constexpr std::chrono::milliseconds kStopTimeout{5000};
  static constexpr std::chrono::milliseconds kHeartbeatInterval{12000};
  static constexpr std::chrono::milliseconds kHeartbeatTimeout{6000};

  PersistentHubService(PersistentHubProfile profile, PersistentHubEnvironment environment, QObject* parent = nullptr);
  ~PersistentHubService() override;

  QString hubName() const override { return profile_.hubName; }
  std::optional<qint64> currentAttemptAgeUs() const override;
  void verifyLiveness(HubTrigger trigger) override;

  QCoro::Task<void> connect();
  QCoro::Task<void> disconnect();
  bool isConnected() const;
  PersistentHubConnectionState connectionState() const { return state_; }
  std::optional<QString> connectionId() const;
  // The hub client's own state; none without a connection object.
  std::optional<HubConnectionState> apiHubConnectionState() const;

  void registerMethodHandler(Handler handler);
  QCoro::Task<void> sendDeviceMessage(Json envelope, bool forceInvoke = false);
  QCoro::Task<void> confirmReceipt(QString messageId);
  // Run after every successful connect; set once by the message layer.
  std::function<QCoro::Task<void>()> onConnected;
  // Ties a message layer to this hub: `receive` gets every device message
  // and, after each connect, `reinitialize` runs (logged "<hub>:
  // Reconnected, re-initializing..."), both only while `alive` lives. The
  // layer calls this again on each initialize; the connect hook is set only
  // the first time (`hookInstalled`), as a later call may run inside it.
  void attachMessageLayer(std::weak_ptr<int> alive, Handler receive, bool& hookInstalled,
                          std::function<QCoro::Task<void>()> reinitialize);

  // The access token of the hub connection: the user token once it is fresh,
  // else the empty text.
  QCoro::Task<QString> obtainToken();

  PersistentHubReconnectController& reconnectController() { return *reconnect_; }
  int generation() const { return generation_; }
  bool heartbeatRunning() const { return heartbeatTimer_.isActive(); }
  bool heartbeatInFlight() const { return heartbeatInFlight_.has_value(); }

  Q_SIGNAL void connectionStateChanged(oklavo::hub::PersistentHubConnectionState state);

 private:
  std::shared_ptr<HubConnection> buildConnection(int generation);
  void attachHandlers(HubConnection& connection);
  void updateState(PersistentHubConnectionState state);
  void failAttempt();
  void handleConnectionLost(int generation, std::optional<QString> error, HubTrigger trigger);
  void handleHeartbeatFailure(int generation, const QString& error);
  QCoro::Task<void> recoverUnauthorizedClose();
  QCoro::Task<void> connectSlave();
  void onSlaveConnectionChanged(bool connected);
  void onGateUnblocked();
  void unawaitedConnect();
 public:
  // Slave mode may have ended: a bridge that had reported connected is down.
  void onSlaveModeChanged();

 private:
  bool isReconnectBlocked() const;
  void restartConnection();
  bool hasUserToken() const;
  bool bridgeActive() const { return env_.bridgeActive && env_.bridgeActive(); }
  bool hubsBypassed() const { return env_.hubsBypassed && env_.hubsBypassed(); }
  std::shared_ptr<SlaveHubChannel> slaveChannel() const { return env_.slaveChannel ? env_.slaveChannel() : nullptr; }
  static void stopQuietly(std::shared_ptr<HubConnection> connection);

  // Heartbeat.
  void startHeartbeat(int generation);
  void stopHeartbeat();
  void probe(int generation, const QString& trigger, std::chrono::milliseconds timeout);
  QCoro::Task<void> runProbe(int generation, std::chrono::milliseconds timeout);
  Completer<std::optional<QString>> joinOrStartHeartbeat();

  PersistentHubProfile profile_;
  PersistentHubEnvironment env_;
  Clock& clock_;
  TimerSource& timers_;
  std::unique_ptr<PersistentHubReconnectController> reconnect_;
  std::shared_ptr<HubConnection> hubConnection_;
  bool isConnecting_ = false;
  bool disconnectRequested_ = false;
  bool recoveringUnauthorized_ = false;
  int generation_ = 0;
  PersistentHubConnectionState state_ = PersistentHubConnectionState::disconnected;
  bool bridgeConnected_ = false;
  bool slaveWatched_ = false;
  std::map<QString, Handler> methodHandlers_;
  TimerHandle heartbeatTimer_;
  std::optional<Completer<std::optional<QString>>> heartbeatInFlight_;
  quint64 heartbeatSerial_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class SalesPersistentHubService final : public PersistentHubService {
  Q_OBJECT
 public:
  explicit SalesPersistentHubService(PersistentHubEnvironment environment, QObject* parent = nullptr);
};

class BasketPersistentHubService final : public PersistentHubService {
  Q_OBJECT
 public:
  explicit BasketPersistentHubService(PersistentHubEnvironment environment, QObject* parent = nullptr);
};

class CollectionPersistentHubService final : public PersistentHubService {
  Q_OBJECT
 public:
  explicit CollectionPersistentHubService(PersistentHubEnvironment environment, QObject* parent = nullptr);
};

}  // namespace oklavo::hub
