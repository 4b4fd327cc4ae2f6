/*
 * Keeps one hub connection open in a loop of connect, join, wait for the end, back off and retry,
 * and turns hub messages into tokens, wake frames and a halt. runLoop drives connectAttempt, which
 * joins through joinOn and then parks until the connection closes, is revoked or is stopped. Join
 * answers and pushed messages land in the single slot pending_, and fireChange wakes acquire,
 * which takes the message out or asks the hub itself. Each start and stop raises generation_, and
 * coroutines compare it after a wait to learn whether they are still current. The frame verifier
 * at the end stands apart and shares no state with the session.
 */
#include "core/till_link/standby_session.h"

#include <QRandomGenerator>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/diagnostics/log_categories.h"
#include "core/hub/hub_timeout.h"
#include "core/till_link/signed_message_codec.h"
#include "core/utils/exception_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo::relay {

using std::chrono::milliseconds;

namespace {

const QString kStandbyKeyInvalid = QStringLiteral("Error.LinkedDeviceKeyInvalid");
const QString kStandbyPairingRevoked = QStringLiteral("Error.LinkedDevicePairingRevoked");

// The halt a hub error's text names, if any. The text itself is never logged.
std::optional<RelayHaltReason> standbyHaltCodeIn(const std::exception_ptr& error) {
  const QString text = exceptionText(error, QString());
  // A substring search finds the code even inside a longer error text; if both codes appear,
  // keyInvalid wins.
  if (text.contains(kStandbyKeyInvalid)) return RelayHaltReason::keyInvalid;
  if (text.contains(kStandbyPairingRevoked)) return RelayHaltReason::pairingRevoked;
  return std::nullopt;
}

// Missing, non-string and empty members all come back as nullopt, so callers need one test only. A
// "ready" message with an empty token therefore parses as ready without a token, and acquire goes
// on waiting.
std::optional<QString> standbyText(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

QString tokenStatusWord(const std::optional<RelayTokenMessage>& message) {
  return message ? relayTokenStatusName(message->status) : QStringLiteral("yok");
}

}  // namespace

QString relayTokenStatusName(RelayTokenStatus status) {
  switch (status) {
    case RelayTokenStatus::ready: return QStringLiteral("ready");
    case RelayTokenStatus::waiting: return QStringLiteral("waiting");
    case RelayTokenStatus::revoked: return QStringLiteral("revoked");
  }
  return {};
}

std::optional<RelayTokenMessage> RelayTokenMessage::tryParse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto status = value.find("status");
  if (status == value.end() || !status->is_string()) return std::nullopt;
  const QString word = QString::fromStdString(status->get<std::string>()).toLower();
  RelayTokenMessage message;
  if (word == QLatin1String("ready")) {
    message.status = RelayTokenStatus::ready;
  } else if (word == QLatin1String("waiting")) {
    message.status = RelayTokenStatus::waiting;
  } else if (word == QLatin1String("revoked")) {
    message.status = RelayTokenStatus::revoked;
  } else {
    return std::nullopt;
  }
  message.token = standbyText(value, "token");
  message.removalProof = standbyText(value, "removalProof");
  if (const auto expiry = value.find("expiresInSeconds"); expiry != value.end() && expiry->is_number()) {
    const double seconds = expiry->get<double>();
    // The range is checked before the cast because converting a double that does not fit qint64 is
    // undefined. Fractions are cut, so 59.9 becomes 59; a negative value or 1e12 leaves the field
    // unset but keeps the message.
    if (std::isfinite(seconds) && seconds >= 0 && seconds < 1e12) message.expiresInSeconds = qint64(seconds);
  }
  return message;
}

QString standbyFailureName(StandbyFailure failure) {
  switch (failure) {
    case StandbyFailure::notConnected: return QStringLiteral("notConnected");
    case StandbyFailure::rateLimited: return QStringLiteral("rateLimited");
    case StandbyFailure::rejected: return QStringLiteral("rejected");
  }
  return {};
}

StandbyException::StandbyException(StandbyFailure failure)
    : std::runtime_error(QStringLiteral("StandbyException(%1)").arg(standbyFailureName(failure)).toStdString()),
      failure_(failure) {}

// ------------------------------------------------------------------ session

