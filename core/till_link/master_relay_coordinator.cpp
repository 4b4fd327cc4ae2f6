/*
 * Runs the master's relay hub client and connects it to the session server and to this object's
 * own listeners. `startIfPaired` joins a start in progress, refreshes the pairings of a running
 * client, or has `startWith` build a new client and forward its three streams. `stop` raises
 * `generation_` and empties the shared state, and a start compares its own generation with it to
 * learn that it was overtaken. The coroutines hold a shared pointer to the coordinator so that it
 * outlives their waits.
 */
#include "core/till_link/master_relay_coordinator.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/diagnostics/log_categories.h"
#include "core/utils/project_logger.h"

namespace oklavo::relay {

namespace {

void coordinatorLine(const QString& line) { ProjectLogger::diagnostic(lcTillLogin(), line); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

HubMasterRelayCoordinator::HubMasterRelayCoordinator(Options options) : options_(std::move(options)) {}

// The client's events are cut off first, so none is forwarded into a stream that is already
// closed.
HubMasterRelayCoordinator::~HubMasterRelayCoordinator() {
  dropSubscriptions();
  deviceMessages_.close();
  pairingClosed_.close();
}

void HubMasterRelayCoordinator::dropSubscriptions() {
  sessionsSub_.reset();
  messagesSub_.reset();
  closedSub_.reset();
}

std::unique_ptr<EventSubscription> HubMasterRelayCoordinator::deviceMessages(std::function<void(const Json&)> onMessage) {
  return deviceMessages_.listen(std::move(onMessage));
}

std::unique_ptr<EventSubscription> HubMasterRelayCoordinator::pairingClosed(std::function<void(const QString&)> onClosed) {
  return pairingClosed_.listen(std::move(onClosed));
}

// A hub connection alone is not enough: with no till's session running over the relay this is
// false.
bool HubMasterRelayCoordinator::bridgeActive() const { return isConnected() && server_ && server_->hasRelaySession(); }

QStringList HubMasterRelayCoordinator::joinedPairingIds() const {
  return client_ ? client_->joinedPairingIds() : QStringList{};
}

QCoro::Task<void> HubMasterRelayCoordinator::startIfPaired(std::shared_ptr<LocalMasterServer> server) {
  auto self = shared_from_this();
  // Set before the branches, so that a call on a running coordinator also changes the server: the
  // session listener reads `server_` anew for each endpoint.
  server_ = server;
  coordinatorLine(QStringLiteral("RelayDiag: coordinator startIfPaired calisiyor=%1 baslaniyor=%2")
                      .arg(boolText(isRunning()), boolText(starting_.has_value())));
  if (starting_) {
    // A copy, because `starting_` may be emptied while this call waits. The first caller's
    // exception is not passed on here; the check after the wait shows whether the shared start
    // left a running client.
    Completer<bool> running = starting_->second;
    co_await running.task();
    if (isRunning()) co_await client_->refreshPairings();
    co_return;
  }
  if (isRunning()) {
    co_await client_->refreshPairings();
    co_return;
  }
  Completer<bool> done;
  const quint64 serial = ++startSerial_;
  starting_.emplace(serial, done);
  std::exception_ptr failure;
  try {
    co_await startWith(generation_, server);
  } catch (...) {
    failure = std::current_exception();
  }
  // Waiting callers are released before the failure is rethrown, otherwise a failed start would
  // leave them waiting forever.
  done.complete(true);
  // Clears only its own entry. If `stop` and a second start came in between, `starting_` holds
  // serial 2 while this call has serial 1, and the newer start must stay visible.
  if (starting_ && starting_->first == serial) starting_.reset();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> HubMasterRelayCoordinator::startWith(quint64 generation, std::shared_ptr<LocalMasterServer> server) {
  auto self = shared_from_this();
  QStringList ids;
  try {
    if (options_.pairings) ids = options_.pairings->pairingIds();
  } catch (...) {
    coordinatorLine(QStringLiteral("RelayDiag: coordinator liste okunamadi ") + relayErrorTag(std::current_exception()));
    co_return;
  }
  if (generation != generation_ || server_ != server) {
    coordinatorLine(QStringLiteral("RelayDiag: coordinator nesil degisti"));
    co_return;
  }
  if (ids.isEmpty()) {
    coordinatorLine(QStringLiteral("RelayDiag: coordinator eslesme listesi bos"));
    co_return;
  }
  // A client that halted is replaced, not left holding its streams.
  if (auto old = std::exchange(client_, nullptr)) {
    dropSubscriptions();
    co_await old->dispose();
    // `stop` may have run during the disposal; going on would bring up a client after it.
    if (generation != generation_) co_return;
  }
  // Works on a copy, since `options_` is needed again when a later start replaces the client.
  RelayHubClient::Options options = options_;
  options.role = RelayRole::master;
  auto client = std::make_shared<RelayHubClient>(std::move(options));
  client_ = client;
  // The coordinator owns the client and the subscriptions, so a strong pointer in their callbacks
  // could keep it alive in a cycle.
  const std::weak_ptr<HubMasterRelayCoordinator> weak = self;
  sessionsSub_ = client->sessions().listen([weak](const std::shared_ptr<RelayPairingEndpoint>& endpoint) {
    auto coordinator = weak.lock();
    if (coordinator && coordinator->server_) coordinator->server_->serveTransport(endpoint);
  });
  messagesSub_ = client->deviceMessages().listen([weak](const Json& message) {
    if (auto coordinator = weak.lock()) coordinator->deviceMessages_.emit(message);
  });
  closedSub_ = client->pairingClosed().listen([weak](const QString& id) {
    if (auto coordinator = weak.lock()) coordinator->pairingClosed_.emit(id);
  });
  // Started only after the listeners are attached, so that no early session or message is missed.
  client->start();
  if (generation == generation_) {
    coordinatorLine(QStringLiteral("RelayDiag: coordinator baslatildi pairingSayisi=") + QString::number(ids.size()));
    co_return;
  }
  co_await client->dispose();
}

QCoro::Task<bool> HubMasterRelayCoordinator::wakeStandby(QString roomId, QString frame) {
  auto self = shared_from_this();
  if (!client_) {
    if (!server_) co_return false;
    co_await startIfPaired(server_);
  }
  // One client is held through both waits, even if `stop` or a new start changes `client_`
  // meanwhile.
  auto client = client_;
  if (!client) co_return false;
  try {
    co_await client->waitConnected(kWakeConnectWait);
  } catch (...) {
    co_return false;
  }
  if (!client->isConnected()) co_return false;
  try {
    const QString answer = co_await client->wakeStandby(frame, roomId);
    // Any other answer counts as not delivered. Only the relay's send failure becomes false here;
    // other exceptions reach the caller.
    co_return answer == QLatin1String("delivered");
  } catch (const relay::RelaySendException&) {
    co_return false;
  }
}

QCoro::Task<void> HubMasterRelayCoordinator::sendMasterDeviceMessageToPairing(QString pairingId, Json envelope) {
  auto self = shared_from_this();
  auto client = client_;
  if (!client || !client->isConnected() || !client->joinedPairingIds().contains(pairingId)) {
    throw oklavo::RelaySendException(oklavo::RelaySendException::Reason::notConnected);
  }
  try {
    co_await client->sendMasterDeviceMessage(pairingId, std::move(envelope));
  } catch (const relay::RelaySendException& e) {
    // Two exception types share this name. The client's own one is translated to the type the
    // coordinator's interface promises: `notPaired` becomes `notJoined`, every other failure
    // `notConnected`.
    throw oklavo::RelaySendException(e.failure() == RelaySendFailure::notPaired ? oklavo::RelaySendException::Reason::notJoined
                                                                                : oklavo::RelaySendException::Reason::notConnected);
  }
}

QCoro::Task<void> HubMasterRelayCoordinator::confirmReceipt(QString messageId) {
  auto self = shared_from_this();
  auto client = client_;
  // Without a connection the receipt is silently skipped, and the caller is not told.
  if (client && client->isConnected()) co_await client->confirmReceipt(std::move(messageId));
}

QCoro::Task<void> HubMasterRelayCoordinator::stop() {
  auto self = shared_from_this();
  // All state is taken out before the first wait, so a `startIfPaired` that runs during the
  // disposal finds an empty coordinator and its new client is left alone. Callers waiting on a
  // shared start are released by that start itself when it ends.
  ++generation_;
  starting_.reset();
  server_.reset();
  auto sessions = std::move(sessionsSub_);
  auto messages = std::move(messagesSub_);
  auto closed = std::move(closedSub_);
  auto client = std::exchange(client_, nullptr);
  sessions.reset();
  messages.reset();
  closed.reset();
  if (client) {
    co_await client->dispose();
    coordinatorLine(QStringLiteral("RelayMaster: durduruldu"));
  }
}

}  // namespace oklavo::relay
