/*
 * Keeps a linked till connected to its master: it finds the master, opens a transport on the LAN
 * or else through the relay, authenticates, pings, and retries with growing waits. `start`,
 * `connect` and `switchTo` take a new generation, close what was there and lead to
 * `attemptConnection`; `runSession` then lasts as long as the session, and `handleSessionEnd`
 * decides between retrying, waiting and dropping the pairing. Coroutines compare their generation
 * after an await and give up once a newer operation owns the link. `request` runs beside this and
 * is woken through `fireSessionChange`.
 */
#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave/slave_link_session.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/till_link/link_frame_verifier.h"
#include "core/till_link/relay_hub_transport.h"
#include "core/till_link/relay_pairing_forgetter.h"
#include "core/till_link/slave_relay_paths.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

using std::chrono::milliseconds;

// The longest single wait of a loop that looks again anyway (a limit of
// "none" is a year; no timer is started that far ahead).
constexpr qint64 kLongestWaitMs = 3'600'000;
// 31,536,000,000 ms, far beyond what 32 bits hold, hence the LL on the first factor.
// `waitForChange` cuts such a wait down to one hour.
constexpr qint64 kNoLimitMs = 365LL * 24 * 3'600'000;
// How far the stored counter floor runs ahead of the counter in use, so one write to the store
// covers the next 60,000 counter values.
constexpr std::int64_t kFloorStep = 60'000;

void linkLog(const QString& line) { ProjectLogger::info(lcTillLink(), line); }

QString codeText(std::optional<int> code) { return code ? QString::number(*code) : QStringLiteral("null"); }
QString reasonText(const std::optional<QString>& reason) { return reason ? *reason : QStringLiteral("null"); }

QString errorName(const std::exception_ptr& error) { return relay::relayErrorTag(error); }

// The token tells two pairings with the same master apart. Comparing the master id alone would let
// the removal of an old pairing drop a newer one.
bool tokensEqual(const QString& a, const QString& b) {
  return MessageSigner::constantTimeEquals(a.toStdString(), b.toStdString());
}

}  // namespace

QString slaveLinkTransportName(SlaveLinkTransport transport) {
  return transport == SlaveLinkTransport::local ? QStringLiteral("local") : QStringLiteral("relay");
}

QString linkRequestFailureName(LinkRequestFailure failure) {
  switch (failure) {
    case LinkRequestFailure::notConnected:
      return QStringLiteral("notConnected");
    case LinkRequestFailure::connectionLost:
      return QStringLiteral("connectionLost");
    case LinkRequestFailure::timedOut:
      return QStringLiteral("timedOut");
  }
  // Reached just for a value outside the enum. The switch has no default, so a new enumerator
  // without a name can be flagged at build time.
  return QStringLiteral("notConnected");
}

QString SlaveMasterLink::sessionEndName(SessionEnd end) {
  switch (end) {
    case SessionEnd::dropped:
      return QStringLiteral("dropped");
    case SessionEnd::rejected:
      return QStringLiteral("rejected");
    case SessionEnd::removed:
      return QStringLiteral("removed");
    case SessionEnd::remoteDisconnect:
      return QStringLiteral("remoteDisconnect");
    case SessionEnd::superseded:
      return QStringLiteral("superseded");
  }
  return QStringLiteral("dropped");
}


SlaveMasterLink::SlaveMasterLink(std::shared_ptr<SlaveLinkPairingStore> store, std::shared_ptr<MasterResolver> resolver,
                                 Options options)
    : store_(std::move(store)),
      resolver_(std::move(resolver)),
      timings_(options.timings),
      clock_(clockOr(options.clock)),
      timers_(timersOr(options.timers)),
      lanConnect_(std::move(options.lanConnect)),
      wakeProbe_(std::move(options.wakeProbe)),
      networkChanges_(std::move(options.networkChanges)),
      activity_(options.clock) {
  // The default connect and probe functions below keep this raw pointer, so the timer source has
  // to outlive them.
  TimerSource* timers = &timers_;
  if (!networkChanges_) networkChanges_ = platformNetworkChanges();
  if (!lanConnect_) {
    lanConnect_ = [timers](MasterAddress address) { return defaultLanConnect(address, timers); };
  }
  if (!wakeProbe_) {
    auto client = std::make_shared<LanProbeClient>(timers);
    const milliseconds limit = timings_.wakeProbeTimeout;
    wakeProbe_ = [client, limit](MasterAddress address, QString deviceId) {
      return defaultWakeProbe(client, address, deviceId, limit);
    };
  }
}

SlaveMasterLink::~SlaveMasterLink() {
  for (Completer<bool>& waiter : changeWaiters_) waiter.complete(true);
}

QCoro::Task<std::shared_ptr<LinkTransport>> SlaveMasterLink::defaultLanConnect(MasterAddress address,
                                                                               TimerSource* timers) {
  std::unique_ptr<LanWebSocketTransport> transport = co_await LanWebSocketTransport::connect(address, timers);
  co_return std::shared_ptr<LinkTransport>(std::move(transport));
}

// Asks GET /wake?device=<id> on the master. Status 200 with a JSON body of {"wake":true} is a yes;
// no answer, another status, malformed JSON or "wake":"true" as text is a no.
QCoro::Task<bool> SlaveMasterLink::defaultWakeProbe(std::shared_ptr<LanProbeClient> client, MasterAddress address,
                                                    QString slaveDeviceId, milliseconds limit) {
  std::vector<std::pair<QString, QString>> query;
  query.emplace_back(QString::fromLatin1("device"), slaveDeviceId);
  const std::optional<LanProbeAnswer> answer =
      co_await client->get(address, QString::fromLatin1("/wake"), std::move(query), limit);
  if (!answer || answer->status != 200) co_return false;
  const Json body = Json::parse(answer->body.toStdString(), nullptr, false);
  if (!body.is_object()) co_return false;
  const auto wake = body.find("wake");
  co_return wake != body.end() && wake->is_boolean() && wake->get<bool>();
}

// ---------------------------------------------------------------------------
// Waiting

void SlaveMasterLink::fireSessionChange() {
  // The list is moved out first, because a coroutine that resumes may wait again and add itself to
  // `changeWaiters_` while this loop runs. Its new wait belongs to the next change, not to this
  // one.
  std::vector<Completer<bool>> waiters = std::move(changeWaiters_);
  changeWaiters_.clear();
  for (Completer<bool>& waiter : waiters) waiter.complete(true);
}

// Ends on a session or status change, on the limit, or on whatever `alsoOn` ties to the same
// completer. It does not say which of them happened, so a caller has to look at its conditions
// again in a loop.
QCoro::Task<void> SlaveMasterLink::waitForChange(milliseconds limit, std::function<void(Completer<bool>)> alsoOn) {
  auto self = shared_from_this();
  Completer<bool> wake;
  changeWaiters_.push_back(wake);
  if (alsoOn) alsoOn(wake);
  // A limit already passed becomes 0 and a year becomes 3,600,000 ms. Waking too early is
  // harmless, since the caller looks again and waits for the rest.
  const qint64 ms = std::clamp<qint64>(limit.count(), 0, kLongestWaitMs);
  TimerHandle timer = timers_.singleShot(ms, [wake]() mutable { wake.complete(true); });
  co_await wake.task();
  // Waits that ended on their own limit leave nothing behind.
  std::erase_if(changeWaiters_, [](const Completer<bool>& waiter) { return waiter.isCompleted(); });
}

// Runs one action on the pairing store at a time, in the order of the calls. The turn is held
// until the action has finished or thrown. An action must not call `writePairing` itself: it would
// wait for the turn that its own caller holds.
QCoro::Task<void> SlaveMasterLink::writePairing(std::function<QCoro::Task<void>()> action) {
  auto self = shared_from_this();
  auto turn = writes_.enter();
  co_await turn.ready();
  co_await action();
}

// ---------------------------------------------------------------------------
// Lifecycle

void SlaveMasterLink::setRelayPath(std::shared_ptr<relay::SlaveRelayLinkPath> path) {
  relayPath_ = std::move(path);
  if (!relayPath_) return;
  // The link owns the path and the path owns this callback, so a strong pointer here would keep
  // both alive for good.
  std::weak_ptr<SlaveMasterLink> weak = weak_from_this();
  relayPath_->onRevoked = [weak](QString masterId, QString deviceToken) {
    if (auto self = weak.lock()) self->onRelayPairingRevoked(std::move(masterId), std::move(deviceToken));
  };
}

