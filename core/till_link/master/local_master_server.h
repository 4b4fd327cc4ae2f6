#pragma once
// The master till's side of the till link. It serves any number of link
// transports (a LAN web socket its listener accepted, or a relay session the
// relay coordinator opened), authenticates the linked till behind each one,
// keeps at most one live session per till, answers the pre-session PAIR and
// WAKE, hands every verified message of a session to the dispatch (below),
// and offers the master's own operations on its tills: hold one, broadcast a
// sales event, list the connected ones, stop.
//
// Refusals close the transport with the link's close codes: 4400 malformed,
// 4401 bad signature or not an AUTH, 4403 not paired (or pairing removed),
// 4408 nothing sent within 10 s, 4409 replaced by a newer session, 4410
// pairing refused, 4412 slave limit reached, 4413 frame too large, 4425
// replayed counter, 4426 unsupported version, 4503 master stopping. A till
// that is not paired gets nothing but its refusal: no request of its is ever
// looked at.
//
// Counters: a frame's counter is stored (durably) before the frame is acted
// on, except an API request's, whose flush to the disk runs while its call
// is forwarded and which is answered only once the flush has finished; an
// outbound counter is reserved in the database before its frame is sent; a
// failing database refuses the frame (4400) or fails the send, so an old
// counter is never accepted again, even after a crash or a power loss.
//
// Dispatch of a verified message: PING answered with PONG; DISCONNECT closes
// with 1000; DEVICE_STATUS stored; PAYMENT_CANCEL claimed once; API,
// payment, collection and sales requests run through the de-duplicator and
// their executors, concurrently with the session's further frames, and are
// answered only while the session they came on is still the till's live one.

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/till_link/link_payload_records.h"
#include "core/till_link/link_transport.h"
#include "core/till_link/master_relay_coordinator.h"
#include "core/till_link/relay_hub_client.h"
#include "core/till_link/signed_message_codec.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/task_chain.h"

namespace oklavo {

class MasterApiRequestHandler;
class MasterCollectionRequestHandler;
class MasterPairingService;
class MasterPaymentRequestHandler;
class MasterRequestDeduplicator;
class MasterSettingsRepository;
class PairedDeviceRegistry;

// The sales point's name and number, sent to a till at pairing.
struct MasterIdentity {
  std::optional<QString> name;
  std::optional<QString> number;
};

struct MasterServerEvent {
  enum class Kind { deviceConnected, deviceDisconnected, deviceStatusReported, deviceMessageReceived, apiExchangeCompleted };
  Kind kind = Kind::deviceConnected;
  QString deviceId;
  std::optional<DeviceStatus> status;             // deviceStatusReported
  std::optional<LocalMessageEnvelope> envelope;   // deviceMessageReceived
  qint64 elapsedMs = 0;                           // apiExchangeCompleted
};

// One authenticated session: signs and sends the master's messages in order
// and keeps the till's inbound counter.
class MasterConnection {
 public:
  MasterConnection(QString deviceId, std::shared_ptr<LinkTransport> transport, LinkKey key,
                   std::shared_ptr<PairedDeviceRegistry> registry, qint64 lastInboundCounter, Clock* clock);

  const QString& deviceId() const { return deviceId_; }
  LinkTransport& transport() const { return *transport_; }
  bool isClosed() const { return closed_; }
  qint64 lastInboundCounter() const { return lastInbound_; }

  // Queued behind the earlier sends; true when the envelope went to the
  // transport. Never fails.
  QCoro::Task<bool> send(LocalMessageType type, Json payload = Json::object(),
                         std::optional<QString> requestId = std::nullopt);
  // Marks the session closed and closes its transport; later calls do nothing.
  QCoro::Task<void> close(std::optional<int> code);
  MessageVerification verifyInbound(const QString& frame) const;
  // Takes the envelope's counter and stores it on the disk; fails when it
  // cannot be stored.
  QCoro::Task<void> acceptInbound(const LocalMessageEnvelope& envelope);
  // Takes the counter and writes it, leaving its flush to the disk running
  // while the frame is acted on: no frame is sent on this session before the
  // flush has finished, and one that fails closes the session (4400), so an
  // answered frame's counter always survives a power loss.
  QCoro::Task<void> acceptInboundFlushingLater(const LocalMessageEnvelope& envelope);
  void markClosed() { closed_ = true; }

 private:
  QString deviceId_;
  std::shared_ptr<LinkTransport> transport_;
  LinkKey key_;
  std::shared_ptr<PairedDeviceRegistry> registry_;
  qint64 lastInbound_;
  Clock* clock_;
  TaskChain sends_;
  bool closed_ = false;
  // The flush of the counters written so far; none while nothing waits.
  std::optional<Completer<bool>> inboundFlushed_;
};

class LocalMasterServer : public std::enable_shared_from_this<LocalMasterServer> {
 public:
  static constexpr qint64 kFirstFrameTimeoutMs = 10'000;
  static constexpr qint64 kRelayPingMs = 5'000;
  static constexpr qint64 kWakePendingMs = 90'000;
  static constexpr qint64 kIdentityTimeoutMs = 3'000;
  static constexpr qsizetype kMaxRelayFrame = 8'388'608;
  static constexpr qsizetype kMaxLanFrame = 262'144;

