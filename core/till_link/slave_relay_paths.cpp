/*
 * Builds and keeps the pairs of standby session and relay client through which a slave reaches its
 * master, and hands out transports on them. A path first makes sure that a pair exists for the
 * wanted pairing, starts it, waits for the hub connection and then reuses or opens the transport.
 * The session is started before its client is built, since the client draws its tokens from it.
 * The link path queues its operations and remembers a client's halt; the pairing path works from
 * the keys it is given and restarts a halted client.
 */
#include "core/till_link/slave_relay_paths.h"

#include "core/config/open_ends.h"
#include "core/hub/hub_timeout.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/standby_session.h"
#include "core/utils/unawaited.h"

namespace oklavo::relay {

namespace {

// A function-local static is built at the first call, so it exists even if another file's static
// initialisation asks for it. It starts empty, which counts as "none installed".
StandbyRelaySessionFactory& installedStandbyFactory() {
  static StandbyRelaySessionFactory factory;
  return factory;
}

const StandbyRelaySessionFactory& standbyFactoryOf(const SlaveRelayPathOptions& options) {
  // Looked up when a pair is built, not when the path is made, so a factory installed in between
  // is still used.
  return options.standby ? options.standby : installedStandbyFactory();
}

std::shared_ptr<RelayHubClient> slaveClient(const SlaveRelayPathOptions& options, std::shared_ptr<RelayTokenSource> tokens,
                                            std::function<void(RelayHaltReason)> onHalted) {
  RelayHubClient::Options made;
  made.role = RelayRole::slave;
  made.baseUrls = options.baseUrls ? options.baseUrls : std::make_shared<AppEnvironmentRelayBaseUrlSource>();
  made.tokens = std::move(tokens);
  made.onHalted = std::move(onHalted);
  made.connectionFactory = options.connections;
  made.reassemblerFactory = options.reassembler;
  made.timings = options.timings;
  made.random = options.random;
  made.clock = options.clock;
  made.timers = options.timers;
  return std::make_shared<RelayHubClient>(std::move(made));
}

// Waits for the client's connection; false on a time-out.
QCoro::Task<bool> connectedWithin(std::shared_ptr<RelayHubClient> client, std::chrono::milliseconds wait) {
  try {
    // Other exceptions than the time-out pass through to the caller of `open`.
    co_await client->waitConnected(wait);
  } catch (const hub::HubTimeout&) {
    co_return false;
  }
  co_return true;
}

// The open transport of the pairing when the caller still holds one, else a
// new one.
std::shared_ptr<RelayHubTransport> transportOf(std::weak_ptr<RelayHubTransport>& held, RelayHubClient& client,
                                               const QString& pairingId) {
  // The path holds the transport weakly: its users keep it alive, and once they have dropped it a
  // new one is opened. Reuse also needs the client itself to still list a live transport for this
  // pairing.
  if (auto open = held.lock()) {
    if (!open->hasEnded() && open->pairingId() == pairingId && client.transportFor(pairingId) &&
        !client.transportFor(pairingId)->isTerminated()) {
      return open;
    }
  }
  auto fresh = std::shared_ptr<RelayHubTransport>(RelayHubTransport::open(client, pairingId));
  held = fresh;
  return fresh;
}

// Takes both by value, so they live until their stops are finished although the path has already
// let go of them. Either may be null.
QCoro::Task<void> releasePair(std::shared_ptr<StandbyRelaySession> session, std::shared_ptr<RelayHubClient> client) {
  if (session) co_await session->dispose();
  if (client) co_await client->dispose();
}

}  // namespace

namespace standby_paths {
OKLAVO_OPEN_END("StandbyRelaySessionFactory", [] { return hasStandbyRelaySessionFactory(); })
}  // namespace standby_paths

void installStandbyRelaySessionFactory(StandbyRelaySessionFactory factory) {
  installedStandbyFactory() = std::move(factory);
}

bool hasStandbyRelaySessionFactory() { return bool(installedStandbyFactory()); }

namespace {

// A paired standby session as the relay paths hold it.
class HubStandbyRelaySession final : public StandbyRelaySession {
 public:
  explicit HubStandbyRelaySession(std::shared_ptr<SlaveStandbySession> session) : session_(std::move(session)) {}
  void start() override { session_->start(); }
  QCoro::Task<void> dispose() override {
    // Held for the whole stop, whoever drops this wrapper meanwhile.
    const std::shared_ptr<SlaveStandbySession> session = session_;
    co_await session->dispose();
  }
  // The session is its own token source, so a client holding this pointer keeps the session object
  // alive even after the wrapper is gone.
  std::shared_ptr<RelayTokenSource> tokens() override { return session_; }

