#pragma once
// One authenticated connection to the back-end's linked-device relay hub
// ("<base>/linkedDeviceRelayHub") for one role. As master it serves every
// relay pairing the till holds (joining each on every new connection); as
// slave the single pairing of the till.
//
// Lifecycle: `start` runs a connect loop (base address and token from the
// sources, back-off with jitter after each drop or failure); a permanent
// token refusal or a revocation halts it until the next `start`. The token is
// renewed ahead of its expiry by opening a second connection and handing
// over to it without a gap: frames that arrive over both connections meanwhile
// are delivered once. A heartbeat failure or a closed connection ends the
// connection and the loop reconnects; as master a pairing whose peer stays
// silent is dropped.
//
// Frames: every frame of every pairing leaves through one send chain, chunk
// by chunk, in the order send was called. Incoming frames go to the pairing's
// `RelayPairingEndpoint` (as master, an AUTH frame opens a new one and it is
// announced on `sessions`); chunks go through the frame reassembler first.
//
// Log lines never carry a token, a frame or an error's text: an error is
// written as its tag ("RelaySendException(<failure>)", "TimeoutException" or
// the name of its type).

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "core/till_link/relay_hub_connection.h"
#include "core/till_link/relay_sources.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/event_channel.h"
#include "core/utils/json_fwd.h"

namespace oklavo::relay {

enum class RelayRole { master, slave };
QString relayRoleName(RelayRole role);

enum class RelayHaltReason { pairingRevoked, keyInvalid, permanentRejection };
QString relayHaltReasonName(RelayHaltReason reason);

struct RelayTimings {
  std::chrono::milliseconds heartbeatInterval{60000};
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds callTimeout{15000};
  std::chrono::milliseconds backoffBase{3000};
  std::chrono::milliseconds backoffCap{30000};
  std::chrono::milliseconds renewalLead{120000};
  std::chrono::milliseconds renewalRetry{15000};
  std::chrono::milliseconds stopTimeout{4000};
  std::chrono::milliseconds joinPeriod{180000};
  std::chrono::milliseconds joinRetry{3000};
  std::chrono::milliseconds standbyRenewalGap{10000};
  std::chrono::milliseconds silenceLimit{11000};
  std::chrono::milliseconds silenceTick{2000};
};

// The wait before the next connect attempt, shared by every relay and
// standby loop: attempt n counts 1 after an attempt that had a connection
// and grows by one after each that had none; u is uniform in [0, 1).
// n <= 1: base x u; else min(base x 2^min(n - 1, 10), cap) x (0.5 + 0.5u).
std::chrono::milliseconds relayBackoffDelay(int attempt, double u, const RelayTimings& timings);

enum class RelaySendFailure { notConnected, peerOffline, notPaired, tooLarge, error };
QString relaySendFailureName(RelaySendFailure failure);

// How an error shows in a relay log line, never with its text:
// "RelaySendException(<failure>)", "TimeoutException" or its type's name.
QString relayErrorTag(const std::exception_ptr& error);

class RelaySendException : public std::runtime_error {
 public:
  explicit RelaySendException(RelaySendFailure failure, QString message = {});
  RelaySendFailure failure() const { return failure_; }
  // The hub's or the call's own text; never written to a log.
  const QString& message() const { return message_; }

 private:
  RelaySendFailure failure_;
  QString message_;
};

// Puts a relay frame back together from its chunks, per pairing.
class RelayFrameReassembler {
 public:
  virtual ~RelayFrameReassembler() = default;
  // The complete frame once its last chunk arrived; none before, and for a
  // chunk it refuses.
  virtual std::optional<QString> accept(const QString& pairingId, const QString& chunk) = 0;
  virtual void dropPairing(const QString& pairingId) = 0;
  virtual void clear() = 0;
};
// Given the timer source of the client, for the reassembler's time-outs.
using RelayFrameReassemblerFactory = std::function<std::unique_ptr<RelayFrameReassembler>(TimerSource& timers)>;
// The bounded chunk reassembler of the link (relay_frame_chunks.h).
RelayFrameReassemblerFactory boundedChunkReassemblerFactory();

// Whether a text is a chunk rather than a whole frame.
bool looksLikeRelayChunk(const QString& text);
// Whether a text is a JSON object whose "type" is "AUTH".
bool isRelayAuthFrame(const QString& text);

// A small broadcast stream: every listener gets every value until its
// subscription ends or the stream closes.
template <typename T>
class RelayStream {
 public:
  using Listener = std::function<void(const T&)>;
  std::unique_ptr<EventSubscription> listen(Listener listener) {
    if (closed_) return std::make_unique<EventSubscription>([] {});
    const int id = nextId_++;
    listeners_->emplace(id, std::move(listener));
    return std::make_unique<EventSubscription>([weak = std::weak_ptr<std::map<int, Listener>>(listeners_), id] {
      if (auto map = weak.lock()) map->erase(id);
    });
  }
  void emit(const T& value) {
    if (closed_) return;
    auto keep = listeners_;
    std::vector<int> ids;
    for (const auto& [id, listener] : *keep) ids.push_back(id);
    for (int id : ids) {
      auto it = keep->find(id);
      if (it != keep->end()) {
        Listener copy = it->second;
        copy(value);
      }
    }
  }
  void close() {
    closed_ = true;
    listeners_->clear();
  }
  bool isClosed() const { return closed_; }