// Reads the active pairing afresh and acts on it. The task ends once connecting has begun, not
// once the link is up; callers follow the status for that. A failed read is treated as no pairing
// and ends in `unpaired`.
QCoro::Task<void> SlaveMasterLink::start() {
  auto self = shared_from_this();
  if (disposed_) co_return;
  const quint64 generation = bump();
  consecutiveRejects_ = 0;
  cancelTimers();
  watchNetwork();
  co_await closeSession();
  std::optional<SlavePairing> loaded;
  try {
    // Named: this compiler destroys a lambda made inside an awaiting
    // expression twice, with the copies it captured.
    const std::function<QCoro::Task<std::optional<SlavePairing>>()> pairingWrite = [this] { return store_->load(); };
    loaded = co_await writePairing<std::optional<SlavePairing>>(pairingWrite);
  } catch (...) {
    linkLog(QStringLiteral("SlaveLink: eslesme okunamadi ") + errorName(std::current_exception()));
  }
  // The session close and the read both suspended. If another operation started meanwhile, it owns
  // `pairing_` and the status, and this older result must not overwrite them.
  if (!current(generation)) co_return;
  const std::optional<QString> loadedId = loaded ? std::optional(loaded->record.masterId) : std::nullopt;
  const std::optional<QString> heldId = pairing_ ? std::optional(pairing_->record.masterId) : std::nullopt;
  // The remembered path belongs to one master, so it survives a restart with the same master and
  // is forgotten for a different one.
  if (loadedId != heldId) lastTransport_.reset();
  pairing_ = loaded;
  if (!pairing_) {
    setStatus(SlaveLinkStatus::unpaired);
  } else if (pairing_->record.manuallyDisconnected) {
    // The cashier's disconnect is stored in the record and so outlasts a program start: the link
    // stays down and asks for a wake instead of connecting.
    setStatus(SlaveLinkStatus::disconnectedByUser);
    startWakeWatch();
  } else {
    beginConnecting();
  }
}

// Does not wait for the attempt, which runs as long as the session it opens. It uses the present
// generation, so callers must have bumped it and, after an await, checked that it is still theirs.
void SlaveMasterLink::beginConnecting() {
  attempt_ = 0;
  setStatus(SlaveLinkStatus::connecting);
  unawaited(attemptConnection(generation_));
}

// Brings the link up on request and lifts an earlier manual disconnect. The mark is cleared before
// connecting because `start` and the network check both keep the link down while it is set.
QCoro::Task<void> SlaveMasterLink::connect() {
  auto self = shared_from_this();
  if (!pairing_ || disposed_) co_return;
  const quint64 generation = bump();
  consecutiveRejects_ = 0;
  cancelTimers();
  co_await closeSession();
  co_await markManuallyDisconnected(false);
  if (current(generation) && pairing_) {
    // Goes to the master as "resume": true in AUTH. It stays set through failed attempts and is
    // cleared by the first accepted AUTH_OK, so later automatic reconnects go without it.
    resume_ = true;
    beginConnecting();
  }
}

// Taking a new generation first makes a running attempt or a due reconnect give up, so nothing
// brings the link back while the session closes.
QCoro::Task<void> SlaveMasterLink::disconnect() {
  auto self = shared_from_this();
  if (!pairing_ || disposed_) co_return;
  bump();
  cancelTimers();
  linkLog(QStringLiteral("SlaveLink: disconnect cagrildi durum=") + slaveLinkStatusName(status_) +
          QStringLiteral(" oturum=") + (session_ ? QStringLiteral("true") : QStringLiteral("false")) +
          QStringLiteral(" dogrulanmis=") +
          (session_ ? (session_->authenticated ? QStringLiteral("true") : QStringLiteral("false"))
                    : QStringLiteral("null")));
  // Sent before the transport closes, the last moment at which the master can be told. A session
  // that has not authenticated is just closed.
  if (session_ && session_->authenticated) send(session_, LocalMessageType::disconnect);
  co_await closeSession();
  resume_ = false;
  // Sets the status and starts the wake watch as well, so neither is repeated here.
  co_await markManuallyDisconnected(true);
  linkLog(QStringLiteral("SlaveLink: disconnect tamamlandi"));
}

// Leaves the present master, tells it so, and makes another saved master the active one. The
// generation is checked after the close and again after the store write, so of two quick switches
// the later one wins.
QCoro::Task<void> SlaveMasterLink::switchTo(QString masterId) {
  auto self = shared_from_this();
  if (disposed_) co_return;
  const quint64 generation = bump();
  consecutiveRejects_ = 0;
  cancelTimers();
  if (session_ && session_->authenticated) send(session_, LocalMessageType::disconnect);
  co_await closeSession();
  if (!current(generation)) co_return;
  // Leaving "connected" stamps the master that was connected, before any
  // other master becomes the held one.
  if (status_ == SlaveLinkStatus::connected) setStatus(SlaveLinkStatus::connecting);
  // Making the master active and clearing its manual-disconnect mark are one
  // write of the chain: a last-seen stamp or an address adoption queued
  // before it cannot land in between.
  std::optional<SlavePairing> activated;
  try {
    const std::function<QCoro::Task<std::optional<SlavePairing>>()> pairingWrite = [this, masterId]() -> QCoro::Task<std::optional<SlavePairing>> {
          std::optional<SlavePairing> pairing = co_await store_->activate(masterId);
          // No pairing comes back when the record or token of that master is not stored. The link
          // then holds no pairing at all and reports `unpaired`.
          if (!pairing) co_return std::nullopt;
          SlavePairingRecord record = pairing->record;
          record.manuallyDisconnected = false;
          co_await store_->saveRecord(record);
          co_return pairing->copyWithRecord(record);
        };
    activated = co_await writePairing<std::optional<SlavePairing>>(pairingWrite);
  } catch (...) {
    linkLog(QStringLiteral("SlaveLink: master degistirilemedi ") + errorName(std::current_exception()));
    co_return;
  }
  if (!current(generation)) co_return;
  lastTransport_.reset();
  if (!activated) {
    pairing_.reset();
    setStatus(SlaveLinkStatus::unpaired);
    co_return;
  }
  pairing_ = activated;
  resume_ = true;
  beginConnecting();
}

// Takes the link down first if this master is the active one, then has the pairing forgotten
// through `forgetter_`, then deletes it locally. A failure in one of the last two steps is logged
// and does not keep the other from running.
QCoro::Task<void> SlaveMasterLink::forgetSaved(QString masterId) {
  auto self = shared_from_this();
  const bool active = pairing_ && pairing_->record.masterId == masterId;
  if (active) {
    bump();
    cancelTimers();
    co_await closeSession();
    // Cleared before the store is touched, so a last-seen stamp still waiting for its turn finds
    // another state and does not save the record again.
    pairing_.reset();
    lastTransport_.reset();
  }
  if (forgetter_) {
    try {
      co_await forgetter_->forget(masterId);
    } catch (...) {
      linkLog(QStringLiteral("SlaveLink: eslesme sunucuda unutulamadi ") + errorName(std::current_exception()));
    }
  }
  try {
    const std::function<QCoro::Task<void>()> pairingWrite = [this, masterId]() { return store_->remove(masterId); };
    co_await writePairing(pairingWrite);
  } catch (...) {
    linkLog(QStringLiteral("SlaveLink: eslesme silinemedi ") + errorName(std::current_exception()));
  }
  if (active) setStatus(SlaveLinkStatus::unpaired);
}