QString SlaveStandbySession::hubUrlFor(const QString& baseUrl) {
  QString base = baseUrl;
  if (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + kHubPath;
}

// Unset options are filled in here once, so the later code calls baseUrls, factory_ and random
// without testing them. onHalted may stay empty and is tested in haltWith.
SlaveStandbySession::SlaveStandbySession(Options options)
    : options_(std::move(options)), clock_(clockOr(options_.clock)), timers_(timersOr(options_.timers)) {
  if (!options_.baseUrls) options_.baseUrls = std::make_shared<AppEnvironmentRelayBaseUrlSource>();
  factory_ = options_.connectionFactory ? options_.connectionFactory : RelayHubConnectionFactory(&SignalRRelayHubConnection::build);
  if (!options_.random) options_.random = [] { return QRandomGenerator::global()->generateDouble(); };
}

// A running loop holds a strong reference to the session, so dropping the last outside pointer
// does not end it; stop or dispose must be called first.
SlaveStandbySession::~SlaveStandbySession() { wakes_.close(); }

void SlaveStandbySession::diagnostic(const QString& text) const {
  ProjectLogger::diagnostic(lcTillLogin(), QStringLiteral("RelayDiag: bekleme ") + text);
}

void SlaveStandbySession::fireChange() { change_.complete(true); }

QCoro::Task<void> SlaveStandbySession::waitChange() {
  // A completer fires once. Without a fresh one the wait would return at once after the first
  // change, and acquire would spin.
  if (change_.isCompleted()) change_ = Completer<bool>();
  Completer<bool> change = change_;
  co_await change.task();
}

void SlaveStandbySession::setJoined(bool joined) {
  if (joined_ == joined) return;
  joined_ = joined;
  fireChange();
}

// halt_ and running_ are set before waiters are woken and the callback runs, so both already see
// the halted session. Only a later start clears halt_.
void SlaveStandbySession::haltWith(RelayHaltReason reason) {
  halt_ = reason;
  running_ = false;
  fireChange();
  if (options_.onHalted) options_.onHalted(reason);
}

void SlaveStandbySession::start() {
  if (running_) return;
  running_ = true;
  halt_.reset();
  const quint64 generation = ++generation_;
  // The signal and flags must be in place before runLoop is called, since a QCoro task runs at
  // once up to its first suspension and copies runDone_ there.
  runDone_ = Completer<bool>();
  loopActive_ = true;
  unawaited(runLoop(generation));
}

QCoro::Task<void> SlaveStandbySession::runLoop(quint64 generation) {
  auto self = shared_from_this();
  // This copy shares its state with runDone_. If a later start replaces the member, this loop
  // still completes its own signal and not that of the newer loop.
  Completer<bool> done = runDone_;
  int n = 0;
  while (runs(generation)) {
    const bool connected = co_await connectAttempt(generation);
    // stop can only complete the sleep_ that exists when it runs, so a loop that is no longer
    // current must leave before it creates a new one.
    if (!runs(generation)) break;
    // n counts attempts since the last one that reached the hub: two failures, a connection and
    // another failure give 1, 2, 1, 2. The delay also applies after a connection that worked and
    // then ended.
    n = connected ? 1 : n + 1;
    sleep_ = Completer<bool>();
    // The timer and stop complete the same signal, so stop can cut the back-off short.
    Completer<bool> wake = sleep_;
    sleepTimer_ = timers_.singleShot(relayBackoffDelay(n, options_.random(), options_.timings),
                                     [wake]() mutable { wake.complete(true); });
    co_await wake.task();
  }
  done.complete(true);
}

QCoro::Task<bool> SlaveStandbySession::connectAttempt(quint64 generation) {
  auto self = shared_from_this();
  std::optional<QString> base;
  // An address that cannot be read counts as a failed attempt, so the loop backs off and resolves
  // it again next time.
  try {
    base = co_await options_.baseUrls->resolve();
  } catch (...) {
    diagnostic(QStringLiteral("taban adres okunamadi ") + relayErrorTag(std::current_exception()));
    co_return false;
  }
  if (!base || base->isEmpty() || !runs(generation)) co_return false;

  connectionEnd_ = Completer<bool>();
  Completer<bool> end = connectionEnd_;
  auto connection = factory_(hubUrlFor(*base), []() -> QCoro::Task<QString> { co_return QString(); });
  // The handlers hold a weak pointer because the session owns the connection through current_; a
  // strong one could keep both alive in a cycle.
  const std::weak_ptr<SlaveStandbySession> weak = self;
  connection->on(QStringLiteral("StandbyWake"), [weak](const Json& args) {
    if (auto session = weak.lock()) session->onWake(args);
  });
  connection->on(QStringLiteral("RelayToken"), [weak](const Json& args) {
    if (auto session = weak.lock()) session->onToken(args);
  });
  connection->on(QStringLiteral("PairingRevoked"), [weak](const Json& args) {
    if (auto session = weak.lock()) session->onRevoked(args);
  });
  connection->onClose([end](std::optional<QString>) mutable { end.complete(true); });
  current_ = connection;

  bool reached = false;
  // The error is kept and handled after the try block because C++ does not allow co_await inside a
  // catch handler, and the connection still has to be stopped.
  std::exception_ptr failure;
  try {
    co_await hub::withTimeout(connection->start(), options_.timings.connectTimeout, timers_, QStringLiteral("standby connect"));
    if (runs(generation)) {
      // Set before the join, so a join that fails on a started connection still puts the back-off
      // count back to 1, unless the error halts the session.
      reached = true;
      co_await joinOn(connection);
      // The connection may have closed or the session stopped while the join was pending; joined_
      // must not turn true for a dead connection.
      if (runs(generation) && !end.isCompleted()) {
        setJoined(true);
        diagnostic(QStringLiteral("baglantisi hazir"));
      }
      // Parks here for the life of the connection. The close handler, onRevoked and stop all
      // complete this signal.
      co_await end.task();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    diagnostic(QStringLiteral("baglantisi hatasi ") + relayErrorTag(failure));
    // An error from an attempt that is no longer current must not halt a session that was stopped
    // or started again.
    if (const auto reason = standbyHaltCodeIn(failure); reason && runs(generation)) haltWith(*reason);
  }
  setJoined(false);
  // A newer attempt may already have stored its own connection, so only this attempt's own is
  // cleared.
  if (current_ == connection) current_.reset();
  co_await stopConnection(connection);
  co_return reached && !halt_;
}

QCoro::Task<void> SlaveStandbySession::stopConnection(std::shared_ptr<RelayHubConnection> connection) {
  if (!connection) co_return;
  // Errors and timeouts while stopping are dropped, because callers go on with their clean-up
  // either way.
  try {
    co_await hub::withTimeout(connection->stop(), options_.timings.stopTimeout, timers_, QStringLiteral("standby stop"));
  } catch (...) {
  }
}

QCoro::Task<Json> SlaveStandbySession::call(std::shared_ptr<RelayHubConnection> connection, QString method, Json args) {
  co_return co_await hub::withTimeout(connection->invoke(method, std::move(args)), options_.timings.callTimeout, timers_,
                                      QStringLiteral("standby ") + method);
}

QCoro::Task<void> SlaveStandbySession::joinOn(std::shared_ptr<RelayHubConnection> connection) {
  auto self = shared_from_this();
  Json request = Json::object();
  QString method;
  request["deviceId"] = options_.join.deviceId.toStdString();
  if (const auto* room = std::get_if<StandbyRoomJoin>(&options_.join.how)) {
    method = QStringLiteral("JoinRoom");
    request["roomId"] = room->roomId.toStdString();
  } else {
    const auto& paired = std::get<StandbyPairedJoin>(options_.join.how);
    method = QStringLiteral("JoinPairedStandby");
    request = Json::object();
    request["pairingId"] = paired.pairingId.toStdString();
    request["deviceId"] = options_.join.deviceId.toStdString();
    request["deviceKey"] = paired.deviceKey.toStdString();
  }
  Json arguments = Json::array();
  arguments.push_back(std::move(request));
  const Json answer = co_await call(connection, method, std::move(arguments));
  // A room join is answered by the exact text "joined", and anything else is a rejection. A paired
  // join is answered by a token message, so it can deliver the first token without a separate
  // request.
  if (options_.join.isRoom()) {
    if (!answer.is_string() || answer.get<std::string>() != "joined") throw StandbyException(StandbyFailure::rejected);
    co_return;
  }
  // An unreadable answer leaves pending_ empty and does not fail the join; acquire then asks for a
  // token itself once joined_ is set.
  pending_ = RelayTokenMessage::tryParse(answer);
  diagnostic(QStringLiteral("katilim yaniti token=") + tokenStatusWord(pending_));
  // The join counts as a token request, so the first renewal also keeps the gap.
  lastTokenRequestMs_ = clock_.steadyMs();
  fireChange();
}

void SlaveStandbySession::onWake(const Json& args) {
  if (!args.is_array() || args.empty() || !args[0].is_string() || args[0].get<std::string>().empty()) return;
  // The frame is passed on as received. Its signature, time and nonce are the business of
  // StandbyWakeFrameVerifier.
  wakes_.emit(QString::fromStdString(args[0].get<std::string>()));
}

void SlaveStandbySession::onToken(const Json& args) {
  if (!args.is_array() || args.empty()) return;
  auto message = RelayTokenMessage::tryParse(args[0]);
  if (!message) return;
  diagnostic(QStringLiteral("token bildirimi geldi token=") + relayTokenStatusName(message->status));
  // There is one slot, so a newer message replaces one that acquire has not taken yet.
  pending_ = std::move(message);
  fireChange();
}

void SlaveStandbySession::onRevoked(const Json& args) {
  const auto* paired = std::get_if<StandbyPairedJoin>(&options_.join.how);
  if (!paired || !running_) return;
  // A missing or null argument is taken to mean this session's pairing. A pairing id must match
  // exactly, and any other value is ignored.
  if (args.is_array() && !args.empty() && !args[0].is_null()) {
    if (!args[0].is_string() || QString::fromStdString(args[0].get<std::string>()) != paired->pairingId) return;
  }
  diagnostic(QStringLiteral("eslesme iptal bildirimi geldi"));
  // The halt comes before the connection end, so that connectAttempt and runLoop find running_
  // false when they resume and do not reconnect.
  haltWith(RelayHaltReason::pairingRevoked);
  connectionEnd_.complete(true);
}

QCoro::Task<void> SlaveStandbySession::stop() {
  auto self = shared_from_this();
  // After a halt running_ is already false but loopActive_ is still set, so stop goes on to wait
  // for the loop to finish.
  if (!running_ && !loopActive_) co_return;
  // The run is invalidated before its signals are completed; woken the other way round, the loop
  // could take itself for current and connect again.
  running_ = false;
  ++generation_;
  sleepTimer_.cancel();
  sleep_.complete(true);
  connectionEnd_.complete(true);
  co_await stopConnection(current_);
  fireChange();
  try {
    // The wait for the loop is bounded by stopTimeout, and a timeout is swallowed, so stop returns
    // even if the loop hangs.
    co_await hub::withTimeout(runDone_.task(), options_.timings.stopTimeout, timers_, QStringLiteral("standby loop"));
  } catch (...) {
  }
  loopActive_ = false;
  setJoined(false);
}

QCoro::Task<void> SlaveStandbySession::dispose() {
  auto self = shared_from_this();
  co_await stop();
  wakes_.close();
}

QCoro::Task<RelayTokenResult> SlaveStandbySession::acquire() {
  auto self = shared_from_this();
  bool asked = false;
  // halt_ is tested before running_, which a halt clears too, so a halted session reports its
  // reason and not "stopped".
  while (!halt_) {
    if (!running_) co_return RelayTokenUnavailable{QStringLiteral("stopped"), false};
    if (pending_) {
      const RelayTokenMessage message = *pending_;
      pending_.reset();
      if (message.status == RelayTokenStatus::revoked) co_return RelayTokenRevoked{message.removalProof.value_or(QString())};
      if (message.status == RelayTokenStatus::ready && message.token) {
        std::optional<QDateTime> expiresAt;
        if (message.expiresInSeconds) expiresAt = clock_.now().addSecs(*message.expiresInSeconds);
        co_return RelayTokenGranted{*message.token, expiresAt};
      }
      // A "waiting" message, or "ready" without a token, counts as the hub's answer. No request
      // follows in this call; it sleeps until a later change, such as a pushed "ready" message,
      // which then yields the grant.
      asked = true;
    } else if (joined_ && !asked) {
      asked = true;
      std::optional<RelayTokenMessage> answer;
      bool failed = false;
      try {
        answer = co_await requestToken();
      } catch (...) {
        failed = true;
        diagnostic(QStringLiteral("yenileme hatasi ") + relayErrorTag(std::current_exception()));
      }
      if (!failed && answer) {
        // The answer goes through pending_ so that the branch above handles pushed and requested
        // messages alike.
        pending_ = std::move(answer);
        continue;
      }
    }
    if (halt_) break;
    co_await waitChange();
  }
  co_return RelayTokenUnavailable{relayHaltReasonName(*halt_), true};
}

QCoro::Task<std::optional<RelayTokenMessage>> SlaveStandbySession::requestToken() {
  auto self = shared_from_this();
  if (!current_) co_return std::nullopt;
  const qint64 gap = options_.timings.standbyRenewalGap.count();
  if (lastTokenRequestMs_) {
    const qint64 waited = clock_.steadyMs() - *lastTokenRequestMs_;
    // Only the rest of the gap is slept: with a gap of 30000 ms and 12000 ms gone, that is 18000
    // ms.
    if (waited < gap) co_await sleepFor(timers_, gap - waited);
  }
  // Read again after the sleep, since the connection may have been dropped or replaced meanwhile.
  auto connection = current_;
  if (!connection) co_return std::nullopt;
  // Stored before the call, so a failed request also starts a new gap.
  lastTokenRequestMs_ = clock_.steadyMs();
  Json answer;
  try {
    answer = co_await call(connection, QStringLiteral("RenewRelayToken"), Json::array());
  } catch (...) {
    const auto error = std::current_exception();
    if (const auto reason = standbyHaltCodeIn(error)) {
      // Halting first lets acquire, which catches the exception, leave its loop through halt_.
      haltWith(*reason);
      throw StandbyException(StandbyFailure::rejected);
    }
    throw;
  }
  auto message = RelayTokenMessage::tryParse(answer);
  diagnostic(QStringLiteral("yenileme yaniti token=") + tokenStatusWord(message));
  co_return message;
}

QCoro::Task<StandbyClaim> SlaveStandbySession::claim(QString verifier) {
  auto self = shared_from_this();
  auto connection = current_;
  // A claim needs a live, joined room connection; a paired session fails here with notConnected
  // before anything is sent.
  if (!connection || !joined_ || !options_.join.isRoom()) throw StandbyException(StandbyFailure::notConnected);
  Json request = Json::object();
  request["deviceId"] = options_.join.deviceId.toStdString();
  request["verifier"] = verifier.toStdString();
  Json answer;
  try {
    Json arguments = Json::array();
    arguments.push_back(request);
    answer = co_await call(connection, QStringLiteral("ClaimPairing"), std::move(arguments));
  } catch (...) {
    const QString text = exceptionText(std::current_exception(), QString());
    const bool limited = text.contains(QLatin1String("Error.LinkedDeviceStandbyRateLimited")) ||
                         text.contains(QLatin1String("Error.LinkedDeviceStandbyConnectionLimit"));
    // Only the two limit codes give rateLimited. Every other failure, a timeout included, becomes
    // rejected, so the hub's text does not reach the caller.
    throw StandbyException(limited ? StandbyFailure::rateLimited : StandbyFailure::rejected);
  }
  if (answer.is_object()) {
    const auto pairingId = standbyText(answer, "pairingId");
    const auto deviceKey = standbyText(answer, "deviceKey");
    // Both values must be present and not empty, otherwise the claim counts as rejected.
    if (pairingId && deviceKey) co_return StandbyClaim{*pairingId, *deviceKey};
  }
  throw StandbyException(StandbyFailure::rejected);
}

// ------------------------------------------------------------------ wake frames

StandbyWakeFrameVerifier::StandbyWakeFrameVerifier(const QString& deviceId, const QString& qrSecret, Clock* clock)
    : deviceId_(deviceId.toStdString()),
      key_(MessageSigner::deriveStandbyWakeKey(deviceId_, qrSecret.toStdString())),
      clock_(clockOr(clock)) {}

bool StandbyWakeFrameVerifier::accept(const QString& frame) {
  // The bytes need a named variable because the string_view passed to verify only points into
  // them.
  const QByteArray bytes = frame.toUtf8();
  const MessageVerification verdict = SignedMessageCodec::verify(
      MessageDirection::masterToSlave, key_, 0, std::string_view(bytes.constData(), std::size_t(bytes.size())));
  const auto* accepted = std::get_if<MessageAccepted>(&verdict);
  if (!accepted) return false;
  const LocalMessageEnvelope& envelope = accepted->envelope;
  if (envelope.type != LocalMessageType::standbyWake || envelope.deviceId != deviceId_) return false;
  const qint64 now = clock_.now().toMSecsSinceEpoch();
  // Counters near 2^63 must not overflow the difference.
  const long double distance = std::abs(static_cast<long double>(envelope.counter) - static_cast<long double>(now));
  // The counter is read as milliseconds since the epoch and may be off in either direction: 300000
  // ms early or late passes, 300001 does not.
  if (distance > static_cast<long double>(kWindowMs)) return false;
  const auto nonce = envelope.payload.find("nonce");
  if (nonce == envelope.payload.end() || !nonce->is_string() || nonce->get<std::string>().empty()) return false;
  const std::string text = nonce->get<std::string>();
  if (std::find(nonces_.begin(), nonces_.end(), text) != nonces_.end()) return false;
  // The nonce is stored only after every check has passed, so refused frames cannot push out
  // remembered ones. The 65th accepted nonce drops the oldest.
  nonces_.push_back(text);
  while (nonces_.size() > kRememberedNonces) nonces_.pop_front();
  return true;
}

}  // namespace oklavo::relay