 private:
  std::shared_ptr<std::map<int, Listener>> listeners_ = std::make_shared<std::map<int, Listener>>();
  int nextId_ = 1;
  bool closed_ = false;
};

class RelayHubClient;

// One relay pairing as seen through the client: the frames that arrive for
// it, and the way out for its frames. The link transport sits on top.
class RelayPairingEndpoint : public std::enable_shared_from_this<RelayPairingEndpoint> {
 public:
  // Frames that arrive before a handler is set are kept (at most
  // kHeldFrames; older ones are dropped) and handed over when it is set.
  static constexpr int kHeldFrames = 64;

  RelayPairingEndpoint(QString pairingId, std::weak_ptr<RelayHubClient> client)
      : pairingId_(std::move(pairingId)), client_(std::move(client)) {}

  const QString& pairingId() const { return pairingId_; }
  bool isTerminated() const { return terminated_; }
  void setFrameHandler(std::function<void(const QString& frame)> handler);
  // Called once, when the endpoint is terminated.
  void setClosedHandler(std::function<void()> handler);
  // Sends one frame as these chunks (in order) through the client's send
  // chain; fails with the first `RelaySendException`.
  QCoro::Task<void> send(QStringList chunks);
  // Terminates the endpoint and, when it is still the one stored for its
  // pairing, takes it out of the client.
  void close();
  // Whether the owning client has a hub connection now.
  bool isLinkUp() const;

 private:
  friend class RelayHubClient;
  void deliver(const QString& frame);
  void terminate();

  QString pairingId_;
  std::weak_ptr<RelayHubClient> client_;
  std::function<void(const QString&)> onFrame_;
  std::function<void()> onClosed_;
  std::deque<QString> held_;
  bool terminated_ = false;
  bool heard_ = true;
  std::chrono::milliseconds silence_{0};
};

class RelayHubClient : public std::enable_shared_from_this<RelayHubClient> {
 public:
  struct Options {
    RelayRole role = RelayRole::slave;
    std::shared_ptr<RelayBaseUrlSource> baseUrls;
    std::shared_ptr<RelayTokenSource> tokens;
    // The master's stored pairings; none in the slave role.
    std::shared_ptr<StoredRelayPairingSource> pairings;
    std::function<void(RelayHaltReason)> onHalted;
    // `SignalRRelayHubConnection::build` when unset.
    RelayHubConnectionFactory connectionFactory;
    // The process's installed one (`installReassemblerFactory`) when unset.
    RelayFrameReassemblerFactory reassemblerFactory;
    RelayTimings timings;
    // Uniform in [0, 1); the process's random source when unset.
    std::function<double()> random;
    Clock* clock = nullptr;
    TimerSource* timers = nullptr;
  };

  // Build with std::make_shared.
  explicit RelayHubClient(Options options);
  ~RelayHubClient();
  RelayHubClient(const RelayHubClient&) = delete;
  RelayHubClient& operator=(const RelayHubClient&) = delete;

  // The reassembler every client uses unless it is given its own.
  static void installReassemblerFactory(RelayFrameReassemblerFactory factory);
  static bool hasReassemblerFactory();

  // "<base without one trailing '/'>/linkedDeviceRelayHub".
  static QString hubUrlFor(const QString& baseUrl);

  void start();
  QCoro::Task<void> stop();
  // `stop`, then closes the four streams.
  QCoro::Task<void> dispose();
  // Completes when a connection is up or the client halted; throws
  // `hub::HubTimeout` after `timeout`.
  QCoro::Task<void> waitConnected(std::chrono::milliseconds timeout);

  bool isConnected() const { return current_ != nullptr; }
  bool isRunning() const { return running_; }
  std::optional<RelayHaltReason> haltReason() const { return halt_; }
  RelayRole role() const { return options_.role; }

  // Master: joins the stored pairings not yet joined on the active link.
  QCoro::Task<void> refreshPairings();
  QStringList joinedPairingIds() const;

  // Slave: the endpoint of its pairing (an open one is returned as it is).
  std::shared_ptr<RelayPairingEndpoint> openTransport(const QString& pairingId);
  // The open endpoint of a pairing, if any.
  std::shared_ptr<RelayPairingEndpoint> transportFor(const QString& pairingId) const;
  // Terminates the endpoint, taking it out of the map when it is the one
  // stored for its pairing.
  void closeTransport(const std::shared_ptr<RelayPairingEndpoint>& endpoint);