// Most recently seen first. Records never seen count as 1970 and come last, and the stable sort
// leaves records with equal times in their stored order.
QCoro::Task<std::vector<SlavePairingRecord>> SlaveMasterLink::savedPairings() {
  auto self = shared_from_this();
  std::vector<SlavePairingRecord> records = co_await store_->loadAll();
  const QDateTime never(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
  std::stable_sort(records.begin(), records.end(), [&](const SlavePairingRecord& a, const SlavePairingRecord& b) {
    return a.lastSeenAt.value_or(never) > b.lastSeenAt.value_or(never);
  });
  co_return records;
}

// The held pairing answers without a read of the store. A store that cannot be read counts as no
// pairing rather than as an error.
QCoro::Task<bool> SlaveMasterLink::hasPairing() {
  auto self = shared_from_this();
  if (pairing_) co_return true;
  try {
    co_return (co_await store_->load()).has_value();
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<bool> SlaveMasterLink::hasRelayIdentity() {
  auto self = shared_from_this();
  if (!relayPath_) co_return false;
  try {
    co_return co_await relayPath_->hasIdentity();
  } catch (...) {
    co_return false;
  }
}

// The new generation makes `handleSessionEnd` of the running session return at once, so the close
// below does not lead to a reconnect. A call for a master that is not the held one does nothing.
QCoro::Task<void> SlaveMasterLink::markRemoved(QString masterId) {
  auto self = shared_from_this();
  if (!pairing_ || pairing_->record.masterId != masterId) co_return;
  const quint64 generation = bump();
  co_await handleRemoved(generation);
  co_await closeSession();
}

// Forgets the pairing in memory at once, so no send or attempt can use it, and then deletes it
// from the store in its turn of the write chain. The master may have been paired again while this
// waited, which the action checks before it deletes.
QCoro::Task<void> SlaveMasterLink::handleRemoved(quint64 generation) {
  auto self = shared_from_this();
  cancelTimers();
  const std::optional<SlavePairing> removed = pairing_;
  pairing_.reset();
  lastTransport_.reset();
  if (removed) {
    try {
      const std::function<QCoro::Task<void>()> pairingWrite = [this, removed]() -> QCoro::Task<void> {
        // A fresh pairing of the same master made meanwhile stays.
        if (pairing_ && pairing_->record.masterId == removed->record.masterId) co_return;
        const std::optional<SlavePairing> stored = co_await store_->load();
        // The same master with another token means a newer pairing was stored in the meantime;
        // deleting by master id would take that one away.
        if (stored && stored->record.masterId == removed->record.masterId && !tokensEqual(stored->token, removed->token)) {
          co_return;
        }
        co_await store_->remove(removed->record.masterId);
      };
      co_await writePairing(pairingWrite);
    } catch (...) {
      linkLog(QStringLiteral("SlaveLink: eslesme silinemedi ") + errorName(std::current_exception()));
    }
  }
  // After the wait for the store, a newer operation may already show its own status.
  if (current(generation)) setStatus(SlaveLinkStatus::removed);
}

// A revocation counts when both the master and the token match the held pairing, so a late notice
// about an earlier pairing is ignored. While a pairing flow runs the decision is put off, since
// that flow may be about to replace the pairing.
void SlaveMasterLink::onRelayPairingRevoked(QString masterId, QString deviceToken) {
  if (!pairing_ || pairing_->record.masterId != masterId || !tokensEqual(pairing_->token, deviceToken)) return;
  if (pairingFlowsRunning_ == 0) {
    unawaited(markRemoved(masterId));
  } else {
    deferredRevocation_ = pairing_;
  }
}

void SlaveMasterLink::pairingFlowStarted() { ++pairingFlowsRunning_; }

// Flows can overlap, and the put-off revocation is looked at when the last one ends. If the flow
// stored a new token, the comparison fails and the fresh pairing stays; if the old pairing is
// still held, it is removed now.
void SlaveMasterLink::pairingFlowEnded() {
  pairingFlowsRunning_ = std::max(0, pairingFlowsRunning_ - 1);
  if (pairingFlowsRunning_ != 0) return;
  std::optional<SlavePairing> revoked = std::move(deferredRevocation_);
  deferredRevocation_.reset();
  if (revoked && pairing_ && pairing_->record.masterId == revoked->record.masterId &&
      tokensEqual(pairing_->token, revoked->token)) {
    unawaited(markRemoved(revoked->record.masterId));
  }
}

QCoro::Task<void> SlaveMasterLink::dispose() {
  auto self = shared_from_this();
  if (disposed_) co_return;
  bump();
  // Set before the first await, so requests woken by the closing session see it and end instead of
  // waiting for a connection that will not come.
  disposed_ = true;
  cancelTimers();
  debounceTimer_.cancel();
  networkSubscription_.reset();
  co_await closeSession();
  statuses_.close();
  incoming_.close();
  transportChanges_.close();
  fireSessionChange();
}

// `debounceTimer_` is left out on purpose of effect: a network check that is already due still
// runs after a reconnect, and `dispose` cancels it separately.
void SlaveMasterLink::cancelTimers() {
  wakeTimer_.cancel();
  reconnectTimer_.cancel();
  pingTimer_.cancel();
  pongTimer_.cancel();
  if (session_) session_->authTimer.cancel();
  localReturnTimer_.cancel();
}

// Closes the session, a candidate that was to replace it, and the relay path. The members are
// emptied before the first await, so code running while the sockets close finds no session to send
// on. Each close has its own catch, because one failing must not leave the others open.
QCoro::Task<void> SlaveMasterLink::closeSession() {
  auto self = shared_from_this();
  std::shared_ptr<Session> session = std::move(session_);
  std::shared_ptr<Session> candidate = std::move(candidate_);
  session_.reset();
  candidate_.reset();
  setTransport(std::nullopt);
  if (candidate) {
    candidate->authTimer.cancel();
    try {
      // 1000 is the WebSocket code for a normal closure.
      co_await candidate->transport->close(1000);
    } catch (...) {
      linkLog(QStringLiteral("SlaveLink: aday oturum kapatilamadi"));
    }
  }
  if (session) {
    try {
      co_await session->transport->close(1000);
    } catch (...) {
      linkLog(QStringLiteral("SlaveLink: oturum kapatilamadi"));
    }
  }
  co_await closeRelayPath();
  fireSessionChange();
}

QCoro::Task<void> SlaveMasterLink::closeRelayPath() {
  if (!relayPath_) co_return;
  // A copy keeps the path alive during the close, even if `setRelayPath` installs another one
  // meanwhile.
  std::shared_ptr<relay::SlaveRelayLinkPath> path = relayPath_;
  try {
    co_await path->close();
  } catch (...) {
    linkLog(QStringLiteral("SlaveLink: relay yolu kapatilamadi"));
  }
}

void SlaveMasterLink::setStatus(SlaveLinkStatus status, bool masterOffline) {
  // Updated before the early return, so the flag can change while the status stays
  // `masterNotFound`. Another status clears it whatever the argument says.
  masterOffline_ = status == SlaveLinkStatus::masterNotFound && masterOffline;
  if (status == status_) return;
  const SlaveLinkStatus old = status_;
  linkLog(QStringLiteral("SlaveLink: durum ") + slaveLinkStatusName(old) + QStringLiteral(" -> ") +
          slaveLinkStatusName(status));
  status_ = status;
  if (status != SlaveLinkStatus::connected) setTransport(std::nullopt);
  // Leaving `connected` is when the master was last seen. The stamp takes the master from
  // `pairing_`, so a caller about to hold a different pairing must change the status first; with
  // the pairing already dropped, nothing is written.
  if (old == SlaveLinkStatus::connected) unawaited(stampLastSeen());
  statuses_.emit(status);
  fireSessionChange();
}

void SlaveMasterLink::setTransport(std::optional<SlaveLinkTransport> transport) {
  if (transport == transport_) return;
  transport_ = transport;
  // `lastTransport_` keeps the last real path after the link drops, while `transport_` becomes
  // empty.
  if (transport) lastTransport_ = transport;
  transportChanges_.emit(transport);
}

// Notes the master id now but takes the record inside its turn, so changes made by writes queued
// earlier are kept. If another master is held by then, nothing is written.
QCoro::Task<void> SlaveMasterLink::stampLastSeen() {
  auto self = shared_from_this();
  if (!pairing_) co_return;
  const QString masterId = pairing_->record.masterId;
  try {
    const std::function<QCoro::Task<void>()> pairingWrite = [this, masterId]() -> QCoro::Task<void> {
      if (!pairing_ || pairing_->record.masterId != masterId) co_return;
      SlavePairingRecord record = pairing_->record;
      record.lastSeenAt = clock_.now().toLocalTime();
      pairing_ = pairing_->copyWithRecord(record);
      co_await store_->saveRecord(record);
    };
    co_await writePairing(pairingWrite);
  } catch (...) {
    linkLog(QStringLiteral("SlaveLink: son gorulme yazilamadi ") + errorName(std::current_exception()));
  }
}

// Sets or clears the stored sign that the cashier, or the master by its disconnect message, wants
// the link down. `applied` is captured by reference, which holds because this frame waits until
// the write has finished.
QCoro::Task<void> SlaveMasterLink::markManuallyDisconnected(bool value) {
  auto self = shared_from_this();
  if (!pairing_) co_return;
  const QString masterId = pairing_->record.masterId;
  bool applied = false;
  try {
    const std::function<QCoro::Task<void>()> pairingWrite = [this, masterId, value, &applied]() -> QCoro::Task<void> {
      if (!pairing_ || pairing_->record.masterId != masterId) co_return;
      SlavePairingRecord record = pairing_->record;
      record.manuallyDisconnected = value;
      pairing_ = pairing_->copyWithRecord(record);
      // Set before the save, so a failing store still leads to the status change and wake watch
      // below. It stays false when the pairing changed while this waited for its turn.
      applied = true;
      co_await store_->saveRecord(record);
    };
    co_await writePairing(pairingWrite);
  } catch (...) {
    // The mark is held in memory even when the store failed: the cashier
    // asked for the link to stay down, and it does until the next start.
    linkLog(QStringLiteral("SlaveLink: baglanti isareti yazilamadi ") + errorName(std::current_exception()));
  }
  if (applied && value && !disposed_) {
    setStatus(SlaveLinkStatus::disconnectedByUser);
    startWakeWatch();
  }
}

// ---------------------------------------------------------------------------
// Resolution

QCoro::Task<std::optional<MasterResolution>> SlaveMasterLink::resolvePairing(SlavePairing pairing) {
  auto self = shared_from_this();
  // No resolver, no result and an exception all come out as none. For `attemptConnection` that
  // means trying the relay next.
  if (!resolver_) co_return std::nullopt;
  try {
    // Named: this compiler destroys a braced temporary inside an awaiting
    // expression twice (here the address's host text, one reference too
    // many off the pairing's own).
    const MasterAddress address{pairing.record.host, pairing.record.port};
    auto resolving = resolver_->resolve(address, pairing.record.masterId);
    std::optional<MasterResolution> resolution = co_await std::move(resolving);
    co_return resolution;
  } catch (...) {
    co_return std::nullopt;
  }
}

// Returns the pairing to go on with. An unchanged address returns at once without a write. None
// means the generation was outdated when the turn came; a store failure still returns the new
// address, since `written` is set before the save.
QCoro::Task<std::optional<SlavePairing>> SlaveMasterLink::adoptAddress(quint64 generation, SlavePairing pairing,
                                                                     MasterAddress address) {
  auto self = shared_from_this();
  if (pairing.record.host == address.host && pairing.record.port == address.port) co_return pairing;
  SlavePairingRecord record = pairing.record;
  record.host = address.host;
  record.port = address.port;
  const SlavePairing adopted = pairing.copyWithRecord(record);
  bool written = false;
  try {
    const std::function<QCoro::Task<void>()> pairingWrite = [this, generation, adopted, &written]() -> QCoro::Task<void> {
      if (!current(generation)) co_return;
      pairing_ = adopted;
      written = true;
      co_await store_->saveRecord(adopted.record);
    };
    co_await writePairing(pairingWrite);
  } catch (...) {
    linkLog(QStringLiteral("SlaveLink: adres yazilamadi ") + errorName(std::current_exception()));
  }
  if (!written) co_return std::nullopt;
  co_return adopted;
}

// ---------------------------------------------------------------------------
// Sessions

bool SlaveMasterLink::isLive(const std::shared_ptr<Session>& session) const {
  // Covers a session that is still authenticating; `request` asks for `authenticated` on top of
  // this.
  return session && !session->hasEnded();
}

// Tries the LAN first and the relay when the master cannot be resolved or the LAN connection
// fails. Either way a failure ends in `scheduleReconnect`, unless the pairing turns out to be
// gone. The coroutine stays suspended in `finishSession` for the whole session, so it returns long
// after the connection was made.
QCoro::Task<void> SlaveMasterLink::attemptConnection(quint64 generation) {
  auto self = shared_from_this();
  if (!pairing_ || !current(generation) || isLive(session_)) co_return;
  // Must come before AUTH, because `send` numbers messages from `lastOutbound_` and would
  // otherwise start below counters used in an earlier run.
  co_await ensureCounterFloor();
  if (!current(generation) || !pairing_) co_return;
  const SlavePairing pairing = *pairing_;
  const std::optional<MasterResolution> resolution = co_await resolvePairing(pairing);
  if (!current(generation)) co_return;

  if (!resolution) {
    std::shared_ptr<LinkTransport> transport = co_await openRelay(generation);
    if (transport) {
      // Another session may have come up while the relay was opening. The link keeps that one and
      // closes the transport it no longer needs.
      if (isLive(session_)) {
        co_await transport->close(1000);
        co_return;
      }
      co_await finishSession(generation, *pairing_, transport, SlaveLinkTransport::relay);
      co_return;
    }
    if (!current(generation)) co_return;
    // The pairing may have been deleted while the attempt was searching. Retrying would then go on
    // for a master that this till no longer has.
    if (co_await removedWhileResolving()) co_return;
    if (!current(generation)) co_return;
    linkLog(QStringLiteral("SlaveLink: master bulunamadı lastKnown=") + pairing.record.host + QStringLiteral(":") +
            QString::number(pairing.record.port) + QStringLiteral(" attempt=") + QString::number(attempt_));
    setStatus(SlaveLinkStatus::masterNotFound);
    scheduleReconnect(generation);
    co_return;
  }

  linkLog(QStringLiteral("SlaveLink: master çözüldü ") + resolution->address.host + QStringLiteral(":") +
          QString::number(resolution->address.port) + QStringLiteral(" kaynak=") +
          masterResolutionSourceName(resolution->source) + QStringLiteral(" attempt=") + QString::number(attempt_));
  // The record takes the address just found, and the next resolve starts from it.
  const std::optional<SlavePairing> adopted = co_await adoptAddress(generation, pairing, resolution->address);
  if (!adopted || !current(generation)) co_return;
  setStatus(SlaveLinkStatus::connecting);
  std::shared_ptr<LinkTransport> transport;
  QString connectError;
  try {
    transport = co_await lanConnect_(resolution->address);
  } catch (const std::exception& e) {
    connectError = QString::fromUtf8(e.what()).left(200);
  } catch (...) {
    connectError = QStringLiteral("unknown");
  }
  // A refused or timed-out connection falls back to the relay. If that fails too the status stays
  // `connecting`, since the master was resolved; `masterNotFound` is for the case above where it
  // was not.
  if (!transport) {
    if (!current(generation)) co_return;
    std::shared_ptr<LinkTransport> relayTransport = co_await openRelay(generation);
    if (relayTransport) {
      co_await finishSession(generation, *adopted, relayTransport, SlaveLinkTransport::relay);
      co_return;
    }
    if (!current(generation)) co_return;
    if (co_await removedWhileResolving()) co_return;
    if (!current(generation)) co_return;
    linkLog(QStringLiteral("SlaveLink: websocket bağlantısı kurulamadı ") + resolution->address.host +
            QStringLiteral(":") + QString::number(resolution->address.port) + QStringLiteral(" hata=") + connectError);
    scheduleReconnect(generation);
    co_return;
  }
  if (!current(generation) || isLive(session_)) {
    co_await transport->close(1000);
    co_return;
  }
  co_await finishSession(generation, *adopted, transport, SlaveLinkTransport::local);
}

// Gives an open relay transport that belongs to this generation, or none. A transport that arrives
// after a newer operation began is closed here, so callers need not deal with it.
QCoro::Task<std::shared_ptr<LinkTransport>> SlaveMasterLink::openRelay(quint64 generation) {
  auto self = shared_from_this();
  if (!relayPath_) co_return std::shared_ptr<LinkTransport>();
  std::shared_ptr<relay::SlaveRelayLinkPath> path = relayPath_;
  try {
    std::shared_ptr<relay::RelayHubTransport> transport = co_await path->open();
    if (!transport) co_return std::shared_ptr<LinkTransport>();
    if (!current(generation)) {
      co_await transport->close();
      co_return std::shared_ptr<LinkTransport>();
    }
    co_return transport;
  } catch (...) {
    linkLog(QStringLiteral("SlaveLink: relay yolu acilamadi ") + errorName(std::current_exception()));
    co_return std::shared_ptr<LinkTransport>();
  }
}

// Compares the held pairing with the stored records; a missing record means it was removed, and
// `handleRemoved` then ends the link. A store that cannot be read answers false, so a read error
// does not cost the till its pairing. Without a relay path the question is not asked.
QCoro::Task<bool> SlaveMasterLink::removedWhileResolving() {
  auto self = shared_from_this();
  if (!relayPath_ || !pairing_) co_return false;
  const QString masterId = pairing_->record.masterId;
  std::vector<SlavePairingRecord> records;
  try {
    records = co_await store_->loadAll();
  } catch (...) {
    co_return false;
  }
  const bool stored = std::any_of(records.begin(), records.end(),
                                  [&](const SlavePairingRecord& record) { return record.masterId == masterId; });
  if (stored) co_return false;
  co_await handleRemoved(generation_);
  co_return true;
}

std::shared_ptr<SlaveMasterLink::Session> SlaveMasterLink::newSession(quint64 generation, const SlavePairing& pairing,
                                                                      std::shared_ptr<LinkTransport> transport,
                                                                      SlaveLinkTransport kind) {
  auto session = std::make_shared<Session>();
  session->generation = generation;
  session->transport = std::move(transport);
  // A new nonce for this connection, which AUTH_OK has to carry back. An answer meant for an
  // earlier session does not match it.
  session->nonce = MessageSigner::generateNonce();
  const std::string origin = QStringLiteral("slave-%1").arg(slaveLinkTransportName(kind)).toStdString();
  session->key = MessageSigner::deriveKey(pairing.deviceId.toStdString(), pairing.record.masterId.toStdString(),
                                          pairing.token.toStdString(), origin);
  session->kind = kind;
  return session;
}

// Runs a session that replaces no other, from AUTH until it ends, and then acts on how it ended.
// Sessions returning from the relay to the LAN go through `attemptLocalReturn` instead.
QCoro::Task<void> SlaveMasterLink::finishSession(quint64 generation, SlavePairing pairing,
                                                 std::shared_ptr<LinkTransport> transport, SlaveLinkTransport kind) {
  auto self = shared_from_this();
  std::shared_ptr<Session> session = newSession(generation, pairing, std::move(transport), kind);
  const SessionEnd end = co_await runSession(generation, pairing, session, nullptr);
  co_await handleSessionEnd(generation, session, end);
}

namespace {
// A wait that ended for another reason leaves its completer in the session's list. Without this a
// request that polls for minutes would add one more with each round.
void dropCompleted(std::vector<Completer<bool>>& waiters) {
  std::erase_if(waiters, [](const Completer<bool>& waiter) { return waiter.isCompleted(); });
}
}  // namespace

// The first end wins and later calls do nothing. After a missed pong, for instance, the session
// ends as dropped, and the close event that follows can no longer turn it into something else.
void SlaveMasterLink::endSession(const std::shared_ptr<Session>& session, SessionEnd end, const QString& reason,
                                 bool log) {
  if (session->hasEnded()) return;
  if (log) {
    linkLog(QStringLiteral("SlaveLink: oturum sonlanıyor sonuç=") + sessionEndName(end) + QStringLiteral(" neden=") +
            reason);
  }
  // Written before the completer fires, because a coroutine resumed by it may read `endValue`
  // straight away.
  session->endValue = end;
  session->end.complete(end);
  std::vector<Completer<bool>> waiters = std::move(session->endWaiters);
  session->endWaiters.clear();
  for (Completer<bool>& waiter : waiters) waiter.complete(true);
  fireSessionChange();
}

// Sends AUTH, waits for the session to end, cleans up and returns the reason. With `replacing` set
// the session is just a candidate: the old one stays in `session_` until `promote` swaps them. The
// caller decides what follows, as nothing here reconnects.
QCoro::Task<SlaveMasterLink::SessionEnd> SlaveMasterLink::runSession(quint64 generation, SlavePairing pairing,
                                                                    std::shared_ptr<Session> session,
                                                                    std::shared_ptr<Session> replacing) {
  auto self = shared_from_this();
  session->generation = generation;
  session->replacing = replacing != nullptr;
  session->replaced = replacing;
  if (!replacing) session_ = session;

  // The session owns the transport and the transport owns these handlers, so strong pointers would
  // form a ring that is never released.
  std::weak_ptr<SlaveMasterLink> weakLink = weak_from_this();
  std::weak_ptr<Session> weakSession = session;
  session->transport->listen({[weakLink, weakSession](const LinkFrame& frame) {
                                auto link = weakLink.lock();
                                auto s = weakSession.lock();
                                if (link && s) link->onFrame(s, frame);
                              },
                              [weakLink, weakSession](const QString& error) {
                                auto link = weakLink.lock();
                                auto s = weakSession.lock();
                                if (link && s) {
                                  link->endSession(s, SessionEnd::dropped,
                                                   QStringLiteral("soket hatası: ") + error.left(200));
                                }
                              },
                              [weakLink, weakSession] {
                                auto link = weakLink.lock();
                                auto s = weakSession.lock();
                                if (link && s) link->onTransportDone(s);
                              }});
  // Without an AUTH_OK within 10 s the session ends as dropped, which leads to another attempt. A
  // silent master is therefore not counted as a rejection.
  session->authTimer = timers_.singleShot(timings_.authTimeout, [weakLink, weakSession] {
    auto link = weakLink.lock();
    auto s = weakSession.lock();
    if (!link || !s || s->authenticated) return;
    link->endSession(s, SessionEnd::dropped, QStringLiteral("auth cevabı zaman aşımı"));
    unawaited(s->transport->close());
  });

  linkLog(QStringLiteral("SlaveLink: AUTH gönderiliyor yol=") + slaveLinkTransportName(session->kind) +
          QStringLiteral(" masterId=\"") + pairing.record.masterId + QStringLiteral("\" deviceId=\"") +
          pairing.deviceId + QStringLiteral("\" resume=") + (resume_ ? QStringLiteral("true") : QStringLiteral("false")) +
          QStringLiteral(" replacing=") + (replacing ? QStringLiteral("true") : QStringLiteral("false")));
  Json payload = {{"nonce", session->nonce}};
  if (replacing) payload["replacing"] = true;
  if (resume_) payload["resume"] = true;
  // The transport may have reported its end already during `listen`; nothing is sent on it then.
  if (!session->hasEnded() &&
      !send(session, LocalMessageType::auth, payload, std::to_string(clock_.now().toMSecsSinceEpoch()))) {
    endSession(session, SessionEnd::dropped, QStringLiteral("auth mesajı gönderilemedi"));
  }

  const SessionEnd end = co_await session->end.task();
  session->endValue = end;
  fireSessionChange();
  session->authTimer.cancel();
  // The ping and pong timers belong to the link, not to a session. A superseded session, or a
  // candidate that never took over, must not stop the timers of the session that is in use.
  if (!session->superseded && (!replacing || session_ == session)) {
    pingTimer_.cancel();
    pongTimer_.cancel();
  }
  if (session_ == session) {
    // The old session closed with 4409 while its replacement is still authenticating. It stays in
    // `session_`, and the outcome of the candidate decides: `promote` takes over from it, or
    // `attemptLocalReturn` handles its end afterwards.
    const bool keep = !replacing && candidate_ && end == SessionEnd::dropped && session->transport->closeCode() == 4409;
    if (!keep) session_.reset();
  }
  try {
    co_await session->transport->close();
  } catch (...) {
    linkLog(QStringLiteral("SlaveLink: oturum soketi kapatilamadi"));
  }
  // Set after the transport has closed, later than `hasEnded`. `request` waits for this before it
  // sends the same request over a newer session.
  session->closed = true;
  std::vector<Completer<bool>> waiters = std::move(session->closedWaiters);
  session->closedWaiters.clear();
  for (Completer<bool>& waiter : waiters) waiter.complete(true);
  co_return end;
}

// The close code is read in the light of the state. 4403 means removed once authenticated and
// rejected before; 4401 means rejected before authentication; everything else is a plain drop that
// is retried.
void SlaveMasterLink::onTransportDone(const std::shared_ptr<Session>& session) {
  const std::optional<int> code = session->transport->closeCode();
  SessionEnd end = SessionEnd::dropped;
  if (code == 4403) {
    end = session->authenticated ? SessionEnd::removed : SessionEnd::rejected;
  } else if (code == 4401 && !session->authenticated) {
    end = SessionEnd::rejected;
  }
  endSession(session, end,
             QStringLiteral("soket kapandı closeCode=") + codeText(code) + QStringLiteral(" closeReason=") +
                 reasonText(session->transport->closeReason()).left(120));
}

void SlaveMasterLink::onFrame(const std::shared_ptr<Session>& session, const LinkFrame& frame) {
  // Frames can still arrive after the link has moved on or while the session is closing, and they
  // must not change the state any more.
  if (!current(session->generation) || session->hasEnded()) return;
  const QString* text = std::get_if<QString>(&frame);
  if (!text) return;
  const std::string bytes = text->toStdString();
  const MessageVerification verdict =
      SignedMessageCodec::verify(MessageDirection::masterToSlave, session->key, session->lastInbound, bytes);
  if (const auto* refused = std::get_if<MessageRejected>(&verdict)) {
    SessionEnd end = SessionEnd::dropped;
    // On the relay, a refusal before authentication arrives as a frame that fails verification. It
    // counts as a rejection if `closeCodeOf` recognises it for this session's nonce; otherwise the
    // session is merely dropped and the rejection count stays.
    if (session->kind == SlaveLinkTransport::relay && !session->authenticated &&
        AuthRejectNotice::closeCodeOf(bytes, session->nonce)) {
      end = SessionEnd::rejected;
    }
    endSession(session, end,
               QStringLiteral("mesaj doğrulanamadı yol=") + slaveLinkTransportName(session->kind) +
                   QStringLiteral(" sebep=") + rejectReasonName(refused->reason) + QStringLiteral(" lastInbound=") +
                   QString::number(session->lastInbound));
    return;
  }
  const LocalMessageEnvelope& envelope = std::get<MessageAccepted>(verdict).envelope;
  // The next frame is verified against this counter, so it moves on for each accepted frame, also
  // for types that are ignored below.
  session->lastInbound = envelope.counter;
  switch (envelope.type) {
    case LocalMessageType::authOk: {
      const auto nonce = envelope.payload.find("nonce");
      const bool matches = nonce != envelope.payload.end() && nonce->is_string() &&
                           nonce->get<std::string>() == session->nonce;
      if (!matches) {
        endSession(session, SessionEnd::dropped, QStringLiteral("authOk nonce uyuşmadı"));
        return;
      }
      if (session->authenticated) return;
      if (session->replacing) {
        std::shared_ptr<Session> old = session->replaced.lock();
        // The busy check comes first because `promote` changes the state when it succeeds. A
        // candidate that may not take over ends here, the relay session carries on, and the timer
        // tries again later.
        if (activity_.isBusy() || !old || !promote(session, old)) {
          endSession(session, SessionEnd::dropped, QStringLiteral("yerel dönüş ertelendi"));
          return;
        }
      }
      session->authenticated = true;
      session->authTimer.cancel();
      resume_ = false;
      onAuthenticated(session);
      return;
    }
    case LocalMessageType::ping:
      // The pong carries the request id of the ping it answers.
      if (session->authenticated) send(session, LocalMessageType::pong, Json::object(), envelope.requestId);
      return;
    case LocalMessageType::pong:
      // A pong on a candidate must not stop the deadline running for the session in use.
      if (session_ == session) pongTimer_.cancel();
      if (probe_ && probe_->session == session) probe_->pong.complete(true);
      return;
    case LocalMessageType::deviceRemoved:
    case LocalMessageType::disconnect:
      // Obeyed only from an authenticated session: before AUTH_OK a frame
      // replayed from an earlier session still verifies (its counter is
      // checked against this session's, which starts at 0), so anyone on
      // the LAN could unpair or silence this till with one frame.
      if (!session->authenticated) {
        linkLog(QStringLiteral("SlaveLink: doğrulanmamış oturumda ") +
                QString::fromLatin1(messageTypeWire(envelope.type).data()) + QStringLiteral(" yok sayıldı"));
        return;
      }
      if (envelope.type == LocalMessageType::deviceRemoved) {
        endSession(session, SessionEnd::removed, QStringLiteral("master cihazı kaldırdı"));
      } else {
        endSession(session, SessionEnd::remoteDisconnect, QStringLiteral("master disconnect gönderdi"));
      }
      return;
    case LocalMessageType::auth:
    case LocalMessageType::pair:
    case LocalMessageType::pairOk:
    case LocalMessageType::wake:
    case LocalMessageType::standbyWake:
    case LocalMessageType::deviceStatus:
      return;
    default:
      // The remaining types go to the listeners, among them the waiting `request` calls, but not
      // before the session is authenticated.
      if (session->authenticated && !incoming_.isClosed()) incoming_.emit(envelope);
      return;
  }
}

// Puts a freshly authenticated session to work: the retry and rejection counts start again at 0,
// the status turns to `connected`, which wakes waiting requests, and the keep-alive begins. A
// local session has no use for the relay path and closes it; a relay session tries every 20 s to
// get back to the LAN.
void SlaveMasterLink::onAuthenticated(const std::shared_ptr<Session>& session) {
  attempt_ = 0;
  consecutiveRejects_ = 0;
  setTransport(session->kind);
  reconnectTimer_.cancel();
  localReturnTimer_.cancel();
  std::weak_ptr<SlaveMasterLink> weakLink = weak_from_this();
  std::weak_ptr<Session> weakSession = session;
  const quint64 generation = session->generation;
  if (session->kind == SlaveLinkTransport::local) {
    unawaited(closeRelayPath());
  } else {
    localReturnTimer_ = timers_.repeating(timings_.localReturnInterval, [weakLink, weakSession, generation] {
      auto link = weakLink.lock();
      auto s = weakSession.lock();
      if (link && s) unawaited(link->attemptLocalReturn(generation, s));
    });
  }
  setStatus(SlaveLinkStatus::connected);
  fireSessionChange();
  unawaited(stampLastSeen());
  send(session, LocalMessageType::deviceStatus, Json{{"status", "idle"}});
  const milliseconds pongLimit =
      session->kind == SlaveLinkTransport::relay ? timings_.pongTimeoutRelay : timings_.pongTimeoutLocal;
  pingTimer_ = timers_.repeating(timings_.pingInterval, [weakLink, weakSession, generation, pongLimit] {
    auto link = weakLink.lock();
    auto s = weakSession.lock();
    if (!link || !s || !link->current(generation)) return;
    link->send(s, LocalMessageType::ping);
    // A running deadline is not restarted. On the relay the limit of 11 s is longer than the 5 s
    // between pings: the ping at 5 s sets the deadline to 16 s, and if those at 10 s and 15 s
    // moved it, a dead connection would never be noticed.
    if (link->pongTimer_.isActive()) return;
    link->pongTimer_ = link->timers_.singleShot(pongLimit, [weakLink, weakSession, pongLimit] {
      auto link = weakLink.lock();
      auto s = weakSession.lock();
      if (!link || !s || s->superseded || s->hasEnded() || link->session_ != s) return;
      linkLog(QStringLiteral("SlaveLink: pong zaman aşımı (") + QString::number(pongLimit.count() / 1000) +
              QStringLiteral(" sn), soket kapatılıyor"));
      // Ended before the close, so the result is `dropped` whatever close code follows. The line
      // above has already logged it.
      link->endSession(s, SessionEnd::dropped, QString(), false);
      unawaited(s->transport->close(1000));
    });
  });
}

// Puts the new session in the place of the old one without suspending, so no other coroutine sees
// a state in between. It refuses when the old session was already superseded or when a third
// session has taken its place.
bool SlaveMasterLink::promote(const std::shared_ptr<Session>& fresh, const std::shared_ptr<Session>& old) {
  if (old->superseded) return false;
  if (!(session_ == old || (!session_ && old->hasEnded()))) return false;
  old->superseded = true;
  linkLog(QStringLiteral("SlaveLink: yerel bağlantıya dönüldü (") + slaveLinkTransportName(old->kind) +
          QStringLiteral(" -> ") + slaveLinkTransportName(fresh->kind) + QStringLiteral(")"));
  // Before the old session is ended, because ending it wakes waiting requests and they should find
  // the new session.
  session_ = fresh;
  pingTimer_.cancel();
  pongTimer_.cancel();
  if (!old->hasEnded()) {
    endSession(old, SessionEnd::superseded, QString(), false);
  } else if (old->kind == SlaveLinkTransport::relay) {
    // The old session had already ended and its `handleSessionEnd` left early, so the `superseded`
    // branch that closes the relay path will not run for it.
    unawaited(closeRelayPath());
  }
  return true;
}

// Decides what follows a session. It leaves things alone when a newer generation or another
// session is in charge, and when the old session closed with 4409 while a candidate may still take
// over.
QCoro::Task<void> SlaveMasterLink::handleSessionEnd(quint64 generation, std::shared_ptr<Session> session,
                                                    SessionEnd end) {
  auto self = shared_from_this();
  if (!current(generation)) co_return;
  if (session_ && session_ != session) co_return;
  const std::optional<int> code = session->transport->closeCode();
  if (end == SessionEnd::dropped && candidate_ && !session->superseded && session_ == session && code == 4409) {
    co_return;
  }
  linkLog(QStringLiteral("SlaveLink: oturum bitti sonuç=") + sessionEndName(end) + QStringLiteral(" closeCode=") +
          codeText(code) + QStringLiteral(" closeReason=") + reasonText(session->transport->closeReason()).left(120));
  switch (end) {
    case SessionEnd::dropped: {
      bool offline = false;
      if (session->kind == SlaveLinkTransport::relay && !session->authenticated) {
        if (auto* relayTransport = dynamic_cast<relay::RelayHubTransport*>(session->transport.get())) {
          // The relay reported that the master is not connected to it. The status becomes
          // `masterNotFound` with the offline flag and the path is closed, so the next attempt
          // opens it anew.
          offline = relayTransport->lastSendFailure() == relay::RelaySendFailure::peerOffline;
        }
      }
      if (offline) {
        setStatus(SlaveLinkStatus::masterNotFound, true);
        co_await closeRelayPath();
      } else {
        setStatus(SlaveLinkStatus::connecting);
      }
      scheduleReconnect(generation);
      break;
    }
    case SessionEnd::rejected:
      // One rejection may be passing, so the first two in a row are retried. The third drops the
      // pairing, as the limit is 3. A successful authentication, `start`, `connect` and `switchTo`
      // set the count back to 0.
      ++consecutiveRejects_;
      if (consecutiveRejects_ < timings_.maxConsecutiveRejects) {
        setStatus(SlaveLinkStatus::connecting);
        scheduleReconnect(generation);
      } else {
        co_await handleRemoved(generation);
      }
      break;
    case SessionEnd::removed:
      co_await handleRemoved(generation);
      break;
    case SessionEnd::remoteDisconnect:
      co_await markManuallyDisconnected(true);
      break;
    case SessionEnd::superseded:
      // No reconnect here: the session that replaced this one is already in use.
      if (session->kind == SlaveLinkTransport::relay) co_await closeRelayPath();
      break;
  }
}

// Doubles from 1 s: attempts 0 to 4 wait 1, 2, 4, 8 and 16 s, and attempt 5 would be 32 s but is
// cut to 30 s. The exponent stops at 10, so a till left retrying for days cannot overflow the
// shift.
std::chrono::milliseconds SlaveMasterLink::backoff(int attempt) const {
  const qint64 factor = qint64(1) << std::min(std::max(attempt, 0), 10);
  return milliseconds(std::min<qint64>(timings_.backoffBase.count() * factor, timings_.backoffMax.count()));
}

void SlaveMasterLink::scheduleReconnect(quint64 generation) {
  if (!current(generation)) return;
  const milliseconds delay = backoff(attempt_);
  linkLog(QStringLiteral("SlaveLink: yeniden bağlanma planlandı ") + QString::number(delay.count() / 1000) +
          QStringLiteral(" sn sonra attempt=") + QString::number(attempt_));
  // Counted after the delay was computed, so the first retry waits the base time.
  // `beginConnecting` and a successful authentication set it back to 0.
  ++attempt_;
  std::weak_ptr<SlaveMasterLink> weak = weak_from_this();
  reconnectTimer_ = timers_.singleShot(delay, [weak, generation] {
    if (auto link = weak.lock()) unawaited(link->attemptConnection(generation));
  });
}

// Looks for the master on the LAN while the relay session goes on working, and lets the new
// session take over once it has authenticated. Nothing is attempted while `activity_` reports work
// in progress. A failure before that leaves the relay session in use, and the repeating timer
// tries again.
QCoro::Task<void> SlaveMasterLink::attemptLocalReturn(quint64 generation, std::shared_ptr<Session> relaySession) {
  auto self = shared_from_this();
  if (localReturnRunning_ || candidate_) co_return;
  localReturnRunning_ = true;
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  };
  std::optional<Clear> clear;
  // Clears the running flag on the early returns below. It sits in an optional so that it can also
  // be cleared by hand before the long session starts.
  clear.emplace(Clear{localReturnRunning_});
  // Asked again after each await: the relay session must still be the one in use, or the new
  // connection would replace something else.
  const auto holds = [&] {
    return current(generation) && session_ == relaySession && relaySession->authenticated &&
           !relaySession->superseded && !relaySession->hasEnded();
  };
  if (!holds() || activity_.isBusy() || !pairing_) co_return;
  const std::optional<MasterResolution> resolution = co_await resolvePairing(*pairing_);
  if (!holds() || !resolution || activity_.isBusy() || !pairing_) co_return;
  const std::optional<SlavePairing> pairing = co_await adoptAddress(generation, *pairing_, resolution->address);
  if (!holds() || !pairing) co_return;
  std::shared_ptr<LinkTransport> transport;
  try {
    transport = co_await lanConnect_(resolution->address);
  } catch (...) {
    co_return;
  }
  if (!transport) co_return;
  if (activity_.isBusy() || !holds()) {
    co_await transport->close(1000);
    co_return;
  }
  std::shared_ptr<Session> candidate = newSession(generation, *pairing, transport, SlaveLinkTransport::local);
  candidate_ = candidate;
  // From here `candidate_` blocks a second attempt. `runSession` lasts as long as the session, and
  // holding the flag for that time would block each later return to the LAN.
  clear.reset();
  const SessionEnd end = co_await runSession(generation, *pairing, candidate, relaySession);
  if (candidate_ == candidate) candidate_.reset();
  if (!candidate->authenticated && end != SessionEnd::removed) {
    // The relay session closed while the candidate was being tried and was kept in `session_` for
    // it. The candidate failed, so the postponed end is handled now; with `candidate_` empty it no
    // longer leaves early and a reconnect is scheduled.
    if (relaySession->hasEnded() && !relaySession->superseded && session_ == relaySession) {
      session_.reset();
      co_await handleSessionEnd(generation, relaySession, relaySession->endValue.value_or(SessionEnd::dropped));
    }
    co_return;
  }
  // The candidate had become the session in use, so its end is treated like that of a regular one.
  co_await handleSessionEnd(generation, candidate, end);
}

// ---------------------------------------------------------------------------
// Counters

bool SlaveMasterLink::send(const std::shared_ptr<Session>& session, LocalMessageType type, Json payload,
                           std::optional<std::string> requestId) {
  // Numbers, signs and sends one message. Failures come back as false, never as an exception, so
  // timers and frame handlers can call it without a catch.
  if (!pairing_ || !session || !session->transport) return false;
  try {
    const std::optional<std::int64_t> next =
        SignedMessageCodec::nextCounter(lastOutbound_, clock_.nowMs());
    if (!next) return false;
    // Taken before the message is encoded, so a counter is used up even if sending fails and does
    // not appear on a second message.
    lastOutbound_ = *next;
    // With the counter at 1,000,000 the floor becomes 1,060,000, and the next save is due when the
    // counter gets there. A later run starts from the saved floor and so beyond the counters it
    // covers.
    if (lastOutbound_ >= counterFloor_) {
      counterFloor_ = lastOutbound_ + kFloorStep;
      unawaited(saveFloor(counterFloor_));
    }
    const std::string deviceId = pairing_->deviceId.toStdString();
    EncodeArguments arguments;
    arguments.counter = lastOutbound_;
    arguments.deviceId = deviceId;
    arguments.direction = MessageDirection::slaveToMaster;
    arguments.type = type;
    arguments.payload = std::move(payload);
    if (requestId) arguments.requestId = *requestId;
    session->transport->send(QString::fromStdString(SignedMessageCodec::encode(arguments, session->key)));
    return true;
  } catch (...) {
    return false;
  }
}

QCoro::Task<void> SlaveMasterLink::saveFloor(std::int64_t floor) {
  auto self = shared_from_this();
  // In order: a later floor never lands before an earlier one.
  auto turn = floorWrites_.enter();
  co_await turn.ready();
  try {
    co_await store_->saveOutboundCounterFloor(floor);
  } catch (...) {
    linkLog(QStringLiteral("SlaveLink: sayac tabani yazilamadi"));
  }
}

// Loads the floor once per link object. Taking the larger value keeps the counter from going back
// if messages were already sent before the read finished.
QCoro::Task<void> SlaveMasterLink::ensureCounterFloor() {
  auto self = shared_from_this();
  if (counterFloorLoaded_) co_return;
  counterFloorLoaded_ = true;
  try {
    const qint64 stored = co_await store_->loadOutboundCounterFloor();
    lastOutbound_ = std::max<std::int64_t>(lastOutbound_, stored);
    counterFloor_ = std::max<std::int64_t>(counterFloor_, stored);
  } catch (...) {
    linkLog(QStringLiteral("SlaveLink: sayac tabani okunamadi"));
  }
}

// Sends a request and waits for the reply with the same id, sending it again over a new session
// when the old one is lost. The outcome is a reply or a failure with a reason; its `sent` field
// tells whether the request went out at least once, in which case the master may have acted on it.
QCoro::Task<LinkRequestResult> SlaveMasterLink::request(LocalMessageType type, Json payload,
                                                        LinkRequestOptions options) {
  auto self = shared_from_this();
  struct State {
    std::optional<LocalMessageEnvelope> reply;
    std::optional<Completer<bool>> wake;
  };
  auto state = std::make_shared<State>();
  const std::string requestId = options.requestId;
  const LocalMessageType responseType = options.responseType;
  // Subscribed before the first send, so a quick reply is not missed. The listener outlasts single
  // sessions, so a reply that comes over the next session still counts.
  std::unique_ptr<EventSubscription> listening =
      incoming_.listen([state, requestId, responseType](const LocalMessageEnvelope& envelope) {
        if (state->reply || envelope.type != responseType || envelope.requestId != requestId) return;
        state->reply = envelope;
        if (state->wake) state->wake->complete(true);
      });
  // Measured on the steady clock, so setting the till's time does not stretch or cut the limit.
  const qint64 started = clock_.steadyMs();
  const qint64 timeout = options.timeout ? options.timeout->count() : kNoLimitMs;
  const qint64 connectTimeout = options.connectTimeout ? options.connectTimeout->count() : kNoLimitMs;
  bool sent = false;
  int attempts = 0;
  std::optional<qint64> waitStart;
  std::shared_ptr<Session> previous;
  const auto elapsed = [&] { return clock_.steadyMs() - started; };
  const auto failed = [&](LinkRequestFailure failure) -> LinkRequestResult { return LinkRequestFailed{failure, sent}; };
  const auto liveSession = [&]() -> std::shared_ptr<Session> {
    return session_ && session_->authenticated && !session_->hasEnded() ? session_ : nullptr;
  };
  // What a wait also ends on besides a session change and the reply. The
  // functions are named locals: a temporary inside a co_await expression
  // is not safe with this compiler.
  const auto onReply = [state](Completer<bool> wake) { state->wake = wake; };
  while (true) {
    // Looked at first, so a reply that arrived together with the time limit or the loss of the
    // session still wins.
    if (state->reply) co_return LinkRequestResponse{*state->reply};
    qint64 left = timeout - elapsed();
    if (left <= 0) co_return failed(LinkRequestFailure::timedOut);
    if (disposed_ || status_ == SlaveLinkStatus::removed || status_ == SlaveLinkStatus::disconnectedByUser ||
        status_ == SlaveLinkStatus::unpaired) {
      // These states do not end by themselves, so waiting would be pointless. `connectionLost`
      // tells the caller that the request may have reached the master, `notConnected` that it was
      // not sent.
      co_return failed(sent ? LinkRequestFailure::connectionLost : LinkRequestFailure::notConnected);
    }
    std::shared_ptr<Session> live = liveSession();
    if (!live) {
      // Counts one stretch without a session and starts afresh after the next send. With a connect
      // limit of 30 s and a total of 300 s, two gaps of 20 s are fine, while a single gap of 30 s
      // ends the request.
      if (!waitStart) waitStart = clock_.steadyMs();
      const qint64 connectLeft = connectTimeout - (clock_.steadyMs() - *waitStart);
      if (connectLeft <= 0) {
        co_return failed(sent ? LinkRequestFailure::connectionLost : LinkRequestFailure::notConnected);
      }
      const std::function<void(Completer<bool>)> alsoOn = onReply;
      co_await waitForChange(milliseconds(std::min(left, connectLeft)), alsoOn);
      continue;
    }
    // The request goes out again on a new session after the old one has closed completely, so the
    // two do not carry it at the same time.
    if (previous && previous != live) {
      if (!previous->closed) {
        std::shared_ptr<Session> gone = previous;
        const std::function<void(Completer<bool>)> alsoOn = [onReply, gone](Completer<bool> wake) {
          onReply(wake);
          gone->closedWaiters.push_back(wake);
        };
        co_await waitForChange(milliseconds(left), alsoOn);
        dropCompleted(gone->closedWaiters);
        if (!gone->closed) {
          if (timeout - elapsed() <= 0) co_return failed(LinkRequestFailure::timedOut);
          continue;
        }
      }
      previous.reset();
      // The new session may itself have gone while the old one was closing; the loop then starts
      // over with whatever is there.
      if (liveSession() != live) {
        waitStart.reset();
        continue;
      }
    }
    if (!send(live, type, payload, requestId)) {
      const std::function<void(Completer<bool>)> alsoOn = [onReply, live](Completer<bool> wake) {
        onReply(wake);
        live->endWaiters.push_back(wake);
      };
      // A failed send is tried again after at most 200 ms, or sooner if the session ends. It does
      // not count as an attempt.
      co_await waitForChange(milliseconds(std::min<qint64>(200, left)), alsoOn);
      dropCompleted(live->endWaiters);
      waitStart.reset();
      continue;
    }
    sent = true;
    // Called again when the request is repeated on a new session, but not for the repeats sent by
    // polling.
    if (options.onSent) options.onSent();
    std::optional<qint64> pollDue;
    // Polling repeats the request with the same id, so the answer to either copy fits. The first
    // repeat follows after `pollAfter`, later ones after `pollInterval`, or after `pollAfter`
    // again when no interval is given.
    if (options.pollAfter) pollDue = clock_.steadyMs() + options.pollAfter->count();
    while (!state->reply && !live->hasEnded() && session_ == live) {
      left = timeout - elapsed();
      if (left <= 0) break;
      if (pollDue && clock_.steadyMs() >= *pollDue) {
        send(live, type, payload, requestId);
        pollDue = clock_.steadyMs() + (options.pollInterval ? *options.pollInterval : *options.pollAfter).count();
        continue;
      }
      qint64 limit = left;
      // Wakes for the next poll or the total limit, whichever comes first: with 60 s left and a
      // poll due in 5 s, it waits 5 s.
      if (pollDue) limit = std::min(limit, *pollDue - clock_.steadyMs());
      const std::function<void(Completer<bool>)> alsoOn = [onReply, live](Completer<bool> wake) {
        onReply(wake);
        live->endWaiters.push_back(wake);
      };
      co_await waitForChange(milliseconds(limit), alsoOn);
      dropCompleted(live->endWaiters);
    }
    // Counts sessions that carried the request, not single sends. With a limit of 3, losing the
    // third session without a reply ends in `connectionLost`.
    ++attempts;
    if (!state->reply) {
      if (timeout - elapsed() <= 0) co_return failed(LinkRequestFailure::timedOut);
      if (options.maxAttempts && attempts >= *options.maxAttempts) co_return failed(LinkRequestFailure::connectionLost);
    }
    // Remembered so that the next round waits for this session to close before sending again. If
    // the reply is in, the next round returns it first.
    previous = live;
    waitStart.reset();
  }
}

}  // namespace oklavo
