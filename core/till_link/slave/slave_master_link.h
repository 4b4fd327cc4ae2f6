#pragma once
// The linked ("slave") till's one signed session to its active master, over
// the shop's LAN (a web socket to the master) or through the relay hub. It
// hands the rest of the till a status, the verified messages that arrive,
// and a request/response call.
//
// Everything runs on the UI thread as asynchronous steps. Any step may be
// overtaken by a user action or a network event while it waits, so the
// link keeps a generation number: every operation that restarts or stops
// the link bumps it, and a step that resumes after a wait first checks that
// its generation is still the current one (a session of an older
// generation that ends is ignored).
//
// Every write of pairing records (address adoption, the manual-disconnect
// mark, last-seen stamps, removals, switching masters, a new pairing)
// runs through one write chain, one at a time, in call order.
//
// The session: AUTH with a fresh nonce, AUTH_OK carrying it back; PING every
// 5 s (a LAN session dropped 4 s, a relay one 11 s, after the oldest
// unanswered PING); DISCONNECT and DEVICE_REMOVED are obeyed only from an
// authenticated session (before AUTH_OK anyone on the LAN can send a
// frame); a rejection counts towards removal only three times in a row.
// While a relay session runs, the LAN is tried again every 20 s and a
// confirmed LAN session replaces the relay one when nothing is in flight.
//
// Requests: `request` sends one signed message with a request id and waits
// for the reply of the given type and id; it rides over whatever session is
// live, waits for one, re-sends on the next session after a drop (same
// request id: the master answers repeats from its record), and tells a
// request that never left this till from one whose outcome is open.
//
// Outbound counters: the current time in milliseconds, at least one above
// the last counter sent; a floor 60 s ahead is kept in the pairing store,
// so counters keep rising across a restart or a clock set back.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/till_link/lan_web_socket_transport.h"
#include "core/till_link/link_transport.h"
#include "core/till_link/relay_hub_client.h"
#include "core/till_link/signed_message_codec.h"
#include "core/till_link/slave/master_resolver.h"
#include "core/till_link/slave/slave_activity_tracker.h"
#include "core/till_link/slave/slave_link_types.h"
#include "core/till_link/slave/slave_link_control.h"
#include "core/till_link/slave/slave_link_pairing_store.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/event_channel.h"
#include "core/utils/task_chain.h"

namespace oklavo {

namespace relay {
class SlaveRelayLinkPath;
class SlavePairingForgetter;
class SavedMasterRelayOpener;
class RelayHubTransport;
}  // namespace relay

enum class LinkRequestFailure { notConnected, connectionLost, timedOut };
QString linkRequestFailureName(LinkRequestFailure failure);

struct LinkRequestResponse {
  LocalMessageEnvelope envelope;
};
struct LinkRequestFailed {
  LinkRequestFailure failure = LinkRequestFailure::notConnected;
  // Whether any send of the request was accepted by a transport.
  bool sent = false;
};
using LinkRequestResult = std::variant<LinkRequestResponse, LinkRequestFailed>;

struct LinkRequestOptions {
  std::string requestId;
  LocalMessageType responseType = LocalMessageType::apiResponse;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::chrono::milliseconds> connectTimeout;
  std::optional<int> maxAttempts;
  std::function<void()> onSent;
  std::optional<std::chrono::milliseconds> pollAfter;
  std::optional<std::chrono::milliseconds> pollInterval;
};

class SlaveMasterLink : public SlaveLinkControl, public std::enable_shared_from_this<SlaveMasterLink> {
 public:
  using LanConnector = std::function<QCoro::Task<std::shared_ptr<LinkTransport>>(MasterAddress address)>;
  using WakeProbe = std::function<QCoro::Task<bool>(MasterAddress address, QString slaveDeviceId)>;
  // Calls `onChange` at each change of the device's network connectivity
  // until the subscription ends.
  using NetworkChanges = std::function<std::unique_ptr<EventSubscription>(std::function<void()> onChange)>;

  struct Options {
    SlaveLinkTimings timings;
    Clock* clock = nullptr;
    TimerSource* timers = nullptr;
    // `LanWebSocketTransport::connect` (5 s) when unset.
    LanConnector lanConnect;
    // GET /wake on the master when unset.
    WakeProbe wakeProbe;
    // The platform's reachability changes when unset.
    NetworkChanges networkChanges;
  };

  // Build with std::make_shared.
  SlaveMasterLink(std::shared_ptr<SlaveLinkPairingStore> store, std::shared_ptr<MasterResolver> resolver,
                  Options options);
  SlaveMasterLink(std::shared_ptr<SlaveLinkPairingStore> store, std::shared_ptr<MasterResolver> resolver)
      : SlaveMasterLink(std::move(store), std::move(resolver), Options{}) {}
  ~SlaveMasterLink() override;
  SlaveMasterLink(const SlaveMasterLink&) = delete;
  SlaveMasterLink& operator=(const SlaveMasterLink&) = delete;