  struct Options {
    std::shared_ptr<PairedDeviceRegistry> registry;
    std::shared_ptr<MasterPairingService> pairing;
    std::shared_ptr<MasterSettingsRepository> settings;
    std::shared_ptr<MasterApiRequestHandler> api;
    std::shared_ptr<MasterPaymentRequestHandler> payment;
    std::shared_ptr<MasterSalesRequestExecutor> sales;
    std::shared_ptr<MasterCollectionRequestHandler> collection;
    std::shared_ptr<MasterRequestDeduplicator> deduplicator;
    // The sales point's identity for PAIR_OK (none: not sent).
    std::function<QCoro::Task<std::optional<MasterIdentity>>()> identity;
    // The slave limit (none: no limit).
    std::function<QCoro::Task<std::optional<int>>()> slaveLimit;
    Clock* clock = nullptr;
    TimerSource* timers = nullptr;
  };

  // Build with std::make_shared.
  explicit LocalMasterServer(Options options);
  ~LocalMasterServer();
  LocalMasterServer(const LocalMasterServer&) = delete;
  LocalMasterServer& operator=(const LocalMasterServer&) = delete;

  // Serves a transport until its frames end; returns at once.
  void serveTransport(std::shared_ptr<LinkTransport> transport);
  // The LAN transports served that have no session yet (the listener's
  // bound on connections that are not authenticated counts them).
  std::size_t lanTransportsWaitingForAuth() const;
  // Puts a till on hold: it is sent DISCONNECT and refused at AUTH until it
  // asks to resume or is paired again.
  QCoro::Task<void> hold(QString deviceId);
  // SALES_EVENT with `payload` to every live session, one after the other.
  QCoro::Task<void> broadcast(Json payload);
  QStringList connectedDeviceIds() const;
  bool hasRelayConnection() const;
  // Records that the master asks a standby till to connect: its WAKE is
  // answered with true for 90 s.
  void requestWake(const QString& deviceId);
  std::optional<DeviceStatus> statusOf(const QString& deviceId) const;
  relay::RelayStream<MasterServerEvent>& events() { return events_; }
  // Closes every session with 4503.
  QCoro::Task<void> stop();
  // `stop`, then the events end.
  QCoro::Task<void> dispose();

  // The answer to a WAKE (also the listener's GET /wake): whether a wake was
  // asked for the device within 90 s; an older one is dropped.
  bool wakePending(const QString& deviceId);

  // The server as the relay coordinator sees it.
  std::shared_ptr<relay::LocalMasterServer> relayPort();

 private:
  struct Served;

  void onFrame(const std::shared_ptr<Served>& served, LinkFrame frame);
  void onEnd(const std::shared_ptr<Served>& served);
  QCoro::Task<void> drain(std::shared_ptr<Served> served);
  QCoro::Task<void> handleFrame(std::shared_ptr<Served> served, LinkFrame frame);
  QCoro::Task<void> handleFirstFrame(std::shared_ptr<Served> served, QString frame);
  QCoro::Task<void> reject(std::shared_ptr<Served> served, int code);
  QCoro::Task<void> authReject(std::shared_ptr<Served> served, QString frame, int code);
  QCoro::Task<void> admit(std::shared_ptr<Served> served, std::shared_ptr<MasterConnection> session,
                          LocalMessageEnvelope auth, bool previousKeyWon, bool hadPreviousKeys);
  QCoro::Task<void> pair(std::shared_ptr<Served> served, QString frame, QString deviceId);
  QCoro::Task<void> answerWake(std::shared_ptr<Served> served, QString deviceId);
  void confirmReplacement(const std::shared_ptr<MasterConnection>& session);
  void retire(const std::shared_ptr<Served>& served);
  bool isLive(const std::shared_ptr<MasterConnection>& session) const;
  void emitEvent(MasterServerEvent event);

  QCoro::Task<void> dispatch(std::shared_ptr<MasterConnection> session, LocalMessageEnvelope envelope);
  QCoro::Task<void> serveApiRequest(std::shared_ptr<MasterConnection> session, LocalMessageEnvelope envelope);
  QCoro::Task<void> servePaymentRequest(std::shared_ptr<MasterConnection> session, LocalMessageEnvelope envelope);
  QCoro::Task<void> serveCollectionRequest(std::shared_ptr<MasterConnection> session, LocalMessageEnvelope envelope);
  QCoro::Task<void> serveSalesRequest(std::shared_ptr<MasterConnection> session, LocalMessageEnvelope envelope);

  Options options_;
  Clock& clock_;
  TimerSource& timers_;
  relay::RelayStream<MasterServerEvent> events_;
  // Live sessions in the order they became live.
  std::vector<std::shared_ptr<MasterConnection>> sessions_;
  QHash<QString, std::shared_ptr<MasterConnection>> pendingReplacements_;
  QHash<QString, QDateTime> wakeRequests_;
  QHash<QString, DeviceStatus> statuses_;
  std::set<std::shared_ptr<Served>> served_;
  std::shared_ptr<relay::LocalMasterServer> relayPort_;
  bool stopped_ = false;
};

}  // namespace oklavo