 private:
  std::shared_ptr<SlaveStandbySession> session_;
};

}  // namespace

StandbyRelaySessionFactory standbyHubSessionFactory(StandbyHubOptions options) {
  return [options](StandbyRelayJoin join, std::function<void(RelayHaltReason)> onHalted) {
    SlaveStandbySession::Options made;
    made.join = StandbyJoin{join.slaveDeviceId, StandbyPairedJoin{join.pairingId, join.deviceKey}};
    made.baseUrls = options.baseUrls;
    made.onHalted = std::move(onHalted);
    made.connectionFactory = options.connections;
    made.timings = options.timings;
    made.random = options.random;
    made.clock = options.clock;
    made.timers = options.timers;
    return std::make_shared<HubStandbyRelaySession>(std::make_shared<SlaveStandbySession>(std::move(made)));
  };
}

// ---------------------------------------------------------------- link path

HubSlaveRelayLinkPath::HubSlaveRelayLinkPath(std::shared_ptr<SlaveRelayCredentialSource> credentials,
                                             SlaveRelayPathOptions options)
    : credentials_(std::move(credentials)), options_(std::move(options)) {}

QCoro::Task<std::shared_ptr<RelayHubTransport>> HubSlaveRelayLinkPath::open() {
  auto self = shared_from_this();
  std::optional<Ensured> ensured;
  {
    // The turn ends with this block, before the wait for the connection. Otherwise a `close` would
    // queue behind an `open` for up to `connectWait`, 25 s by default.
    const auto turn = operations_.enter();
    co_await turn.ready();
    ensured = co_await ensureOnChain();
  }
  if (!ensured) co_return std::shared_ptr<RelayHubTransport>();
  auto client = ensured->client;
  if (!co_await connectedWithin(client, options_.connectWait)) co_return std::shared_ptr<RelayHubTransport>();
  // Checked again because the client may have halted, or a `close` may have released it, while
  // this call waited.
  if (client->haltReason() || !client->isConnected()) co_return std::shared_ptr<RelayHubTransport>();
  co_return transportOf(transport_, *client, ensured->pairingId);
}

QCoro::Task<std::shared_ptr<RelayHubClient>> HubSlaveRelayLinkPath::ensureClient() {
  auto self = shared_from_this();
  const auto turn = operations_.enter();
  co_await turn.ready();
  const std::optional<Ensured> ensured = co_await ensureOnChain();
  co_return ensured ? ensured->client : nullptr;
}

QCoro::Task<void> HubSlaveRelayLinkPath::close() {
  auto self = shared_from_this();
  const auto turn = operations_.enter();
  co_await turn.ready();
  co_await release();
}

QCoro::Task<bool> HubSlaveRelayLinkPath::hasIdentity() {
  auto self = shared_from_this();
  co_return (co_await credentials_->load()).has_value();
}

// Call it with a turn on `operations_` held: it changes the client, session and identity across
// several waits.
QCoro::Task<std::optional<HubSlaveRelayLinkPath::Ensured>> HubSlaveRelayLinkPath::ensureOnChain() {
  const std::optional<SlaveRelayCredentials> credentials = co_await credentials_->load();
  if (!credentials) co_return std::nullopt;
  // A change in one of the three parts makes new credentials. If the client halted under
  // "p1|d1|k1" and the key becomes k2, the halt record is dropped, the old pair released and a new
  // one built.
  const QString identity = credentials->pairingId + QLatin1Char('|') + credentials->slaveDeviceId + QLatin1Char('|') +
                           credentials->deviceKey;
  if (halt_ && halt_->identity != identity) halt_.reset();
  if (halt_) co_return std::nullopt;
  if (client_ && identity_ != identity) co_await release();
  identity_ = identity;
  if (!client_ && !build(*credentials, identity)) co_return std::nullopt;
  if (!client_->isRunning() && !client_->haltReason()) client_->start();
  co_return Ensured{client_, credentials->pairingId};
}

bool HubSlaveRelayLinkPath::build(const SlaveRelayCredentials& credentials, const QString& identity) {
  const StandbyRelaySessionFactory& standby = standbyFactoryOf(options_);
  if (!standby) return false;
  // Weak, because the path owns the session and client that store these callbacks; a strong
  // pointer would form a cycle and keep the path alive.
  const std::weak_ptr<HubSlaveRelayLinkPath> weak = weak_from_this();
  auto reportIfRevoked = [weak, credentials](RelayHaltReason reason) {
    if (reason != RelayHaltReason::pairingRevoked) return;
    if (auto self = weak.lock()) unawaited(self->reportRevocation(credentials));
  };
  session_ = standby(StandbyRelayJoin{credentials.slaveDeviceId, credentials.pairingId, credentials.deviceKey},
                     reportIfRevoked);
  session_->start();
  auto tokens = std::make_shared<StandbyRelayTokenSource>(session_->tokens(), credentials_);
  client_ = slaveClient(options_, std::move(tokens), [weak, identity, reportIfRevoked](RelayHaltReason reason) {
    // Recorded under the identity this client was built for, not the current one, so a late halt
    // of a replaced client does not block the new credentials. A halt of the standby session alone
    // leaves no record.
    if (auto self = weak.lock()) self->halt_ = HaltRecord{identity, reason};
    reportIfRevoked(reason);
  });
  return true;
}

// `halt_` stays as it is, so `close` followed by `open` with the same credentials still gives
// none.
QCoro::Task<void> HubSlaveRelayLinkPath::release() {
  // Forgotten first, so that nothing started meanwhile picks them up.
  auto session = std::exchange(session_, nullptr);
  auto client = std::exchange(client_, nullptr);
  transport_.reset();
  co_await releasePair(std::move(session), std::move(client));
}

QCoro::Task<void> HubSlaveRelayLinkPath::reportRevocation(SlaveRelayCredentials revoked) {
  auto self = shared_from_this();
  std::optional<SlaveRelayCredentials> current;
  try {
    current = co_await credentials_->load();
  } catch (...) {
    // Without the stored pairing the report cannot be checked; a later
    // open finds out again.
    co_return;
  }
  // A report for a pairing that was replaced meanwhile concerns nobody.
  if (current && current->pairingId != revoked.pairingId) co_return;
  // Also reached when no pairing is stored any more; just a different stored pairing id suppresses
  // the report.
  if (onRevoked) onRevoked(revoked.masterId, revoked.deviceToken);
}

// -------------------------------------------------------------- pairing path

QCoro::Task<std::shared_ptr<RelayHubTransport>> HubSlaveRelayPairingPath::open(QString slaveDeviceId, QString deviceKey,
                                                                              QString pairingId) {
  if (!client_ || pairingId_ != pairingId) {
    // Empties the members first, so without a factory the path is left with no pair rather than
    // the one of the former pairing.
    co_await close();
    const StandbyRelaySessionFactory& standby = standbyFactoryOf(options_);
    if (!standby) co_return std::shared_ptr<RelayHubTransport>();
    // The empty callback means that a halt here is not reported; the caller just gets no
    // transport.
    session_ = standby(StandbyRelayJoin{slaveDeviceId, pairingId, deviceKey}, {});
    session_->start();
    client_ = slaveClient(options_, std::make_shared<StandbyRelayTokenSource>(session_->tokens()), {});
    pairingId_ = pairingId;
  }
  // A local owner, since a `close` during the wait empties the member.
  auto client = client_;
  // Also starts again a client that halted.
  if (!client->isRunning()) client->start();
  if (!co_await connectedWithin(client, options_.connectWait)) co_return std::shared_ptr<RelayHubTransport>();
  co_return transportOf(transport_, *client, pairingId);
}

QCoro::Task<void> HubSlaveRelayPairingPath::close() {
  auto session = std::exchange(session_, nullptr);
  auto client = std::exchange(client_, nullptr);
  // Cleared with the pair, so the next `open` builds a new one even for the same pairing.
  pairingId_.clear();
  transport_.reset();
  co_await releasePair(std::move(session), std::move(client));
}

// ----------------------------------------------------------- saved masters

QCoro::Task<std::shared_ptr<RelayHubTransport>> HubSavedMasterRelayOpener::open(QString slaveDeviceId, QString masterId) {
  auto secrets = secrets_;
  const std::optional<QString> pairingId =
      co_await secrets->readToken(SecureSlaveRelayCredentialSource::pairingIdKey(masterId));
  const std::optional<QString> deviceKey =
      co_await secrets->readToken(SecureSlaveRelayCredentialSource::deviceKeyKey(masterId));
  // An empty entry counts as missing. The path is not touched then, so a pair open for another
  // master stays.
  if (!pairingId || pairingId->isEmpty() || !deviceKey || deviceKey->isEmpty()) co_return std::shared_ptr<RelayHubTransport>();
  // One path serves all saved masters, one at a time: opening master B with pairing p2 closes the
  // pair held for master A with p1.
  co_return co_await path_.open(slaveDeviceId, *deviceKey, *pairingId);
}

}  // namespace oklavo::relay
