/*
 * Keeps a till connected to the cloud relay hub and carries link frames for its pairings over that
 * connection. A run loop opens a link, waits for it to end, tears it down and retries after a
 * backoff until it is stopped or a lasting refusal halts it. Incoming frames pass a hand-over
 * duplicate test and, if cut, the reassembler before they reach their pairing's endpoint; outgoing
 * frames queue on one send chain. A renewed token opens a second link that takes over from the
 * first, leaving the endpoints open. `active_` is the link whose end the loop awaits, `current_`
 * the connection calls go out on; both can change across any co_await.
 */
#include "core/till_link/relay_hub_client.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <nlohmann/json.hpp>
#include <typeinfo>
#include <utility>

#include "core/config/open_ends.h"
#include "core/hub/hub_timeout.h"
#include "core/till_link/relay_frame_chunks.h"
#include "core/utils/exception_text.h"
#include "core/utils/json_limits.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo::relay {

using std::chrono::milliseconds;

namespace {

// The static sits inside the function, so it exists by the first call, even one made during static
// initialisation elsewhere. A client reads it once, in its constructor; installing a factory later
// does not change clients already built.
RelayFrameReassemblerFactory& installedReassemblerFactory() {
  static RelayFrameReassemblerFactory factory;
  return factory;
}

// Gives the class name without its namespaces: `oklavo::hub::HubTimeout` becomes `HubTimeout`. If
// demangling fails, the raw type name is used. The demangler allocates its buffer with malloc,
// hence free; freeing null is harmless.
QString typeNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  QString name = status == 0 && demangled ? QString::fromLatin1(demangled) : QString::fromLatin1(type.name());
  std::free(demangled);
  const qsizetype last = name.lastIndexOf(QStringLiteral("::"));
  return last >= 0 ? name.mid(last + 2) : name;
}

// How an error shows in a log line: never its text.
QString errorTag(const std::exception_ptr& error) {
  // Rethrowing is how the stored error's type is found. The handlers go from special to general,
  // because `RelaySendException` is itself a std::exception and would otherwise lose its failure
  // name. The pointer must not be null; callers here test it first or take it inside a catch
  // block.
  try {
    std::rethrow_exception(error);
  } catch (const RelaySendException& e) {
    return QStringLiteral("RelaySendException(%1)").arg(relaySendFailureName(e.failure()));
  } catch (const hub::HubTimeout&) {
    return QStringLiteral("TimeoutException");
  } catch (const std::exception& e) {
    return typeNameOf(typeid(e));
  } catch (...) {
    return QStringLiteral("unknown");
  }
}

QString shortId(const QString& id) { return id.size() > 8 ? id.left(8) : id; }

QString answerText(const Json& answer) {
  // A JSON string is returned without its quotes, so callers can compare it with words such as
  // joined or delivered. Other values come back as JSON text, so a null answer reads null and
  // matches none of those words.
  if (answer.is_string()) return QString::fromStdString(answer.get<std::string>());
  return QString::fromStdString(answer.dump());
}

// Used for refusals marked permanent, so it gives a reason for any input: a text it does not know
// becomes `permanentRejection` rather than none, which would let the loop go on retrying.
std::optional<RelayHaltReason> haltFor(const QString& reason) {
  if (reason == QLatin1String("keyInvalid")) return RelayHaltReason::keyInvalid;
  if (reason == QLatin1String("pairingRevoked")) return RelayHaltReason::pairingRevoked;
  return RelayHaltReason::permanentRejection;
}

}  // namespace

OKLAVO_OPEN_END("RelayFrameReassembler", [] { return RelayHubClient::hasReassemblerFactory(); })

QString relayRoleName(RelayRole role) {
  return role == RelayRole::master ? QStringLiteral("master") : QStringLiteral("slave");
}

QString relayHaltReasonName(RelayHaltReason reason) {
  switch (reason) {
    case RelayHaltReason::pairingRevoked: return QStringLiteral("pairingRevoked");
    case RelayHaltReason::keyInvalid: return QStringLiteral("keyInvalid");
    case RelayHaltReason::permanentRejection: return QStringLiteral("permanentRejection");
  }
  return {};
}

QString relayErrorTag(const std::exception_ptr& error) { return errorTag(error); }

// The first attempt waits between zero and the base; later ones double the base, stop at the cap
// and then take 50 to 100 percent of that, so tills that lost the hub together spread out. With a
// base of 1000 ms, a cap of 30000 ms and u = 0.5, attempt 1 gives 500 ms, attempt 3 gives 4000 *
// 0.75 = 3000 ms and attempt 8 gives 30000 * 0.75 = 22500 ms. The exponent stops at 10, so a long
// outage cannot make the power grow without bound.
milliseconds relayBackoffDelay(int attempt, double u, const RelayTimings& timings) {
  const double base = double(timings.backoffBase.count());
  double delay = 0;
  if (attempt <= 1) {
    delay = base * u;
  } else {
    const double grown = base * std::pow(2.0, double(std::min(attempt - 1, 10)));
    delay = std::min(grown, double(timings.backoffCap.count())) * (0.5 + 0.5 * u);
  }
  return milliseconds(qint64(delay));
}

QString relaySendFailureName(RelaySendFailure failure) {
  switch (failure) {
    case RelaySendFailure::notConnected: return QStringLiteral("notConnected");
    case RelaySendFailure::peerOffline: return QStringLiteral("peerOffline");
    case RelaySendFailure::notPaired: return QStringLiteral("notPaired");
    case RelaySendFailure::tooLarge: return QStringLiteral("tooLarge");
    case RelaySendFailure::error: return QStringLiteral("error");
  }
  return {};
}

// what() carries just the failure name; the detail text, which may come from the hub, stays apart
// in `message_` so that code printing what() does not show it.
RelaySendException::RelaySendException(RelaySendFailure failure, QString message)
    : std::runtime_error(("RelaySendException(" + relaySendFailureName(failure) + ")").toStdString()),
      failure_(failure),
      message_(std::move(message)) {}

bool looksLikeRelayChunk(const QString& text) { return RelayFrameChunker::looksLikeChunk(text); }