  QCoro::Task<void> start() override;
  QCoro::Task<void> connect() override;
  QCoro::Task<void> disconnect() override;
  QCoro::Task<void> switchTo(QString masterId) override;
  QCoro::Task<void> forgetSaved(QString masterId) override;
  QCoro::Task<std::vector<SlavePairingRecord>> savedPairings() override;
  QCoro::Task<bool> hasPairing();
  QCoro::Task<bool> hasRelayIdentity();
  QCoro::Task<void> markRemoved(QString masterId);
  void pairingFlowStarted() override;
  void pairingFlowEnded() override;
  QCoro::Task<void> dispose();

  // Runs a pairing-store write in the link's write chain: it starts when
  // the write queued before it has finished (whether that succeeded or
  // not); its result or error is the caller's.
  template <typename T>
  QCoro::Task<T> writePairing(std::function<QCoro::Task<T>()> action) {
    auto self = shared_from_this();
    auto turn = writes_.enter();
    co_await turn.ready();
    co_return co_await action();
  }
  QCoro::Task<void> writePairing(std::function<QCoro::Task<void>()> action);

  QCoro::Task<LinkRequestResult> request(LocalMessageType type, Json payload, LinkRequestOptions options);

  SlaveLinkStatus status() const override { return status_; }
  std::optional<QString> activeMasterId() const override {
    return pairing_ ? std::optional<QString>(pairing_->record.masterId) : std::nullopt;
  }
  const std::optional<SlavePairing>& pairing() const { return pairing_; }
  std::optional<SlaveLinkTransport> transport() const { return transport_; }
  std::optional<SlaveLinkTransport> lastTransport() const { return lastTransport_; }
  SlaveActivityTracker& activity() { return activity_; }
  // The last `masterNotFound` came from the relay saying the master is
  // offline; false after any other status.
  bool masterConfirmedOffline() const { return masterOffline_; }
  const SlaveLinkTimings& timings() const { return timings_; }

  // Broadcast streams; nothing is replayed to late listeners.
  relay::RelayStream<SlaveLinkStatus>& statuses() override { return statuses_; }
  // Each verified envelope of an authenticated session that the link does
  // not consume itself.
  relay::RelayStream<LocalMessageEnvelope>& incoming() { return incoming_; }
  relay::RelayStream<std::optional<SlaveLinkTransport>>& transportChanges() { return transportChanges_; }

  // Also installs the link's revocation handler on the path.
  void setRelayPath(std::shared_ptr<relay::SlaveRelayLinkPath> path);
  void setSavedMasterRelayOpener(std::shared_ptr<relay::SavedMasterRelayOpener> opener) { savedOpener_ = std::move(opener); }
  void setPairingForgetter(std::shared_ptr<relay::SlavePairingForgetter> forgetter) { forgetter_ = std::move(forgetter); }

  // For tests and diagnostics.
  int attempt() const { return attempt_; }
  int consecutiveRejects() const { return consecutiveRejects_; }
  std::int64_t lastOutboundCounter() const { return lastOutbound_; }
  quint64 generation() const { return generation_; }

  // The default LAN connector and wake probe.
  static QCoro::Task<std::shared_ptr<LinkTransport>> defaultLanConnect(MasterAddress address, TimerSource* timers);
  static QCoro::Task<bool> defaultWakeProbe(std::shared_ptr<LanProbeClient> client, MasterAddress address,
                                            QString slaveDeviceId, std::chrono::milliseconds limit);
  static NetworkChanges platformNetworkChanges();

 private:
  enum class SessionEnd { dropped, rejected, removed, remoteDisconnect, superseded };
  static QString sessionEndName(SessionEnd end);
  struct Session;
  struct WakeAnswer;

  bool current(quint64 generation) const { return generation == generation_ && !disposed_; }
  quint64 bump() { return ++generation_; }
  void fireSessionChange();
  QCoro::Task<void> waitForChange(std::chrono::milliseconds limit, std::function<void(Completer<bool>)> alsoOn = {});

  // Lifecycle.
  void beginConnecting();
  void cancelTimers();
  QCoro::Task<void> closeSession();
  // `masterOffline`: a `masterNotFound` because the relay said the master is offline.
  void setStatus(SlaveLinkStatus status, bool masterOffline = false);
  void setTransport(std::optional<SlaveLinkTransport> transport);
  QCoro::Task<void> stampLastSeen();
  QCoro::Task<void> markManuallyDisconnected(bool value);
  QCoro::Task<void> handleRemoved(quint64 generation);
  void onRelayPairingRevoked(QString masterId, QString deviceToken);

  // Resolution.
  QCoro::Task<std::optional<MasterResolution>> resolvePairing(SlavePairing pairing);
  QCoro::Task<std::optional<SlavePairing>> adoptAddress(quint64 generation, SlavePairing pairing, MasterAddress address);