  QCoro::Task<void> sendDeviceMessage(Json message);
  QCoro::Task<void> sendMasterDeviceMessage(QString pairingId, Json message);
  QCoro::Task<void> confirmReceipt(QString messageId);
  QCoro::Task<QString> wakeStandby(QString frame, QString roomId);
  // One frame of a pairing as its chunks, through the send chain.
  QCoro::Task<void> sendFrame(QString pairingId, QStringList chunks);

  RelayStream<std::shared_ptr<RelayPairingEndpoint>>& sessions() { return sessions_; }
  RelayStream<Json>& deviceMessages() { return deviceMessages_; }
  RelayStream<QString>& pairingClosed() { return pairingClosed_; }
  RelayStream<bool>& connectionChanges() { return connectionChanges_; }

 private:
  struct Link;
  struct Outcome {
    bool connected = false;
    std::optional<RelayHaltReason> halt;
  };

  bool runs(quint64 generation) const { return running_ && generation == generation_; }
  bool isLive(const std::shared_ptr<Link>& link) const;
  QCoro::Task<void> runLoop(quint64 generation);
  QCoro::Task<Outcome> connectAttempt(quint64 generation);
  QCoro::Task<std::shared_ptr<Link>> openLink(QString hubUrl, RelayTokenGranted token);
  QCoro::Task<void> waitActiveEnd();
  QCoro::Task<void> stopConnection(std::shared_ptr<RelayHubConnection> connection);
  void retire(Link& link);
  void haltWith(RelayHaltReason reason);
  void releaseConnectWaiters();
  void startHeartbeat(const std::shared_ptr<Link>& link);
  QCoro::Task<void> heartbeat(std::shared_ptr<Link> link);
  void startSilenceWatch();
  void silenceTick();
  void scheduleRenewal(const std::shared_ptr<Link>& link);
  void renewalRetry(const std::shared_ptr<Link>& link);
  QCoro::Task<void> renew(std::shared_ptr<Link> link);
  QCoro::Task<void> handOver(std::shared_ptr<Link> old, RelayTokenGranted token);
  QCoro::Task<void> joinStoredPairings(std::shared_ptr<Link> link);
  QCoro::Task<void> joinInBackground(std::shared_ptr<Link> link, QString failureLine);
  void onReceiveFrame(Link& link, const Json& args);
  void onCloseConnection(Link& link, const Json& args);
  void onDeviceMessage(const Json& args);
  void onPairingClosed(const QString& pairingId);
  bool isHandOverDuplicate(Link& link, const QString& text);
  void deliver(const QString& pairingId, const QString& frame);
  void terminateTransport(const QString& pairingId);
  void dropAllTransports();
  QCoro::Task<void> runSendJob(Completer<bool> previous, Completer<bool> mine, QString pairingId, QStringList chunks,
                               Completer<std::optional<RelaySendException>> done);
  QCoro::Task<void> sendChunk(QString pairingId, QString chunk);
  // One hub call within the call time-out; a failure or time-out becomes
  // `RelaySendException` (error) with its text.
  QCoro::Task<Json> callHub(std::shared_ptr<RelayHubConnection> connection, QString method, Json args);
  QCoro::Task<void> trackedCall(std::shared_ptr<RelayHubConnection> connection, QString method, Json args);
  void diagnostic(const QString& text) const;
  static void mirror(const QString& line);

  Options options_;
  Clock& clock_;
  TimerSource& timers_;
  RelayHubConnectionFactory factory_;
  std::unique_ptr<RelayFrameReassembler> reassembler_;

  std::map<QString, std::shared_ptr<RelayPairingEndpoint>> transports_;
  RelayStream<std::shared_ptr<RelayPairingEndpoint>> sessions_;
  RelayStream<Json> deviceMessages_;
  RelayStream<QString> pairingClosed_;
  RelayStream<bool> connectionChanges_;

  std::shared_ptr<RelayHubConnection> current_;
  std::shared_ptr<Link> active_;
  std::vector<std::shared_ptr<Link>> live_;
  bool handOverRunning_ = false;
  Completer<bool> handOverDone_;
  // Callers of `waitConnected`, released when a connection comes up, at a
  // halt and at dispose.
  std::vector<Completer<bool>> connectWaiters_;
  Completer<bool> sleep_;
  Completer<bool> runDone_;
  TimerHandle sleepTimer_;
  TimerHandle heartbeatTimer_;
  TimerHandle silenceTimer_;
  TimerHandle renewalTimer_;
  std::optional<qint64> joinDeadlineMs_;
  std::map<quint64, Completer<bool>> pendingCalls_;
  quint64 nextCallId_ = 0;
  Completer<bool> sendChainTail_;
  std::deque<std::pair<QString, std::vector<const Link*>>> recentFrames_;
  bool running_ = false;
  quint64 generation_ = 0;
  std::optional<RelayHaltReason> halt_;
};

}  // namespace oklavo::relay