namespace {

// Adapts the bounded reassembler to the interface the client holds. The timer source is handed
// through, so assembly timeouts run on the same timers as the client.
class BoundedChunkReassembler final : public RelayFrameReassembler {
 public:
  explicit BoundedChunkReassembler(TimerSource& timers) : inner_(&timers) {}
  std::optional<QString> accept(const QString& pairingId, const QString& chunk) override {
    return inner_.accept(pairingId, chunk);
  }
  void dropPairing(const QString& pairingId) override { inner_.clearPairing(pairingId); }
  void clear() override { inner_.clear(); }

 private:
  // The qualified name is needed: inside `oklavo::relay` the plain name means the interface this
  // class implements.
  oklavo::RelayFrameReassembler inner_;
};

}  // namespace

RelayFrameReassemblerFactory boundedChunkReassemblerFactory() {
  return [](TimerSource& timers) -> std::unique_ptr<RelayFrameReassembler> {
    return std::make_unique<BoundedChunkReassembler>(timers);
  };
}

bool isRelayAuthFrame(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // The byte limit is set one above the frame's own size, so length is no ground for refusal here
  // and the depth limit of 64 is what bounds the parse. Text that does not parse, or is not an
  // object, counts as an ordinary frame.
  const auto parsed = parseJsonLimited<Json>(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                             JsonLimits{.maxDepth = 64, .maxBytes = std::size_t(bytes.size()) + 1});
  if (!parsed || !parsed->is_object()) return false;
  const auto type = parsed->find("type");
  return type != parsed->end() && type->is_string() && type->get<std::string>() == "AUTH";
}

// ------------------------------------------------------------------ endpoint

void RelayPairingEndpoint::setFrameHandler(std::function<void(const QString& frame)> handler) {
  // Frames that came before a handler was set are replayed in order of arrival. Each round tests
  // the state again, because the handler may close the endpoint or replace itself. The handler is
  // called through a copy, since `terminate` clears `onFrame_` and would otherwise destroy the
  // function while it runs.
  onFrame_ = std::move(handler);
  while (onFrame_ && !held_.empty() && !terminated_) {
    const QString frame = held_.front();
    held_.pop_front();
    auto copy = onFrame_;
    copy(frame);
  }
}

void RelayPairingEndpoint::setClosedHandler(std::function<void()> handler) {
  onClosed_ = std::move(handler);
  // An endpoint that ended before the handler was set reports it at once, so a late listener does
  // not miss the end. The exchange empties the member before the call, so one handler runs at most
  // once.
  if (terminated_ && onClosed_) std::exchange(onClosed_, nullptr)();
}

QCoro::Task<void> RelayPairingEndpoint::send(QStringList chunks) {
  // The client is held weakly because it owns its endpoints through `transports_`; a strong
  // pointer back would keep both alive for good. The local strong pointer keeps the client alive
  // while the frame is sent.
  auto client = client_.lock();
  if (!client || terminated_) throw RelaySendException(RelaySendFailure::notConnected);
  co_await client->sendFrame(pairingId_, std::move(chunks));
}

void RelayPairingEndpoint::close() {
  if (terminated_) return;
  // Closing goes through the client so that the endpoint also leaves `transports_`; with the
  // client gone there is no map to tidy and the endpoint ends itself.
  if (auto client = client_.lock()) {
    client->closeTransport(shared_from_this());
  } else {
    terminate();
  }
}

bool RelayPairingEndpoint::isLinkUp() const {
  auto client = client_.lock();
  return client && client->isConnected();
}

void RelayPairingEndpoint::deliver(const QString& frame) {
  if (terminated_) return;
  // Marked even when the frame is merely held, because `silenceTick` judges whether the peer
  // speaks, not whether anyone listens yet.
  heard_ = true;
  if (!onFrame_) {
    // Without a handler the frame waits for `setFrameHandler`. The queue is bounded by
    // `kHeldFrames` and gives up its oldest frames first.
    held_.push_back(frame);
    while (int(held_.size()) > kHeldFrames) held_.pop_front();
    return;
  }
  auto copy = onFrame_;
  copy(frame);
}

void RelayPairingEndpoint::terminate() {
  if (terminated_) return;
  // Set before the closed handler runs, so a handler that calls `close` again returns at once.
  // Dropping `onFrame_` also releases whatever the handler captured, which may include this
  // endpoint.
  terminated_ = true;
  held_.clear();
  onFrame_ = nullptr;
  if (onClosed_) std::exchange(onClosed_, nullptr)();
}

// ------------------------------------------------------------------ client

struct RelayHubClient::Link {
  std::shared_ptr<RelayHubConnection> connection;
  RelayTokenGranted token;
  QString hubUrl;
  // Completed by whoever first finds the link finished: the connection's close event, a failed
  // heartbeat, a refused renewal, `stop` or the end of a hand-over. More than one of them may do
  // so for the same link.
  Completer<bool> ended;
  std::set<QString> joined;
  TimerHandle joinRetry;
  // Gate for frames and close notices: off until the connection has started and off again once the
  // link is retired, so late events of an old link have no effect.
  bool receiving = false;
  bool retired = false;
};

RelayHubClient::RelayHubClient(Options options)
    : options_(std::move(options)), clock_(clockOr(options_.clock)), timers_(timersOr(options_.timers)) {
  factory_ = options_.connectionFactory ? options_.connectionFactory : RelayHubConnectionFactory(&SignalRRelayHubConnection::build);
  const auto& reassembler = options_.reassemblerFactory ? options_.reassemblerFactory : installedReassemblerFactory();
  // Without a factory `reassembler_` stays null and the client still works, but chunk frames are
  // then dropped in `onReceiveFrame`.
  if (reassembler) reassembler_ = reassembler(timers_);
  if (!options_.random) options_.random = [] { return QRandomGenerator::global()->generateDouble(); };
  // Both start out completed, so the first send job has no predecessor to wait for and nobody
  // waits for a run that was not started.
  sendChainTail_.complete(true);
  runDone_.complete(true);
}

RelayHubClient::~RelayHubClient() = default;

void RelayHubClient::installReassemblerFactory(RelayFrameReassemblerFactory factory) {
  installedReassemblerFactory() = std::move(factory);
}

bool RelayHubClient::hasReassemblerFactory() { return bool(installedReassemblerFactory()); }