  // Sessions.
  QCoro::Task<void> attemptConnection(quint64 generation);
  QCoro::Task<void> finishSession(quint64 generation, SlavePairing pairing, std::shared_ptr<LinkTransport> transport,
                                  SlaveLinkTransport kind);
  std::shared_ptr<Session> newSession(quint64 generation, const SlavePairing& pairing,
                                      std::shared_ptr<LinkTransport> transport, SlaveLinkTransport kind);
  QCoro::Task<SessionEnd> runSession(quint64 generation, SlavePairing pairing, std::shared_ptr<Session> session,
                                     std::shared_ptr<Session> replacing);
  void onFrame(const std::shared_ptr<Session>& session, const LinkFrame& frame);
  void onTransportDone(const std::shared_ptr<Session>& session);
  void endSession(const std::shared_ptr<Session>& session, SessionEnd end, const QString& reason, bool log = true);
  void onAuthenticated(const std::shared_ptr<Session>& session);
  bool promote(const std::shared_ptr<Session>& fresh, const std::shared_ptr<Session>& old);
  QCoro::Task<void> handleSessionEnd(quint64 generation, std::shared_ptr<Session> session, SessionEnd end);
  void scheduleReconnect(quint64 generation);
  std::chrono::milliseconds backoff(int attempt) const;
  QCoro::Task<std::shared_ptr<LinkTransport>> openRelay(quint64 generation);
  QCoro::Task<void> closeRelayPath();
  QCoro::Task<void> attemptLocalReturn(quint64 generation, std::shared_ptr<Session> relaySession);
  QCoro::Task<bool> removedWhileResolving();
  bool isLive(const std::shared_ptr<Session>& session) const;

  // Counters.
  bool send(const std::shared_ptr<Session>& session, LocalMessageType type, Json payload = Json::object(),
            std::optional<std::string> requestId = std::nullopt);
  QCoro::Task<void> ensureCounterFloor();
  QCoro::Task<void> saveFloor(std::int64_t floor);

  // Wake polling and the network watch.
  void startWakeWatch();
  QCoro::Task<void> pollWake(quint64 generation);
  QCoro::Task<std::optional<QString>> findWakingSavedMaster(SlavePairing active, quint64 generation);
  QCoro::Task<bool> savedMasterWakesOnLan(SlavePairingRecord record, QString slaveDeviceId);
  QCoro::Task<bool> savedMasterWakesOnRelay(QString masterId, QString slaveDeviceId);
  QCoro::Task<bool> relayWakeProbe(QString slaveDeviceId);
  QCoro::Task<bool> askWake(std::shared_ptr<LinkTransport> transport, QString slaveDeviceId);
  void watchNetwork();
  QCoro::Task<void> onNetworkChanged();
  QCoro::Task<bool> isSessionResponsive(std::shared_ptr<Session> session);
  QCoro::Task<bool> probeResponsiveness(std::shared_ptr<Session> session);

  std::shared_ptr<SlaveLinkPairingStore> store_;
  std::shared_ptr<MasterResolver> resolver_;
  SlaveLinkTimings timings_;
  Clock& clock_;
  TimerSource& timers_;
  LanConnector lanConnect_;
  WakeProbe wakeProbe_;
  NetworkChanges networkChanges_;
  SlaveActivityTracker activity_;

  std::shared_ptr<relay::SlaveRelayLinkPath> relayPath_;
  std::shared_ptr<relay::SavedMasterRelayOpener> savedOpener_;
  std::shared_ptr<relay::SlavePairingForgetter> forgetter_;

  SlaveLinkStatus status_ = SlaveLinkStatus::unpaired;
  bool masterOffline_ = false;
  std::optional<SlavePairing> pairing_;
  quint64 generation_ = 0;
  bool disposed_ = false;
  std::shared_ptr<Session> session_;
  std::shared_ptr<Session> candidate_;
  std::optional<SlaveLinkTransport> transport_;
  std::optional<SlaveLinkTransport> lastTransport_;
  int attempt_ = 0;
  int consecutiveRejects_ = 0;
  bool resume_ = false;
  int pairingFlowsRunning_ = 0;
  std::optional<SlavePairing> deferredRevocation_;
  std::int64_t lastOutbound_ = 0;
  std::int64_t counterFloor_ = 0;
  bool counterFloorLoaded_ = false;
  std::vector<Completer<bool>> changeWaiters_;
  TaskChain writes_;
  TaskChain floorWrites_;

  TimerHandle reconnectTimer_;
  TimerHandle pingTimer_;
  TimerHandle pongTimer_;
  TimerHandle localReturnTimer_;
  TimerHandle wakeTimer_;
  TimerHandle debounceTimer_;
  std::unique_ptr<EventSubscription> networkSubscription_;
  bool watchingNetwork_ = false;
  bool wakePollRunning_ = false;
  bool localReturnRunning_ = false;
  struct Probe {
    std::shared_ptr<Session> session;
    Completer<bool> answer;
    Completer<bool> pong;
  };
  std::optional<Probe> probe_;

  relay::RelayStream<SlaveLinkStatus> statuses_;
  relay::RelayStream<LocalMessageEnvelope> incoming_;
  relay::RelayStream<std::optional<SlaveLinkTransport>> transportChanges_;
};

}  // namespace oklavo
