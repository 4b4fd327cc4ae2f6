/*
 * Keeps one persistent hub connected, either directly or, in bridge mode, through a slave channel.
 * connect builds a connection under a new generation number, and success starts a heartbeat. A
 * close, a failed heartbeat or a failed start ends in the reconnect controller, which calls back
 * into connect, restartConnection or probe through its hooks. Coroutines and callbacks that
 * outlast a wait check a QPointer and their generation, so those of an abandoned connection change
 * nothing. The constructors at the end differ only in the profile they pass on.
 */
#include "core/hub/persistent_hub_service.h"

#include <nlohmann/json.hpp>

#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/hub/hub_timeout.h"
#include "core/hub/pinging_web_socket_transport.h"
#include "core/service/token_refresh_service.h"
#include "core/session_mode/session_mode_controller.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"

namespace oklavo::hub {

namespace {

const QString kReceiveDeviceMessage = QStringLiteral("ReceiveDeviceMessage");

// Judged by the text alone, in lower case: "Unauthorized" and "status 401" both match, and a
// missing text does not.
bool isUnauthorizedError(const std::optional<QString>& error) {
  if (!error) return false;
  const QString lower = error->toLower();
  return lower.contains(QLatin1String("unauthorized")) || lower.contains(QLatin1String("401"));
}

// Built outside the coroutines: g++ 12 cannot keep an initializer list in a
// coroutine frame.
Json oneArgument(Json value) {
  // Array first, then push_back, so a value that is itself an array stays one argument: [1,2]
  // becomes [[1,2]].
  Json arguments = Json::array();
  arguments.push_back(std::move(value));
  return arguments;
}

[[noreturn]] void failWith(const QString& text) { throw std::runtime_error(text.toStdString()); }

}  // namespace

QString persistentHubConnectionStateName(PersistentHubConnectionState state) {
  switch (state) {
    case PersistentHubConnectionState::disconnected: return QStringLiteral("disconnected");
    case PersistentHubConnectionState::connecting: return QStringLiteral("connecting");
    case PersistentHubConnectionState::connected: return QStringLiteral("connected");
  }
  return {};
}

PersistentHubEnvironment PersistentHubEnvironment::of(std::shared_ptr<TokenCache> tokens,
                                                      std::shared_ptr<TokenRefreshService> refresh,
                                                      std::shared_ptr<SessionModeController> sessionModes) {
  PersistentHubEnvironment env;
  env.userToken = [tokens] { return tokens->userToken(); };
  env.ensureFreshToken = [refresh]() -> QCoro::Task<bool> { co_return co_await refresh->ensureFreshToken(); };
  env.refreshToken = [refresh]() -> QCoro::Task<bool> { co_return co_await refresh->refresh(); };
  // Held weakly, unlike the token services, so the environment does not keep the controller alive;
  // once it is gone, the three mode tests below answer false.
  std::weak_ptr<SessionModeController> modes = sessionModes;
  env.bridgeActive = [modes] {
    auto m = modes.lock();
    return m && m->bridgeActive();
  };
  env.hubsBypassed = [modes] {
    auto m = modes.lock();
    return m && m->hubsBypassed();
  };
  env.slaveMode = [modes] {
    auto m = modes.lock();
    return m && m->isSlave();
  };
  env.baseUrl = [] { return AppEnvironment::isSet() ? AppEnvironment::current().baseUrl() : QString(); };
  return env;
}

PersistentHubService::PersistentHubService(PersistentHubProfile profile, PersistentHubEnvironment environment,
                                           QObject* parent)
    : ManagedHub(parent),
      profile_(std::move(profile)),
      env_(std::move(environment)),
      clock_(clockOr(env_.clock)),
      timers_(timersOr(env_.timers)) {
  // The hooks capture this without a guard, so the controller must stay owned by the service and
  // not outlive it.
  reconnect_ = std::make_unique<PersistentHubReconnectController>(
      PersistentHubReconnectController::Hooks{
          .hubName = profile_.hubName,
          .isBlocked = [this] { return isReconnectBlocked(); },
          .isConnected = [this] { return isConnected(); },
          .isConnecting = [this] { return isConnecting_; },
          .probe =
              [this](std::chrono::milliseconds timeout, HubTrigger trigger) {
                if (bridgeActive()) return;  // the slave channel reports its own state
                probe(generation_, hubTriggerName(trigger), timeout);
              },
          .restart = [this] { restartConnection(); },
          .connect = [this] { unawaitedConnect(); },
      },
      env_.clock, env_.timers, env_.random);
}

PersistentHubService::~PersistentHubService() {
  // The close of the dropped connection must not reach this half-destroyed
  // service.
  ++generation_;
  blockSignals(true);
  heartbeatTimer_.cancel();
  if (hubConnection_) stopQuietly(std::move(hubConnection_));
}

void PersistentHubService::unawaitedConnect() {
  // The lambda captures nothing and takes its data as parameters, because a coroutine copies
  // parameters into its frame but reads captures from the lambda object, which is gone once this
  // method returns.
  auto run = [](QPointer<PersistentHubService> self) -> QCoro::Task<void> {
    if (!self) co_return;
    co_await self->connect();
  };
  run(QPointer<PersistentHubService>(this));
}

void PersistentHubService::stopQuietly(std::shared_ptr<HubConnection> connection) {
  if (!connection) return;
  auto run = [](std::shared_ptr<HubConnection> c) -> QCoro::Task<void> {
    try {
      // Nobody waits for this stop, so its failure is swallowed; the parameter keeps the
      // connection alive until stop has finished.
      co_await c->stop();
    } catch (...) {
    }
  };
  run(std::move(connection));
}

bool PersistentHubService::hasUserToken() const {
  if (!env_.userToken) return false;
  const auto token = env_.userToken();
  return token && !token->isEmpty();
}

bool PersistentHubService::isConnected() const {
  // In bridge mode the slave channel answers, even if a direct connection object still exists.
  if (bridgeActive()) {
    auto channel = slaveChannel();
    return channel && channel->isConnected();
  }
  return hubConnection_ && hubConnection_->state() == HubConnectionState::Connected;
}

std::optional<QString> PersistentHubService::connectionId() const {
  return hubConnection_ ? hubConnection_->connectionId() : std::nullopt;
}

// Speaks of the direct connection only, so in bridge mode it can be none while isConnected is
// true.
std::optional<HubConnectionState> PersistentHubService::apiHubConnectionState() const {
  if (!hubConnection_) return std::nullopt;
  return hubConnection_->state();
}

std::optional<qint64> PersistentHubService::currentAttemptAgeUs() const { return reconnect_->currentAttemptAgeUs(); }

void PersistentHubService::verifyLiveness(HubTrigger trigger) { reconnect_->request(trigger); }

void PersistentHubService::updateState(PersistentHubConnectionState state) {
  // Repeats end here, so listeners hear of changes only. The signal goes out after state_ is set,
  // because a directly connected slot runs at once and may call back into the service.
  if (state == state_) return;
  state_ = state;
  ProjectLogger::info(lcHubs(), profile_.hubName + QStringLiteral(": state ") + persistentHubConnectionStateName(state));
  Q_EMIT connectionStateChanged(state);
}

void PersistentHubService::failAttempt() {
  reconnect_->onAttemptEnded(false);
  reconnect_->scheduleRetry();
}

// An empty text stands for no usable token: a failed or throwing refresh, a missing token and a
// service destroyed during the wait all end that way. Without an ensureFreshToken hook the stored
// token is taken as fresh.
QCoro::Task<QString> PersistentHubService::obtainToken() {
  QPointer<PersistentHubService> self(this);
  bool fresh = false;
  try {
    fresh = env_.ensureFreshToken ? co_await env_.ensureFreshToken() : true;
  } catch (...) {
    fresh = false;
  }
  if (!self || !fresh) co_return QString();
  co_return self->env_.userToken ? self->env_.userToken().value_or(QString()) : QString();
}

std::shared_ptr<HubConnection> PersistentHubService::buildConnection(int generation) {
  QPointer<PersistentHubService> self(this);
  auto tokenFactory = [self]() -> QCoro::Task<QString> {
    if (!self) co_return QString();
    co_return co_await self->obtainToken();
  };
  HubConnectionOptions options;
  options.url = (env_.baseUrl ? env_.baseUrl() : QString()) + profile_.path;
  options.accessTokenFactory = tokenFactory;
  options.transport = env_.transportFactory
                          ? env_.transportFactory(tokenFactory)
                          : std::make_unique<PingingWebSocketTransport>(HubPingPolicy::current, tokenFactory, env_.timers, env_.clock);
  options.httpTimeout = kHttpTimeout;
  options.logName = profile_.hubName;
  options.timers = env_.timers;
  options.clock = env_.clock;
  auto connection = std::make_shared<HubConnection>(std::move(options));
  connection->setServerTimeout(kServerTimeout);
  connection->onClose([self, generation](std::optional<QString> error) {
    if (!self || self->generation_ != generation) return;  // a stale connection
    self->handleConnectionLost(generation, std::move(error), HubTrigger::closed);
  });
  attachHandlers(*connection);
  return connection;
}

void PersistentHubService::attachHandlers(HubConnection& connection) {
  for (const auto& [method, handler] : methodHandlers_) {
    connection.off(method);
    connection.on(method, handler);
  }
}

QCoro::Task<void> PersistentHubService::connect() {
  QPointer<PersistentHubService> self(this);
  if (bridgeActive()) {
    co_await connectSlave();
    co_return;
  }
  if (hubsBypassed()) co_return;
  bridgeConnected_ = false;
  // A new connect lifts the block an earlier disconnect put on retries, even when the next test
  // finds nothing to do.
  disconnectRequested_ = false;
  if (isConnecting_ || isConnected()) co_return;
  if (!hasUserToken()) {
    updateState(PersistentHubConnectionState::disconnected);
    co_return;
  }
  if (hubConnection_) stopQuietly(std::move(hubConnection_));
  hubConnection_.reset();

  isConnecting_ = true;
  // Makes earlier connections and attempts stale: their handlers and coroutines compare their own
  // number with this one and give up.
  const int g = ++generation_;
  reconnect_->onAttemptStarted();
  // Flag, generation and start time are in place before this signal, because a slot it runs may
  // call connect again and must be turned away by isConnecting_.
  updateState(PersistentHubConnectionState::connecting);

  std::shared_ptr<HubConnection> connection;
  std::exception_ptr failure;
  try {
    connection = buildConnection(g);
    // Stored before start, so that disconnect and restartConnection can stop an attempt that is
    // still running.
    hubConnection_ = connection;
    co_await withTimeout(connection->start(), kStartTimeout, timers_, QStringLiteral("start timed out after 10 s"));
  } catch (...) {
    failure = std::current_exception();
  }
  // The service may be gone after the wait, so self is tested before a member is read.
  if (!self) co_return;
  if (failure) {
    // Another attempt or a restart has taken over and owns the state now, so this one leaves
    // isConnecting_ and hubConnection_ alone.
    if (generation_ != g) co_return;
    ProjectLogger::error(lcHubs(), profile_.hubName + QStringLiteral(": Connection failed"), exceptionText(failure));
    if (hubConnection_ == connection) hubConnection_.reset();
    stopQuietly(connection);
    // isConnecting_ is still set while this signal goes out, so a slot that calls connect is
    // turned away and the retry below decides when to go on.
    updateState(PersistentHubConnectionState::disconnected);
    isConnecting_ = false;
    failAttempt();
    co_return;
  }
  if (generation_ != g) co_return;
  isConnecting_ = false;
  // disconnect empties hubConnection_ without raising the generation, so a start that ends after
  // it can arrive here. While disconnectRequested_ is set, failAttempt then schedules nothing.
  if (!hubConnection_) {
    updateState(PersistentHubConnectionState::disconnected);
    failAttempt();
  } else if (hubConnection_->state() == HubConnectionState::Connected) {
    reconnect_->onConnected();
    updateState(PersistentHubConnectionState::connected);
    startHeartbeat(g);
    if (onConnected) {
      // The copy of the callback lives in the coroutine's frame, which keeps what onConnected
      // captured alive across its waits even if the service goes. connect does not wait for it,
      // and its errors are logged without touching the connection state.
      auto run = [](QPointer<PersistentHubService> service, std::function<QCoro::Task<void>()> callback) -> QCoro::Task<void> {
        QString name = service ? service->profile_.hubName : QString();
        try {
          co_await callback();
        } catch (const std::exception& error) {
          ProjectLogger::error(lcHubs(), name + QStringLiteral(": onConnected callback error: ") + QString::fromUtf8(error.what()));
        } catch (...) {
          ProjectLogger::error(lcHubs(), name + QStringLiteral(": onConnected callback error: unknown error"));
        }
      };
      run(self, onConnected);
    }
  } else {
    updateState(PersistentHubConnectionState::disconnected);
    failAttempt();
  }
}

QCoro::Task<void> PersistentHubService::disconnect() {
  QPointer<PersistentHubService> self(this);
  // Set before anything else: the close that stop causes can come back through
  // handleConnectionLost, and this block makes request ignore it.
  disconnectRequested_ = true;
  reconnect_->cancelPending();
  stopHeartbeat();
  if (!hubConnection_) {
    updateState(PersistentHubConnectionState::disconnected);
  } else {
    std::shared_ptr<HubConnection> connection = hubConnection_;
    try {
      co_await withTimeout(connection->stop(), kStopTimeout, timers_, QStringLiteral("stop timed out"));
      if (!self) co_return;
      updateState(PersistentHubConnectionState::disconnected);
    } catch (const HubTimeout&) {
      if (!self) co_return;
      ProjectLogger::info(lcHubs(), profile_.hubName + QStringLiteral(": stop() timed out, bağlantı zorla kapatıldı"));
      updateState(PersistentHubConnectionState::disconnected);
    } catch (const std::exception& error) {
      if (!self) co_return;
      ProjectLogger::error(lcHubs(), profile_.hubName + QStringLiteral(": Error during disconnect: ") + QString::fromUtf8(error.what()));
    }
    if (hubConnection_ == connection) hubConnection_.reset();
  }
  isConnecting_ = false;
}

void PersistentHubService::handleConnectionLost(int generation, std::optional<QString> error, HubTrigger trigger) {
  if (generation != generation_) return;
  // Read before updateState overwrites it, so connectionLost goes out only when a working
  // connection fell, not when an attempt failed.
  const PersistentHubConnectionState previous = state_;
  stopHeartbeat();
  reconnect_->onConnectionLost();
  updateState(PersistentHubConnectionState::disconnected);
  if (previous == PersistentHubConnectionState::connected) Q_EMIT connectionLost();
  // A rejected token is replaced before connecting again; other losses go to the decision table,
  // which can retry after a delay.
  if (isUnauthorizedError(error)) {
    recoverUnauthorizedClose();
  } else {
    reconnect_->request(trigger);
  }
}

void PersistentHubService::handleHeartbeatFailure(int generation, const QString& error) {
  if (generation != generation_) return;
  ProjectLogger::info(lcHubs(), profile_.hubName + QStringLiteral(": heartbeat failed: ") + error);
  // Taken out first, so that isConnected is already false while the loss is handled and listeners
  // are told.
  std::shared_ptr<HubConnection> dropped = std::move(hubConnection_);
  hubConnection_.reset();
  handleConnectionLost(generation, error, HubTrigger::heartbeatFailure);
  // The dropped connection's own close will carry the old number and be ignored, so one failure is
  // not reported twice.
  ++generation_;
  stopQuietly(std::move(dropped));
}

QCoro::Task<void> PersistentHubService::recoverUnauthorizedClose() {
  QPointer<PersistentHubService> self(this);
  // A second close during recovery, or one that follows a requested disconnect, starts nothing.
  if (disconnectRequested_ || recoveringUnauthorized_) co_return;
  // While this is set, isReconnectBlocked answers true outside bridge mode, so neither a trigger
  // nor the connect below can schedule a retry of its own.
  recoveringUnauthorized_ = true;
  reconnect_->cancelPending();
  bool failed = false;
  bool refused = false;
  QString failure;
  try {
    const bool refreshed = env_.refreshToken ? co_await env_.refreshToken() : false;
    if (!self) co_return;
    if (!refreshed) {
      refused = true;
    } else {
      co_await connect();
      if (!self) co_return;
      failed = !isConnected();
    }
  } catch (const std::exception& error) {
    failed = true;
    failure = QString::fromUtf8(error.what());
  } catch (...) {
    failed = true;
    failure = QStringLiteral("unknown error");
  }
  if (!self) co_return;
  if (refused) {
    ProjectLogger::error(lcHubs(), profile_.hubName + QStringLiteral(": Token yenilenemedi, reconnect loop üzerinden tekrar denenecek"));
    // Cleared before scheduleRetry, which would otherwise find the hub blocked and do nothing.
    recoveringUnauthorized_ = false;
    if (!disconnectRequested_ && !isConnected()) reconnect_->scheduleRetry();
    co_return;
  }
  if (!failure.isEmpty()) ProjectLogger::error(lcHubs(), profile_.hubName + QStringLiteral(": Unauthorized recovery failed: ") + failure);
  // The same order here: failAttempt inside connect was blocked during the recovery, so the retry
  // for a failed attempt is scheduled now.
  recoveringUnauthorized_ = false;
  if (failed && !disconnectRequested_ && !isConnected()) reconnect_->scheduleRetry();
}

bool PersistentHubService::isReconnectBlocked() const {
  // In bridge mode a missing user token or a running recovery does not stop retries; only a
  // requested disconnect does.
  if (bridgeActive()) return disconnectRequested_;
  return hubsBypassed() || disconnectRequested_ || recoveringUnauthorized_ || !hasUserToken();
}

void PersistentHubService::restartConnection() {
  if (!bridgeActive()) {
    ++generation_;
    // The abandoned attempt sees the new generation and returns without clearing this flag, and
    // connect would turn back if it stayed set.
    isConnecting_ = false;
    stopHeartbeat();
    std::shared_ptr<HubConnection> dropped = std::move(hubConnection_);
    hubConnection_.reset();
    stopQuietly(std::move(dropped));
  }
  unawaitedConnect();
}

void PersistentHubService::registerMethodHandler(Handler handler) {
  // In bridge mode the handler goes to the slave channel alone; methodHandlers_ holds those
  // registered for direct connections, and attachHandlers puts them on each new one.
  if (bridgeActive()) {
    if (auto channel = slaveChannel()) channel->registerHandler(profile_.hubName, profile_.bridgeTypes, handler);
    return;
  }
  methodHandlers_[kReceiveDeviceMessage] = handler;
  if (hubConnection_) {
    hubConnection_->off(kReceiveDeviceMessage);
    hubConnection_->on(kReceiveDeviceMessage, handler);
  }
}

// alive is the message layer's life token: once it expires, the handler and the hook do nothing.
// The receive handler is registered anew on each call, but the onConnected hook is set only while
// the caller's hookInstalled flag is still false, so later calls keep the first reinitialize.
void PersistentHubService::attachMessageLayer(std::weak_ptr<int> alive, Handler receive, bool& hookInstalled,
                                              std::function<QCoro::Task<void>()> reinitialize) {
  registerMethodHandler([alive, receive = std::move(receive)](const Json& args) {
    if (!alive.expired()) receive(args);
  });
  if (hookInstalled) return;
  hookInstalled = true;
  onConnected = [alive, name = profile_.hubName, reinitialize = std::move(reinitialize)]() -> QCoro::Task<void> {
    if (alive.expired()) co_return;
    ProjectLogger::info(lcHubs(), name + QStringLiteral(": Reconnected, re-initializing..."));
    co_await reinitialize();
  };
}

QCoro::Task<void> PersistentHubService::sendDeviceMessage(Json envelope, bool forceInvoke) {
  if (bridgeActive()) {
    auto channel = slaveChannel();
    if (!channel) failWith(QStringLiteral("Slave channel not connected"));
    co_await channel->send(std::move(envelope));
    co_return;
  }
  // Both the profile and the caller must ask for a forced invoke to get past the connected test,
  // and even then a connection object has to exist.
  if (!(profile_.forceInvoke && forceInvoke) && !isConnected()) {
    failWith(profile_.hubName + QStringLiteral(" not connected"));
  }
  // Held locally, like the name below, because the service may be destroyed during the invoke.
  std::shared_ptr<HubConnection> connection = hubConnection_;
  if (!connection) failWith(profile_.hubName + QStringLiteral(" connection not initialized"));
  const QString name = profile_.hubName;
  try {
    co_await connection->invoke(QStringLiteral("SendDeviceMessage"), oneArgument(std::move(envelope)));
  } catch (const std::exception& error) {
    ProjectLogger::error(lcHubs(), name + QStringLiteral(": SendDeviceMessage failed: ") + QString::fromUtf8(error.what()));
    throw;
  }
}

// On a direct connection a receipt that cannot be sent is no error for the caller, unlike in
// sendDeviceMessage: it is skipped when not connected and logged when the invoke fails.
QCoro::Task<void> PersistentHubService::confirmReceipt(QString messageId) {
  if (bridgeActive()) {
    if (auto channel = slaveChannel()) co_await channel->confirmReceipt(std::move(messageId));
    co_return;
  }
  if (!isConnected()) co_return;
  std::shared_ptr<HubConnection> connection = hubConnection_;
  const QString name = profile_.hubName;
  try {
    co_await connection->invoke(QStringLiteral("ConfirmReceipt"), oneArgument(Json(messageId.toStdString())));
  } catch (const std::exception& error) {
    ProjectLogger::error(lcHubs(), name + QStringLiteral(": ConfirmReceipt failed: ") + QString::fromUtf8(error.what()));
  }
}

// Bridge mode.

QCoro::Task<void> PersistentHubService::connectSlave() {
  QPointer<PersistentHubService> self(this);
  disconnectRequested_ = false;
  if (state_ != PersistentHubConnectionState::connected) updateState(PersistentHubConnectionState::connecting);
  auto channel = slaveChannel();
  bool connected = false;
  if (channel) {
    // The watch is registered once and stays across later calls, or each reconnect would add
    // another.
    if (!slaveWatched_) {
      slaveWatched_ = true;
      channel->watchConnection([self](bool value) {
        if (self) self->onSlaveConnectionChanged(value);
      });
    }
    connected = co_await channel->connect();
    if (!self) co_return;
  }
  onSlaveConnectionChanged(connected);
  if (!connected) failAttempt();
}

void PersistentHubService::onSlaveConnectionChanged(bool connected) {
  const bool slave = env_.slaveMode && env_.slaveMode();
  if (slave) {
    bridgeConnected_ = connected;
    if (!connected) {
      const PersistentHubConnectionState previous = state_;
      reconnect_->onConnectionLost();
      updateState(PersistentHubConnectionState::disconnected);
      if (previous == PersistentHubConnectionState::connected && bridgeActive()) Q_EMIT connectionLost();
    } else if (state_ != PersistentHubConnectionState::connected) {
      reconnect_->onConnected();
      updateState(PersistentHubConnectionState::connected);
      if (onConnected) {
        auto run = [](QString name, std::function<QCoro::Task<void>()> callback) -> QCoro::Task<void> {
          try {
            co_await callback();
          } catch (const std::exception& error) {
            ProjectLogger::error(lcHubs(), name + QStringLiteral(": onConnected callback error: ") + QString::fromUtf8(error.what()));
          }
        };
        run(profile_.hubName, onConnected);
      }
    }
    return;
  }
  // Outside slave mode a report of connected is ignored, and one of disconnected counts only if
  // the bridge had been up.
  if (!connected && bridgeConnected_) {
    bridgeConnected_ = false;
    updateState(PersistentHubConnectionState::disconnected);
  }
}

void PersistentHubService::onSlaveModeChanged() {
  // Told when slave mode ends; a bridge that had reported connected is down.
  if (!(env_.slaveMode && env_.slaveMode())) onGateUnblocked();
}

// Does nothing unless the bridge had reported connected, so the state of a direct connection is
// left alone.
void PersistentHubService::onGateUnblocked() {
  if (!bridgeConnected_) return;
  bridgeConnected_ = false;
  updateState(PersistentHubConnectionState::disconnected);
}

// Heartbeat.

void PersistentHubService::startHeartbeat(int generation) {
  heartbeatTimer_.cancel();
  // A heartbeat of the previous connection must not be joined by probes of this one.
  heartbeatInFlight_.reset();
  QPointer<PersistentHubService> self(this);
  heartbeatTimer_ = timers_.repeating(kHeartbeatInterval, [self, generation] {
    if (self) self->probe(generation, QStringLiteral("heartbeat"), kHeartbeatTimeout);
  });
}

void PersistentHubService::stopHeartbeat() {
  heartbeatTimer_.cancel();
  heartbeatInFlight_.reset();
}

void PersistentHubService::probe(int generation, const QString& trigger, std::chrono::milliseconds timeout) {
  if (!isConnected()) return;
  ProjectLogger::info(lcHubs(), profile_.hubName + QStringLiteral(": probe (") + trigger + QStringLiteral(")"));
  runProbe(generation, timeout);
}

QCoro::Task<void> PersistentHubService::runProbe(int generation, std::chrono::milliseconds timeout) {
  QPointer<PersistentHubService> self(this);
  // Several probes may wait on one invocation, each with its own timeout. The first to fail raises
  // the generation, so the failures of the others are ignored.
  Completer<std::optional<QString>> invocation = joinOrStartHeartbeat();
  QString failure;
  try {
    const std::optional<QString> error =
        co_await withTimeout(invocation.task(), timeout, timers_, QStringLiteral("Heartbeat timed out"));
    if (error) failure = *error;
  } catch (const std::exception& error) {
    failure = QString::fromUtf8(error.what());
  }
  if (!self || failure.isEmpty()) co_return;
  self->handleHeartbeatFailure(generation, failure);
}

Completer<std::optional<QString>> PersistentHubService::joinOrStartHeartbeat() {
  if (heartbeatInFlight_) return *heartbeatInFlight_;
  Completer<std::optional<QString>> done;
  // Set before run starts, because run may finish without suspending and clear it; set afterwards,
  // it would keep a finished heartbeat.
  heartbeatInFlight_ = done;
  const quint64 serial = ++heartbeatSerial_;
  auto run = [](QPointer<PersistentHubService> self, std::shared_ptr<HubConnection> connection,
                Completer<std::optional<QString>> done, quint64 serial) -> QCoro::Task<void> {
    std::optional<QString> error;
    try {
      if (!connection) throw HubError(QStringLiteral("no connection"));
      co_await connection->invoke(QStringLiteral("Heartbeat"), Json::array());
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    done.complete(error);
    // Only the newest invocation may clear the slot: when heartbeat 4 ends late, after
    // stopHeartbeat and the start of 5, the serials differ and 5 can still be joined.
    if (self && self->heartbeatSerial_ == serial) self->heartbeatInFlight_.reset();
  };
  run(QPointer<PersistentHubService>(this), hubConnection_, done, serial);
  // The local copy is returned, as heartbeatInFlight_ may already be empty.
  return done;
}

// The three hubs.

namespace {
// The values are given by position, so their order must follow the one PersistentHubProfile
// declares.
PersistentHubProfile salesProfile() {
  return {QStringLiteral("SalesPersistentHub"), QStringLiteral("/salesPersistentHub"),
          {QStringLiteral("SaleConfirmed"), QStringLiteral("CommittedCancelSale"), QStringLiteral("SaleSuspended"),
           QStringLiteral("CommittedCancelSuspendedSale"), QStringLiteral("StartSaleFailed"), QStringLiteral("PaymentInProgress")},
          true, true};
}
PersistentHubProfile basketProfile() {
  return {QStringLiteral("BasketPersistentHub"), QStringLiteral("/basketPersistentHub"),
          {QStringLiteral("ActiveBasketLoaded"), QStringLiteral("AddedBasketItem"), QStringLiteral("DeletedBasketItem"),
           QStringLiteral("UpdatedQuantityBasketItem"), QStringLiteral("UpdatedPriceBasketItem"), QStringLiteral("AppliedDiscount"),
           QStringLiteral("AppliedProductDiscount"), QStringLiteral("CanceledBasket"), QStringLiteral("ParkedBasket"),
           QStringLiteral("ParkingBasketsLoaded"), QStringLiteral("ActivatedParkingBasket"), QStringLiteral("DeletedParkingBasket")},
          false, false};
}
PersistentHubProfile collectionProfile() {
  return {QStringLiteral("CollectionPersistentHub"), QStringLiteral("/collectionPersistentHub"),
          {QStringLiteral("InitiatedInvoiceCollection"), QStringLiteral("CollectionConfirmed")}, false, true};
}
}  // namespace

SalesPersistentHubService::SalesPersistentHubService(PersistentHubEnvironment environment, QObject* parent)
    : PersistentHubService(salesProfile(), std::move(environment), parent) {}
BasketPersistentHubService::BasketPersistentHubService(PersistentHubEnvironment environment, QObject* parent)
    : PersistentHubService(basketProfile(), std::move(environment), parent) {}
CollectionPersistentHubService::CollectionPersistentHubService(PersistentHubEnvironment environment, QObject* parent)
    : PersistentHubService(collectionProfile(), std::move(environment), parent) {}

}  // namespace oklavo::hub

#include "moc_persistent_hub_service.cpp"