QString RelayHubClient::hubUrlFor(const QString& baseUrl) {
  QString base = baseUrl;
  // Takes off one trailing slash, so a base with or without it gives the same address.
  if (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QStringLiteral("/linkedDeviceRelayHub");
}

void RelayHubClient::diagnostic(const QString& text) const {
  ProjectLogger::diagnostic(lcTillLogin(), QStringLiteral("RelayDiag: hub rol=%1 %2").arg(relayRoleName(options_.role), text));
}

void RelayHubClient::mirror(const QString& line) { ProjectLogger::info(lcTillLogin(), line); }

bool RelayHubClient::isLive(const std::shared_ptr<Link>& link) const {
  return running_ && link && !link->ended.isCompleted() && active_ == link;
}

// ------------------------------------------------------------------ lifecycle

void RelayHubClient::start() {
  // A second call while running does nothing. After a halt `running_` is false, so calling this
  // again clears the halt reason and begins a new run. The generation is raised so that a loop
  // left over from an earlier run can tell it is no longer wanted, and `runDone_` is replaced
  // before the loop starts because the loop copies it on entry.
  if (running_) return;
  running_ = true;
  halt_.reset();
  const quint64 generation = ++generation_;
  runDone_ = Completer<bool>();
  unawaited(runLoop(generation));
}

QCoro::Task<void> RelayHubClient::runLoop(quint64 generation) {
  auto self = shared_from_this();
  // The loop completes its own copy: by the time it ends, a newer `start` may have put another
  // completer into `runDone_`, and that one must not be completed by this run.
  Completer<bool> done = runDone_;
  int n = 0;
  while (runs(generation)) {
    const Outcome outcome = co_await connectAttempt(generation);
    if (!runs(generation)) break;
    // A halt can come from two places: the attempt itself, when the token is refused before
    // connecting, or `halt_`, which `renew` sets while a link is up.
    const auto reason = outcome.halt ? outcome.halt : halt_;
    if (reason) {
      diagnostic(QStringLiteral("kalici hata, dongu durduruldu sebep=") + relayHaltReasonName(*reason));
      haltWith(*reason);
      break;
    }
    // An attempt that got a connection restarts the count, so a dropped link is retried quickly.
    // Three failures in a row count 1, 2, 3 and wait longer; a connection that then drops goes
    // back to 1.
    n = outcome.connected ? 1 : n + 1;
    const milliseconds delay = relayBackoffDelay(n, options_.random(), options_.timings);
    // The sleep is a completer rather than a bare timer so that `stop` can complete it and wake
    // the loop at once; the loop condition then ends the run.
    sleep_ = Completer<bool>();
    Completer<bool> wake = sleep_;
    sleepTimer_ = timers_.singleShot(delay, [wake]() mutable { wake.complete(true); });
    co_await wake.task();
  }
  done.complete(true);
}

void RelayHubClient::haltWith(RelayHaltReason reason) {
  // Cleared before `onHalted` runs, so the callback sees a stopped client and may call `start`
  // again. Waiters are released as well, since no connection is coming for them.
  running_ = false;
  halt_ = reason;
  releaseConnectWaiters();
  if (options_.onHalted) options_.onHalted(reason);
}

QCoro::Task<RelayHubClient::Outcome> RelayHubClient::connectAttempt(quint64 generation) {
  auto self = shared_from_this();
  std::optional<QString> base;
  RelayTokenResult token = RelayTokenUnavailable{};
  std::exception_ptr failure;
  try {
    base = co_await options_.baseUrls->resolve();
    token = co_await options_.tokens->acquire();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    diagnostic(QStringLiteral("baglanti hazirligi hatasi ") + errorTag(failure));
    co_return Outcome{};
  }
  // `stop` may have run during either await above. The loop checks again and discards this empty
  // outcome, so it is not counted as a failure.
  if (!runs(generation)) co_return Outcome{};
  if (!base || base->isEmpty()) {
    diagnostic(QStringLiteral("taban adres yok"));
    co_return Outcome{};
  }
  if (const auto* unavailable = std::get_if<RelayTokenUnavailable>(&token)) {
    diagnostic(QStringLiteral("token yok sebep=") + unavailable->reason);
    // A permanent refusal halts the loop; a passing one returns an empty outcome and is retried
    // after the backoff.
    if (unavailable->permanent) co_return Outcome{false, haltFor(unavailable->reason)};
    co_return Outcome{};
  }
  if (std::holds_alternative<RelayTokenRevoked>(token)) {
    diagnostic(QStringLiteral("eslesme iptal edilmis"));
    co_return Outcome{false, RelayHaltReason::pairingRevoked};
  }
  const auto granted = std::get<RelayTokenGranted>(token);
  std::shared_ptr<Link> link = co_await openLink(hubUrlFor(*base), granted);
  if (!link) co_return Outcome{};
  // A stop during the opening cannot reach this link, as it is not yet in `active_`, so it has to
  // be closed here.
  if (!runs(generation)) {
    retire(*link);
    co_await stopConnection(link->connection);
    co_return Outcome{};
  }
  // Both are set before waiters are released and the change is announced, so whoever reacts to
  // either can send straight away.
  active_ = link;
  current_ = link->connection;
  releaseConnectWaiters();
  diagnostic(QStringLiteral("baglandi"));
  connectionChanges_.emit(true);
  startHeartbeat(link);
  startSilenceWatch();
  scheduleRenewal(link);

  co_await waitActiveEnd();

  heartbeatTimer_.cancel();
  silenceTimer_.cancel();
  renewalTimer_.cancel();
  // A hand-over may have replaced the link while the loop waited, so the one to tear down is the
  // present `active_`, not necessarily the one opened above.
  std::shared_ptr<Link> last = active_ ? active_ : link;
  retire(*last);
  // The entries hold raw `Link` pointers. They are cleared before the links are released, as a
  // later link at the same address could otherwise be taken for an old one.
  recentFrames_.clear();
  active_.reset();
  current_.reset();
  // Endpoints do not outlive a lost connection. The active link and connection are cleared first,
  // so closed handlers that try to send find the client disconnected instead of using the dead
  // link.
  dropAllTransports();
  connectionChanges_.emit(false);
  co_await stopConnection(last->connection);
  mirror(QStringLiteral("RelayHub: bağlantı düştü rol=") + relayRoleName(options_.role));
  co_return Outcome{true, std::nullopt};
}

QCoro::Task<std::shared_ptr<RelayHubClient::Link>> RelayHubClient::openLink(QString hubUrl, RelayTokenGranted token) {
  auto self = shared_from_this();
  const QString text = token.token;
  auto link = std::make_shared<Link>();
  // The connection gets a fixed token for its whole life. A new token therefore needs a new link,
  // which is what `handOver` builds.
  link->connection = factory_(hubUrl, [text]() -> QCoro::Task<QString> { co_return QString(text); });
  link->token = std::move(token);
  link->hubUrl = hubUrl;
  const std::weak_ptr<RelayHubClient> weakSelf = self;
  const std::weak_ptr<Link> weakLink = link;
  // Ties a handler to the link it came in on, which the receiving gate and the duplicate test
  // need. Client and link are captured weakly: the link owns the connection that keeps these
  // handlers, so a strong capture would form a cycle. All handlers are registered before `start`,
  // so no early event is missed.
  auto bound = [weakSelf, weakLink](auto method) {
    return [weakSelf, weakLink, method](const Json& args) {
      auto client = weakSelf.lock();
      auto l = weakLink.lock();
      if (client && l) (client.get()->*method)(*l, args);
    };
  };
  link->connection->on(QStringLiteral("ReceiveFrame"), bound(&RelayHubClient::onReceiveFrame));
  link->connection->on(QStringLiteral("CloseConnection"), bound(&RelayHubClient::onCloseConnection));
  link->connection->on(QStringLiteral("ReceiveDeviceMessage"), [weakSelf](const Json& args) {
    if (auto client = weakSelf.lock()) client->onDeviceMessage(args);
  });
  link->connection->on(QStringLiteral("PairingClosed"), [weakSelf](const Json& args) {
    auto client = weakSelf.lock();
    if (!client || !args.is_array() || args.empty() || !args[0].is_string()) return;
    const QString id = QString::fromStdString(args[0].get<std::string>());
    if (!id.isEmpty()) client->onPairingClosed(id);
  });
  link->connection->onClose([weakLink](std::optional<QString>) {
    if (auto l = weakLink.lock()) l->ended.complete(true);
  });
  // The error is stored and dealt with after the try block, because C++ forbids co_await inside a
  // catch handler and the cleanup has to await the stop.
  std::exception_ptr failure;
  try {
    co_await hub::withTimeout(link->connection->start(), options_.timings.connectTimeout, timers_,
                              QStringLiteral("relay hub connect"));
    // The gate opens before the joins, since frames for a pairing can arrive as soon as it is
    // joined, while later ones are still being asked for. From here a link that replaces another
    // also counts in `live_`, which turns on the duplicate test.
    link->receiving = true;
    live_.push_back(link);
    if (options_.role == RelayRole::master) {
      joinDeadlineMs_ = clock_.steadyMs() + options_.timings.joinPeriod.count();
      // A join call that throws or times out fails the whole opening. An answer that merely is not
      // joined leaves the link up and schedules a retry.
      co_await joinStoredPairings(link);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return link;
  diagnostic(QStringLiteral("baglanilamadi hata=") + errorTag(failure));
  retire(*link);
  co_await stopConnection(link->connection);
  co_return std::shared_ptr<Link>();
}

// Takes a link out of service without closing its connection; callers stop that themselves. It
// also works for a link that never reached `live_`, as when its start failed.
void RelayHubClient::retire(Link& link) {
  link.retired = true;
  link.receiving = false;
  link.joinRetry.cancel();
  live_.erase(std::remove_if(live_.begin(), live_.end(), [&](const auto& l) { return l.get() == &link; }), live_.end());
}

QCoro::Task<void> RelayHubClient::stopConnection(std::shared_ptr<RelayHubConnection> connection) {
  auto self = shared_from_this();
  if (!connection) co_return;
  // Cleared just when it still names this connection, so stopping the old one after a hand-over
  // leaves the new one in use.
  if (current_ == connection) current_.reset();
  // Errors and timeouts are swallowed, so a connection that will not stop delays teardown by at
  // most `stopTimeout` and does not prevent it.
  try {
    co_await hub::withTimeout(connection->stop(), options_.timings.stopTimeout, timers_, QStringLiteral("relay hub stop"));
  } catch (...) {
  }
}

QCoro::Task<void> RelayHubClient::waitActiveEnd() {
  auto self = shared_from_this();
  while (true) {
    std::shared_ptr<Link> link = active_;
    if (!link) co_return;
    co_await link->ended.task();
    // The link that ended may have been replaced by a hand-over. In that case the loop goes round
    // and waits for the new active link, so the run loop does not notice the switch.
    if (active_ == link) co_return;
  }
}

QCoro::Task<void> RelayHubClient::stop() {
  auto self = shared_from_this();
  if (!running_) co_return;
  running_ = false;
  // Together with `running_` this turns away coroutines of this run that resume later. Then
  // whatever the loop may be waiting on is released: the backoff sleep, and the active link
  // through `ended`.
  ++generation_;
  if (active_) active_->joinRetry.cancel();
  sleepTimer_.cancel();
  sleep_.complete(true);
  renewalTimer_.cancel();
  heartbeatTimer_.cancel();
  silenceTimer_.cancel();
  if (active_) active_->ended.complete(true);
  co_await stopConnection(current_);
  if (handOverRunning_) {
    const auto& t = options_.timings;
    try {
      // A hand-over may still be connecting, in a join call or stopping a connection, so the wait
      // is the sum of those three limits. It is a bound, not a guarantee: after it `stop` goes on
      // regardless.
      co_await hub::withTimeout(handOverDone_.task(), t.connectTimeout + t.callTimeout + t.stopTimeout, timers_,
                                QStringLiteral("relay hand-over"));
    } catch (...) {
    }
  }
  try {
    co_await hub::withTimeout(runDone_.task(), options_.timings.stopTimeout, timers_, QStringLiteral("relay run loop"));
  } catch (...) {
  }
  // Repeated here because the run loop may not have reached its own cleanup within the timeout. On
  // an empty map it changes nothing.
  dropAllTransports();
}

QCoro::Task<void> RelayHubClient::dispose() {
  auto self = shared_from_this();
  // Stopping comes before the streams are closed, so the final disconnect notice and new closures
  // can still be delivered. `stop` does not release connect waiters, so that is done here.
  try {
    co_await stop();
  } catch (...) {
  }
  releaseConnectWaiters();
  sessions_.close();
  deviceMessages_.close();
  pairingClosed_.close();
  connectionChanges_.close();
}

QCoro::Task<void> RelayHubClient::waitConnected(milliseconds timeout) {
  auto self = shared_from_this();
  // Returning does not prove there is a connection: a halted client returns at once too, and a
  // halt or `dispose` releases waiters in the same way. Callers have to check the state
  // afterwards.
  if (current_ || halt_) co_return;
  // Dropped from the list when released; one that timed out goes at the
  // next release.
  Completer<bool> waiter;
  connectWaiters_.push_back(waiter);
  co_await hub::withTimeout(waiter.task(), timeout, timers_, QStringLiteral("relay hub wait"));
}

void RelayHubClient::releaseConnectWaiters() {
  // The list is moved out before anything is completed, because a resumed waiter may call
  // `waitConnected` again and add to `connectWaiters_` while this loop runs.
  auto waiters = std::move(connectWaiters_);
  connectWaiters_.clear();
  for (auto& waiter : waiters) waiter.complete(true);
}

// ------------------------------------------------------------------ heartbeat, silence, renewal

void RelayHubClient::startHeartbeat(const std::shared_ptr<Link>& link) {
  const std::weak_ptr<RelayHubClient> weakSelf = weak_from_this();
  const std::weak_ptr<Link> weakLink = link;
  heartbeatTimer_ = timers_.repeating(options_.timings.heartbeatInterval, [weakSelf, weakLink] {
    auto client = weakSelf.lock();
    auto l = weakLink.lock();
    if (client && l) unawaited(client->heartbeat(l));
  });
}

QCoro::Task<void> RelayHubClient::heartbeat(std::shared_ptr<Link> link) {
  auto self = shared_from_this();
  std::exception_ptr failure;
  try {
    co_await hub::withTimeout(link->connection->invoke(QStringLiteral("Heartbeat"), Json::array()),
                              options_.timings.callTimeout, timers_, QStringLiteral("Heartbeat"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  mirror(QStringLiteral("RelayHub: heartbeat hatası ") + errorTag(failure));
  // One failed or late heartbeat is enough to end the link; the run loop then tears down and
  // reconnects. If the link was already replaced, `waitActiveEnd` sees that and carries on with
  // the new one.
  link->ended.complete(true);
}

void RelayHubClient::startSilenceWatch() {
  silenceTimer_.cancel();
  if (options_.role != RelayRole::master) return;
  const std::weak_ptr<RelayHubClient> weakSelf = weak_from_this();
  silenceTimer_ = timers_.repeating(options_.timings.silenceTick, [weakSelf] {
    if (auto client = weakSelf.lock()) client->silenceTick();
  });
}

void RelayHubClient::silenceTick() {
  // With a tick of 10 s and a limit of 30 s, the first tick after a frame clears the mark and sets
  // the silence to 0; three more ticks without a frame bring it to 30 s and end the endpoint. Ids
  // are collected first because `terminateTransport` erases from the map being walked.
  QStringList silent;
  for (auto& [id, transport] : transports_) {
    if (!current_) {
      // While there is no connection a peer cannot be heard, so it is marked as heard and the
      // outage is not counted as its silence.
      transport->heard_ = true;
    } else if (transport->heard_) {
      transport->heard_ = false;
      transport->silence_ = milliseconds(0);
    } else {
      transport->silence_ += options_.timings.silenceTick;
      if (transport->silence_ >= options_.timings.silenceLimit) silent << id;
    }
  }
  for (const QString& id : silent) {
    mirror(QStringLiteral("RelayHub: peer sessiz pairing=") + id);
    terminateTransport(id);
  }
}

void RelayHubClient::scheduleRenewal(const std::shared_ptr<Link>& link) {
  renewalTimer_.cancel();
  if (!link->token.expiresAt) return;
  const qint64 left = clock_.now().msecsTo(*link->token.expiresAt);
  // Renewal comes `renewalLead` before expiry, but no sooner than `renewalRetry` from now. With
  // 3600 s left and a lead of 300 s it waits 3300 s; with 100 s left the difference is -200 s, so
  // the retry interval is used and an expired token cannot cause a tight loop.
  const qint64 delay = std::max(left - qint64(options_.timings.renewalLead.count()), qint64(options_.timings.renewalRetry.count()));
  const std::weak_ptr<RelayHubClient> weakSelf = weak_from_this();
  const std::weak_ptr<Link> weakLink = link;
  renewalTimer_ = timers_.singleShot(delay, [weakSelf, weakLink] {
    auto client = weakSelf.lock();
    auto l = weakLink.lock();
    if (client && l) unawaited(client->renew(l));
  });
}

void RelayHubClient::renewalRetry(const std::shared_ptr<Link>& link) {
  // Checked again because the link may have ended or been replaced while the caller awaited; a
  // dead link gets no further timer.
  if (!running_ || link->ended.isCompleted() || active_ != link) return;
  const std::weak_ptr<RelayHubClient> weakSelf = weak_from_this();
  const std::weak_ptr<Link> weakLink = link;
  renewalTimer_ = timers_.singleShot(options_.timings.renewalRetry, [weakSelf, weakLink] {
    auto client = weakSelf.lock();
    auto l = weakLink.lock();
    if (client && l) unawaited(client->renew(l));
  });
}

QCoro::Task<void> RelayHubClient::renew(std::shared_ptr<Link> link) {
  auto self = shared_from_this();
  if (!isLive(link)) co_return;
  // One hand-over at a time: another one now would open a third link, so this renewal is put off
  // by the retry interval.
  if (handOverRunning_) {
    renewalRetry(link);
    co_return;
  }
  RelayTokenResult result = RelayTokenUnavailable{QStringLiteral("renewError"), false};
  try {
    result = co_await options_.tokens->acquire();
  } catch (...) {
    result = RelayTokenUnavailable{QStringLiteral("renewError"), false};
  }
  if (!isLive(link)) co_return;
  // A hand-over is worth doing only for a different token. If the same one comes back, control
  // falls through to the retry at the end. No retry is needed after `handOver`, which sets the
  // next timer itself while its link is still live.
  if (const auto* granted = std::get_if<RelayTokenGranted>(&result); granted && granted->token != link->token.token) {
    handOverRunning_ = true;
    handOverDone_ = Completer<bool>();
    Completer<bool> done = handOverDone_;
    try {
      co_await handOver(link, *granted);
    } catch (...) {
    }
    handOverRunning_ = false;
    done.complete(true);
    co_return;
  }
  if (std::holds_alternative<RelayTokenRevoked>(result)) {
    // The reason is stored before the link is ended, since the run loop wakes on `ended` and then
    // reads `halt_` to decide between halting and reconnecting.
    halt_ = RelayHaltReason::pairingRevoked;
    link->ended.complete(true);
    co_return;
  }
  if (const auto* unavailable = std::get_if<RelayTokenUnavailable>(&result); unavailable && unavailable->permanent) {
    halt_ = haltFor(unavailable->reason);
    link->ended.complete(true);
    co_return;
  }
  renewalRetry(link);
}

QCoro::Task<void> RelayHubClient::handOver(std::shared_ptr<Link> old, RelayTokenGranted token) {
  auto self = shared_from_this();
  mirror(QStringLiteral("RelayHub: token yenilendi, yeni bağlantı hazırlanıyor"));
  std::shared_ptr<Link> fresh;
  std::exception_ptr failure;
  try {
    fresh = co_await openLink(old->hubUrl, std::move(token));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    mirror(QStringLiteral("RelayHub: yeni bağlantı hatası ") + errorTag(failure));
    // The old link was not touched and goes on carrying frames, so a failed opening costs nothing
    // but another try later.
    renewalRetry(old);
    co_return;
  }
  if (!fresh) {
    renewalRetry(old);
    co_return;
  }
  // The old link ended or the client stopped while the new one was opening. Reconnecting is then
  // up to the run loop, so the new link is discarded rather than put in place behind its back.
  if (!isLive(old)) {
    retire(*fresh);
    recentFrames_.clear();
    co_await stopConnection(fresh->connection);
    co_return;
  }
  // Work already under way may still be waiting for an answer on the old connection: the last
  // queued send, which completes after those before it, and the tracked calls. They are noted
  // before the switch, so newer calls do not prolong the wait.
  std::vector<Completer<bool>> snapshot{sendChainTail_};
  for (const auto& [id, call] : pendingCalls_) snapshot.push_back(call);
  // There is no co_await between these two assignments, so other coroutines see either the old
  // pair or the new one. `sendChunk` reads `current_` for every chunk, so the rest of a half-sent
  // frame moves to the new connection.
  active_ = fresh;
  current_ = fresh->connection;
  startHeartbeat(fresh);
  scheduleRenewal(fresh);
  mirror(QStringLiteral("RelayHub: bağlantı kesintisiz değiştirildi"));
  if (options_.role == RelayRole::master) {
    // The new link joined its pairings while opening; this second pass picks up those stored since
    // then and skips the ones already joined.
    unawaited(joinInBackground(fresh, QStringLiteral("RelayHub: katılım yenileme hatası ")));
  }
  // The calls are passed as a parameter, not captured, so they live in the coroutine's own frame
  // and stay valid if the wait times out first.
  auto all = [](std::vector<Completer<bool>> calls) -> QCoro::Task<void> {
    for (auto& call : calls) co_await call.task();
  };
  try {
    co_await hub::withTimeout(all(std::move(snapshot)), options_.timings.renewalRetry, timers_,
                              QStringLiteral("relay pending calls"));
  } catch (...) {
  }
  // Until here both links receive, so a frame the hub sends on the old one during the switch is
  // not lost; `isHandOverDuplicate` removes the second copies.
  retire(*old);
  recentFrames_.clear();
  co_await stopConnection(old->connection);
  // Comes after the switch, so that `waitActiveEnd`, if it still waits on the old link, finds
  // another active link and keeps the run going.
  old->ended.complete(true);
}

// ------------------------------------------------------------------ pairings

QCoro::Task<void> RelayHubClient::joinStoredPairings(std::shared_ptr<Link> link) {
  auto self = shared_from_this();
  // Brings the link in line with the stored pairings: joined ids that are no longer stored are
  // forgotten, and those already joined are not asked for again. That makes it cheap to repeat for
  // retries, refreshes and hand-overs.
  const QStringList stored = options_.pairings ? options_.pairings->pairingIds() : QStringList();
  for (auto it = link->joined.begin(); it != link->joined.end();) {
    it = stored.contains(*it) ? std::next(it) : link->joined.erase(it);
  }
  bool failed = false;
  for (const QString& id : stored) {
    if (link->joined.count(id)) continue;
    Json joinArgs = Json::array();
    joinArgs.push_back(id.toStdString());
    const Json answer = co_await hub::withTimeout(link->connection->invoke(QStringLiteral("JoinPairing"), std::move(joinArgs)),
                                                  options_.timings.callTimeout, timers_, QStringLiteral("JoinPairing"));
    const QString result = answerText(answer);
    diagnostic(QStringLiteral("JoinPairing pairing=%1 sonuc=%2").arg(shortId(id), result));
    if (result == QLatin1String("joined")) {
      link->joined.insert(id);
    } else if (result == QLatin1String("revoked")) {
      // A revoked pairing is final and is reported as closed. It does not count as failed, since
      // asking again would not help.
      onPairingClosed(id);
    } else {
      failed = true;
    }
  }
  link->joinRetry.cancel();
  // Retries end at the deadline that `openLink` or `refreshPairings` last set on the steady clock,
  // so changing the wall clock does not affect them. The earlier timer is cancelled above, which
  // leaves one pending retry per link.
  if (failed && !link->retired && joinDeadlineMs_ && clock_.steadyMs() < *joinDeadlineMs_) {
    const std::weak_ptr<RelayHubClient> weakSelf = self;
    const std::weak_ptr<Link> weakLink = link;
    link->joinRetry = timers_.singleShot(options_.timings.joinRetry, [weakSelf, weakLink] {
      auto client = weakSelf.lock();
      auto l = weakLink.lock();
      if (client && l && client->running_ && !l->retired) {
        unawaited(client->joinInBackground(l, QStringLiteral("RelayHub: katılım tekrar hatası ")));
      }
    });
  }
}

QCoro::Task<void> RelayHubClient::joinInBackground(std::shared_ptr<Link> link, QString failureLine) {
  auto self = shared_from_this();
  std::exception_ptr failure;
  try {
    co_await joinStoredPairings(link);
  } catch (...) {
    failure = std::current_exception();
  }
  // Nobody awaits a background join, so its error ends here as a log line instead of being lost.
  if (failure) mirror(failureLine + errorTag(failure));
}

QCoro::Task<void> RelayHubClient::refreshPairings() {
  auto self = shared_from_this();
  if (options_.role != RelayRole::master || !active_) co_return;
  // An explicit refresh opens a new retry period, so a pairing stored long after connecting gets
  // its full share of attempts.
  joinDeadlineMs_ = clock_.steadyMs() + options_.timings.joinPeriod.count();
  std::exception_ptr failure;
  try {
    co_await joinStoredPairings(active_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) diagnostic(QStringLiteral("katilim yenileme hatasi ") + errorTag(failure));
}

QStringList RelayHubClient::joinedPairingIds() const {
  QStringList out;
  if (!active_) return out;
  for (const QString& id : active_->joined) out << id;
  return out;
}

void RelayHubClient::onPairingClosed(const QString& pairingId) {
  if (active_) active_->joined.erase(pairingId);
  // During a hand-over two links are live, and the new one may have joined this pairing before it
  // became active, so it is removed from both.
  for (const auto& link : live_) link->joined.erase(pairingId);
  pairingClosed_.emit(pairingId);
}

// ------------------------------------------------------------------ frames in

void RelayHubClient::onReceiveFrame(Link& link, const Json& args) {
  if (!link.receiving) return;
  if (!args.is_array() || args.size() < 2 || !args[0].is_string() || !args[1].is_string()) return;
  const QString pairingId = QString::fromStdString(args[0].get<std::string>());
  QString frame = QString::fromStdString(args[1].get<std::string>());
  // Tested before reassembly, because a chunk that came in on both links would otherwise be
  // refused by the reassembler as a duplicate or start a second partial frame.
  if (isHandOverDuplicate(link, frame)) return;
  if (looksLikeRelayChunk(frame)) {
    if (!reassembler_) return;
    auto whole = reassembler_->accept(pairingId, frame);
    if (!whole) return;
    frame = std::move(*whole);
  }
  deliver(pairingId, frame);
}

void RelayHubClient::onCloseConnection(Link& link, const Json& args) {
  if (!link.receiving) return;
  if (!args.is_array() || args.empty() || !args[0].is_string()) return;
  const QString pairingId = QString::fromStdString(args[0].get<std::string>());
  // Pieces of the closed session are dropped too, so they take up no room and cannot complete a
  // frame for the session that follows.
  if (reassembler_) reassembler_->dropPairing(pairingId);
  terminateTransport(pairingId);
}

void RelayHubClient::onDeviceMessage(const Json& args) {
  if (!args.is_array() || args.empty() || !args[0].is_object()) return;
  deviceMessages_.emit(args[0]);
}

bool RelayHubClient::isHandOverDuplicate(Link& link, const QString& text) {
  // Matches copies by text and by link while two links are live. A text first seen on the old link
  // is recorded and delivered; the same text on the new link finds the old one in its entry,
  // removes it and is dropped. A text sent twice on one link is a real repeat: both are delivered,
  // and two copies on the other link cancel them one by one.
  if (live_.size() < 2) return false;
  auto entry = std::find_if(recentFrames_.begin(), recentFrames_.end(), [&](const auto& e) { return e.first == text; });
  if (entry != recentFrames_.end()) {
    auto other = std::find_if(entry->second.begin(), entry->second.end(), [&](const Link* l) { return l != &link; });
    if (other != entry->second.end()) {
      entry->second.erase(other);
      if (entry->second.empty()) recentFrames_.erase(entry);
      return true;
    }
    entry->second.push_back(&link);
  } else {
    // The list is cut to 64 texts, oldest first. A copy that arrives after its text was pushed out
    // is delivered again.
    recentFrames_.emplace_back(text, std::vector<const Link*>{&link});
  }
  while (recentFrames_.size() > 64) recentFrames_.pop_front();
  return false;
}

void RelayHubClient::deliver(const QString& pairingId, const QString& frame) {
  auto it = transports_.find(pairingId);
  if (options_.role == RelayRole::master) {
    // On the master a session begins with the peer's first frame, and an AUTH frame begins a new
    // one even if an endpoint is open, as the peer has started over. On the slave endpoints come
    // from `openTransport`, and a frame without an open one is dropped.
    if (it == transports_.end() || it->second->isTerminated() || isRelayAuthFrame(frame)) {
      // Erases the map entry, so `it` must not be used after this line.
      if (it != transports_.end()) terminateTransport(pairingId);
      auto fresh = std::make_shared<RelayPairingEndpoint>(pairingId, weak_from_this());
      transports_[pairingId] = fresh;
      // The session is announced before its first frame is delivered, so a listener can set its
      // handlers in time. If it does so later, the endpoint holds the frame.
      sessions_.emit(fresh);
      fresh->deliver(frame);
      return;
    }
  } else if (it == transports_.end() || it->second->isTerminated()) {
    return;
  }
  // The copy keeps the endpoint alive through the call, as its handler may close it and so remove
  // it from the map.
  auto transport = it->second;
  transport->deliver(frame);
}

std::shared_ptr<RelayPairingEndpoint> RelayHubClient::openTransport(const QString& pairingId) {
  auto it = transports_.find(pairingId);
  if (it != transports_.end() && !it->second->isTerminated()) return it->second;
  auto fresh = std::make_shared<RelayPairingEndpoint>(pairingId, weak_from_this());
  transports_[pairingId] = fresh;
  return fresh;
}

std::shared_ptr<RelayPairingEndpoint> RelayHubClient::transportFor(const QString& pairingId) const {
  auto it = transports_.find(pairingId);
  return it == transports_.end() ? nullptr : it->second;
}

void RelayHubClient::closeTransport(const std::shared_ptr<RelayPairingEndpoint>& endpoint) {
  auto keep = endpoint;
  auto it = transports_.find(endpoint->pairingId());
  // The entry is erased only if it is still this endpoint; closing an old one must not remove the
  // newer endpoint of the same pairing.
  if (it != transports_.end() && it->second == endpoint) transports_.erase(it);
  keep->terminate();
}

void RelayHubClient::terminateTransport(const QString& pairingId) {
  auto it = transports_.find(pairingId);
  if (it == transports_.end()) return;
  auto transport = it->second;
  // Erased before `terminate`, so a closed handler that calls `openTransport` gets a fresh
  // endpoint which is not then removed.
  transports_.erase(it);
  transport->terminate();
}

void RelayHubClient::dropAllTransports() {
  if (reassembler_) reassembler_->clear();
  // The map is moved out first: closed handlers may open new endpoints, which then go into the
  // emptied map and do not disturb this loop.
  auto all = std::move(transports_);
  transports_.clear();
  for (auto& [id, transport] : all) transport->terminate();
}

// ------------------------------------------------------------------ frames out and calls

QCoro::Task<void> RelayHubClient::sendFrame(QString pairingId, QStringList chunks) {
  auto self = shared_from_this();
  // Each send waits for the one before it. The tail is swapped without a co_await in between, so
  // frames leave in call order and the chunks of one frame are not mixed with those of another.
  // The job runs unawaited and reports through `done`, so the chain moves on even if the caller is
  // gone.
  Completer<bool> previous = sendChainTail_;
  Completer<bool> mine;
  sendChainTail_ = mine;
  Completer<std::optional<RelaySendException>> done;
  unawaited(runSendJob(previous, mine, std::move(pairingId), std::move(chunks), done));
  const std::optional<RelaySendException> failure = co_await done.task();
  if (failure) throw *failure;
}

QCoro::Task<void> RelayHubClient::runSendJob(Completer<bool> previous, Completer<bool> mine, QString pairingId,
                                             QStringList chunks, Completer<std::optional<RelaySendException>> done) {
  auto self = shared_from_this();
  co_await previous.task();
  std::optional<RelaySendException> failure;
  for (const QString& chunk : chunks) {
    try {
      co_await sendChunk(pairingId, chunk);
    } catch (const RelaySendException& e) {
      failure = e;
    } catch (...) {
      failure = RelaySendException(RelaySendFailure::error);
    }
    // One lost chunk makes the frame impossible to complete, so the rest are not sent.
    if (failure) break;
  }
  // Completed after a failure as well, because the next job and a running hand-over wait for it; a
  // path that skipped this would block all later sends.
  mine.complete(true);
  done.complete(failure);
}

QCoro::Task<Json> RelayHubClient::callHub(std::shared_ptr<RelayHubConnection> connection, QString method, Json args) {
  auto self = shared_from_this();
  Json answer;
  std::optional<QString> error;
  try {
    answer = co_await hub::withTimeout(connection->invoke(method, std::move(args)), options_.timings.callTimeout, timers_, method);
  } catch (...) {
    error = currentExceptionText();
  }
  // Turns any failure of the call, a timeout included, into one exception type. The text goes into
  // its message, which `errorTag` leaves out of the logs.
  if (error) throw RelaySendException(RelaySendFailure::error, *error);
  co_return answer;
}

QCoro::Task<void> RelayHubClient::sendChunk(QString pairingId, QString chunk) {
  auto self = shared_from_this();
  auto connection = current_;
  if (!connection) throw RelaySendException(RelaySendFailure::notConnected);
  Json request = Json::object();
  request["pairingId"] = pairingId.toStdString();
  request["frame"] = chunk.toStdString();
  Json args = Json::array();
  args.push_back(std::move(request));
  // A call that returns is not yet a success: just the answer delivered counts, and an answer
  // without a failure of its own is thrown as `error` with its text kept.
  const QString result = answerText(co_await callHub(connection, QStringLiteral("RelaySend"), std::move(args)));
  if (result == QLatin1String("delivered")) co_return;
  if (result == QLatin1String("peerOffline")) throw RelaySendException(RelaySendFailure::peerOffline);
  if (result == QLatin1String("notPaired")) throw RelaySendException(RelaySendFailure::notPaired);
  if (result == QLatin1String("tooLarge")) throw RelaySendException(RelaySendFailure::tooLarge);
  throw RelaySendException(RelaySendFailure::error, result);
}

QCoro::Task<void> RelayHubClient::trackedCall(std::shared_ptr<RelayHubConnection> connection, QString method, Json args) {
  auto self = shared_from_this();
  const quint64 id = ++nextCallId_;
  Completer<bool> call;
  // Registered so that `handOver` leaves the old connection open until the answer is in or its
  // wait runs out. Frame sends are not entered here, as the send chain stands for them.
  pendingCalls_.emplace(id, call);
  std::exception_ptr failure;
  try {
    co_await callHub(std::move(connection), std::move(method), std::move(args));
  } catch (...) {
    failure = std::current_exception();
  }
  pendingCalls_.erase(id);
  // Completed on failure too, before the error is passed on, so that a hand-over does not wait for
  // a call that is already over.
  call.complete(true);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> RelayHubClient::sendDeviceMessage(Json message) {
  auto self = shared_from_this();
  if (!current_) throw RelaySendException(RelaySendFailure::notConnected);
  Json args = Json::array();
  args.push_back(std::move(message));
  co_await trackedCall(current_, QStringLiteral("SendDeviceMessage"), std::move(args));
}

QCoro::Task<void> RelayHubClient::sendMasterDeviceMessage(QString pairingId, Json message) {
  auto self = shared_from_this();
  if (!current_) throw RelaySendException(RelaySendFailure::notConnected);
  Json args = Json::array();
  args.push_back(pairingId.toStdString());
  args.push_back(std::move(message));
  co_await trackedCall(current_, QStringLiteral("SendMasterDeviceMessage"), std::move(args));
}

QCoro::Task<void> RelayHubClient::confirmReceipt(QString messageId) {
  auto self = shared_from_this();
  // A receipt is best effort: without a connection nothing is sent, and a failed call is logged
  // instead of thrown, so callers need not handle errors.
  if (!current_) co_return;
  std::exception_ptr failure;
  try {
    Json args = Json::array();
    args.push_back(messageId.toStdString());
    co_await trackedCall(current_, QStringLiteral("ConfirmReceipt"), std::move(args));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) mirror(QStringLiteral("RelayHub: ConfirmReceipt hatası ") + errorTag(failure));
}

QCoro::Task<QString> RelayHubClient::wakeStandby(QString frame, QString roomId) {
  auto self = shared_from_this();
  auto connection = current_;
  if (!connection) throw RelaySendException(RelaySendFailure::notConnected);
  Json request = Json::object();
  request["roomId"] = roomId.toStdString();
  request["frame"] = frame.toStdString();
  Json args = Json::array();
  args.push_back(std::move(request));
  // The hub's answer goes back as text without being judged, unlike in `sendChunk`, so the caller
  // must decide what counts as success. A failed call still throws.
  co_return answerText(co_await callHub(connection, QStringLiteral("WakeStandbyDevice"), std::move(args)));
}

}  // namespace oklavo::relay
