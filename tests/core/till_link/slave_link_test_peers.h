/*
 * Surrounds a SlaveMasterLink with scripted peers in one process: pairing storage, discovery, a
 * relay path and the master itself. SlaveLinkRig wires them up: it gives both sides the same
 * token, stores the master's loopback address and builds the link on a manual clock. A TCP
 * connection to the master goes through route, which answers plain HTTP or passes the socket on to
 * the web socket server. Adopted sockets and relay conversations then meet in accept, which makes
 * a Session, and handle verifies, records and answers its frames. Tests steer the master through
 * its public fields and read back what it recorded.
 */
#pragma once
// Test peers of a linked till's master link: a pairing store in memory that
// notices overlapping writes, and a protocol-level master on loopback that
// serves GET /identity, GET /wake and the link's web socket on one port,
// and that a test scripts frame by frame (answer, stay silent, answer
// twice, answer another id, sign wrongly, replay an old counter, vanish).

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/till_link/lan_web_socket_transport.h"
#include "core/till_link/message_signer.h"
#include "core/till_link/relay_hub_transport.h"
#include "core/till_link/slave_relay_paths.h"
#include "core/till_link/signed_message_codec.h"
#include "core/till_link/slave/master_resolver.h"
#include "core/till_link/slave/slave_master_link.h"
#include "core/till_link/slave/slave_link_pairing_store.h"
#include "core/utils/completer.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo::testing {

// The store in memory. A write may be held open by `holdWrites` until
// `releaseWrites`, and two store operations that overlap are counted.
class MemoryPairingStore final : public SlaveLinkPairingStore {
 public:
  QString deviceId = QStringLiteral("slave-1");
  std::vector<SlavePairingRecord> records;
  std::map<QString, QString> tokens;  // master id -> token
  // Names a master and nothing more: load yields a pairing only if that master also has a record
  // and a token that is not empty.
  std::optional<QString> activeMaster;
  std::int64_t floor = 0;
  int floorSaves = 0;
  // Goes up once for each operation that begins while another is in flight, so three running at
  // once count 2.
  int overlaps = 0;
  int recordWrites = 0;
  bool holdWrites = false;
  // Holds entries such as "saveRecord master-1". loadAll and the two counter floor calls are not
  // listed, because they take no Busy.
  std::vector<QString> operations;  // in the order they began

  // Sets up state directly, with no gate and no entry in `operations`. It appends without looking
  // for the same master id, so add each master once: record() returns the first match.
  void add(const SlavePairingRecord& record, const QString& token, bool active = true) {
    records.push_back(record);
    tokens[record.masterId] = token;
    if (active) activeMaster = record.masterId;
  }
  // The pointer leads into `records`, so it is good only until that vector is next changed.
  const SlavePairingRecord* record(const QString& masterId) const {
    for (const auto& r : records) {
      if (r.masterId == masterId) return &r;
    }
    return nullptr;
  }
  void releaseWrites() {
    holdWrites = false;
    // The gates are moved out first, so the loop walks a local vector that a resumed operation
    // cannot change. With `holdWrites` already cleared, an operation that pauses later runs
    // straight through.
    auto gates = std::move(gates_);
    gates_.clear();
    for (auto& gate : gates) gate.complete(true);
  }

  QCoro::Task<std::optional<SlavePairing>> load() override {
    Busy busy(*this, QStringLiteral("load"));
    // What was stored when the read began.
    std::optional<SlavePairing> read = joined(activeMaster.value_or(QString()));
    // The answer is already taken at this point: a load held here returns the old pairing even if
    // the test changes the store before releasing it.
    co_await pause();
    co_return read;
  }
  // Returns a temporary copy, so the member keeps its content. It neither waits at the gate nor
  // counts as an overlap.
  QCoro::Task<std::vector<SlavePairingRecord>> loadAll() override { co_return std::vector<SlavePairingRecord>(records); }
  // Token, record and active master all change after the pause, so a held save shows nothing in
  // the store until it is released.
  QCoro::Task<void> save(SlavePairing pairing) override {
    Busy busy(*this, QStringLiteral("save"));
    co_await pause();
    tokens[pairing.record.masterId] = pairing.token;
    upsert(pairing.record, true);
    activeMaster = pairing.record.masterId;
  }
  QCoro::Task<void> saveRecord(SlavePairingRecord record) override {
    Busy busy(*this, QStringLiteral("saveRecord ") + record.masterId);
    // Read, wait, write: an overlapping write would be lost.
    std::vector<SlavePairingRecord> copy = records;
    co_await pause();
    // Puts the earlier snapshot back on purpose. If saves for master-1 and master-2 overlap, both
    // copied the old list, and the one that ends last restores the other's old record.
    records = copy;
    upsert(record, false);
    ++recordWrites;
  }
  // Looks the pairing up after the pause, so it sees the store as it is on release. If the record
  // or token is missing it returns nullopt and the active master stays as it was.
  QCoro::Task<std::optional<SlavePairing>> activate(QString masterId) override {
    Busy busy(*this, QStringLiteral("activate ") + masterId);
    co_await pause();
    std::optional<SlavePairing> pairing = joined(masterId);
    if (pairing) activeMaster = masterId;
    co_return pairing;
  }
  // The id is taken by value because it is read again after the pause, when the caller's string
  // may be gone.
  QCoro::Task<void> remove(QString masterId) override {
    Busy busy(*this, QStringLiteral("remove ") + masterId);
    co_await pause();
    tokens.erase(masterId);
    std::erase_if(records, [&](const SlavePairingRecord& r) { return r.masterId == masterId; });
    if (activeMaster == masterId) activeMaster.reset();
  }
  // Runs through even while `holdWrites` is set. `floorSaves` counts each call, also when the
  // value does not change.
  QCoro::Task<void> saveOutboundCounterFloor(qint64 value) override {
    floor = value;
    ++floorSaves;
    co_return;
  }
  QCoro::Task<qint64> loadOutboundCounterFloor() override { co_return floor; }

 private:
  // Lives in the coroutine frame of an operation, so it spans the wait in pause() and its
  // destructor ends the operation however the frame goes away.
  struct Busy {
    Busy(MemoryPairingStore& store, const QString& name) : store(store) {
      if (store.inFlight_ > 0) ++store.overlaps;
      ++store.inFlight_;
      store.operations.push_back(name);
    }
    ~Busy() { --store.inFlight_; }
    MemoryPairingStore& store;
  };
  QCoro::Task<void> pause() {
    if (!holdWrites) co_return;
    Completer<bool> gate;
    // releaseWrites completes this stored copy while the operation waits on the local one, so
    // copies of a Completer have to share their state.
    gates_.push_back(gate);
    co_await gate.task();
  }
  // All or nothing: a record without a token, a token without a record and an empty token each
  // give nullopt.
  std::optional<SlavePairing> joined(const QString& masterId) const {
    const SlavePairingRecord* found = record(masterId);
    const auto token = tokens.find(masterId);
    if (!found || token == tokens.end() || token->second.isEmpty()) return std::nullopt;
    return SlavePairing{deviceId, *found, token->second};
  }
  // Replaces a known record in place, which keeps the order of the list. With `add` false an
  // unknown master is left out, so saveRecord cannot create a pairing.
  void upsert(const SlavePairingRecord& record, bool add) {
    for (auto& r : records) {
      if (r.masterId == record.masterId) {
        r = record;
        return;
      }
    }
    if (add) records.push_back(record);
  }
  int inFlight_ = 0;
  std::vector<Completer<bool>> gates_;
};

// Discovery that lists what the test put there.
class ListedLocator final : public MasterLocator {
 public:
  std::vector<DiscoveredMaster> masters;
  int calls = 0;
  // Without an id it lists every entry, with one only the entries of that master. It never
  // suspends, so the caller has no search time to wait out.
  QCoro::Task<std::vector<DiscoveredMaster>> discover(std::optional<QString> masterId) override {
    ++calls;
    std::vector<DiscoveredMaster> found;
    for (const auto& m : masters) {
      if (!masterId || m.masterId == *masterId) found.push_back(m);
    }
    co_return found;
  }
};

// A master speaking the link's protocol on one loopback port.
class TestMaster {
 public:
  // Stays in `sessions` after it has ended, so a test can still read what it received.
  struct Session {
    std::unique_ptr<LinkTransport> transport;
    // Set from the header of the first frame whose device is paired, and not changed afterwards:
    // later frames are checked with this device's key whatever their header says.
    std::optional<std::string> deviceId;
    std::string nonce;
    std::int64_t lastInbound = 0;
    bool authenticated = false;
    bool ended = false;
    Json authPayload;
    std::vector<LocalMessageEnvelope> received;
  };
  // Only `accept` marks the session authenticated. `wrongNonce` and `silent` leave it open, but
  // its later requests reach no handler; the other two close it with the code in their name.
  enum class AuthAnswer { accept, wrongNonce, silent, close4403, close4401 };

  explicit TestMaster(QString masterId = QStringLiteral("master-1")) : masterId(std::move(masterId)) {
    // This server never listens itself. It gets its sockets from route, which is how the web
    // socket and the HTTP paths share one port.
    ws_ = std::make_unique<QWebSocketServer>(QStringLiteral("test master"), QWebSocketServer::NonSecureMode);
    QObject::connect(ws_.get(), &QWebSocketServer::newConnection, [this] {
      while (ws_->hasPendingConnections()) accept(std::unique_ptr<QWebSocket>(ws_->nextPendingConnection()));
    });
    EXPECT_TRUE(tcp_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&tcp_, &QTcpServer::newConnection, [this] {
      while (tcp_.hasPendingConnections()) route(tcp_.nextPendingConnection());
    });
  }
  ~TestMaster() { vanish(); }

  // Port 0 in listen lets the system choose a free port, which is read back here. Qt reports 0
  // once the server is closed, so take the address before vanish().
  MasterAddress address() const { return {QStringLiteral("127.0.0.1"), int(tcp_.serverPort())}; }
  void pair(const QString& deviceId, const QString& token) { tokens[deviceId.toStdString()] = token.toStdString(); }

  // Closes every connection without a close frame and stops listening.
  void vanish() {
    tcp_.close();
    // The sockets are aborted before the transports are closed, because a close over a socket
    // still open would begin an orderly goodbye. Sockets that Qt has already deleted show up as
    // null here.
    for (QTcpSocket* socket : rawSockets_) {
      if (socket) socket->abort();
    }
    for (auto& session : sessions) {
      if (!session->ended) running_.push_back(session->transport->close());
    }
  }

  // Derived anew on each call, so a token changed by pair() counts from the next frame on.
  // tokens.at throws for a device that was never paired.
  LinkKey keyOf(const std::string& deviceId) const {
    return MessageSigner::deriveKey(deviceId, masterId.toStdString(), tokens.at(deviceId));
  }
  // The newest session that authenticated (or none).
  std::shared_ptr<Session> live() const {
    // Sessions are appended as they arrive, so the walk starts at the newest. With A
    // authenticated, B not and C ended, the result is A.
    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
      if ((*it)->authenticated && !(*it)->ended) return *it;
    }
    return nullptr;
  }
  std::string signedFrame(const std::string& deviceId, LocalMessageType type, Json payload,
                          std::optional<std::string> requestId, std::optional<std::int64_t> counter = std::nullopt,
                          std::optional<LinkKey> key = std::nullopt) {
    // The last counter is kept for all sessions together. A counter given by the caller leaves it
    // alone, so a frame with an old counter does not disturb the frames after it.
    const std::int64_t c = counter ? *counter : (lastOutbound_ = *SignedMessageCodec::nextCounter(
                                                      lastOutbound_, SignedMessageCodec::candidateCounter()));
    EncodeArguments arguments;
    arguments.counter = c;
    arguments.deviceId = deviceId;
    arguments.direction = MessageDirection::masterToSlave;
    arguments.type = type;
    arguments.payload = std::move(payload);
    if (requestId) arguments.requestId = *requestId;
    return SignedMessageCodec::encode(arguments, key ? *key : keyOf(deviceId));
  }
  // Swallows whatever the transport throws, so a test can send into a session that is gone. Frames
  // sent this way directly are not added to `sentFrames`.
  void sendRaw(Session& session, const std::string& frame) {
    try {
      session.transport->send(QString::fromStdString(frame));
    } catch (...) {
    }
  }
  // The session needs a device id, so its first frame must have arrived. The frame is recorded
  // before it is sent, so `sentFrames` also holds frames whose sending failed.
  void send(Session& session, LocalMessageType type, Json payload, std::optional<std::string> requestId) {
    const std::string frame = signedFrame(*session.deviceId, type, std::move(payload), std::move(requestId));
    sentFrames.push_back(frame);
    sendRaw(session, frame);
  }
  // Does not set `ended` itself; the transport's end callback does. Until that runs, live() may
  // still return this session.
  void closeSession(Session& session, int code) { running_.push_back(session.transport->close(code)); }

  // Every request an authenticated session sends (not PING/PONG, AUTH,
  // DEVICE_STATUS) goes here; the default echoes an API_RESPONSE.
  std::function<void(Session&, const LocalMessageEnvelope&)> onRequest = [this](Session& s,
                                                                              const LocalMessageEnvelope& e) {
    send(s, LocalMessageType::apiResponse, Json{{"status", 200}, {"echo", e.payload}}, e.requestId);
  };

  const QString masterId;
  std::map<std::string, std::string> tokens;
  std::vector<std::shared_ptr<Session>> sessions;
  std::vector<std::string> sentFrames;
  AuthAnswer authAnswer = AuthAnswer::accept;
  bool answerPings = true;
  bool wake = false;
  int identityCalls = 0;
  int wakeCalls = 0;
  // Filled after verification, so a refused frame leaves no counter here. The order is that of
  // arrival, across reconnects too.
  std::vector<std::int64_t> inboundCounters;  // of every verified frame, all sessions

 private:
  // Reads the request head, then serves HTTP or hands the socket to the
  // web socket server.
  void route(QTcpSocket* socket) {
    // Kept so that vanish() can abort it. The QPointer turns null when Qt deletes the socket.
    rawSockets_.push_back(socket);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
      // Peeking leaves the bytes in the socket, because the web socket server has to read the
      // whole handshake itself. A head that is still incomplete waits for the next readyRead.
      const QByteArray head = socket->peek(8192);
      if (!head.contains("\r\n\r\n")) return;
      // Without this the handler would run again on later data, for example on each web socket
      // frame after the handover.
      QObject::disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
      const QByteArray line = head.left(head.indexOf("\r\n"));
      const QList<QByteArray> parts = line.split(' ');
      // "GET /wake?device=slave-1 HTTP/1.1" splits into three parts, and part 1 gives the path
      // "/wake". A line without a second part gives an empty path and so a 404.
      const QUrl url(QString::fromLatin1(parts.value(1)));
      if (url.path() == QLatin1String("/ws")) {
        ws_->handleConnection(socket);
        return;
      }
      socket->readAll();
      QByteArray body;
      int status = 404;
      if (url.path() == QLatin1String("/identity")) {
        ++identityCalls;
        status = 200;
        body = QByteArray::fromStdString(Json{{"master_id", masterId.toStdString()}}.dump());
      } else if (url.path() == QLatin1String("/wake")) {
        ++wakeCalls;
        const QString device = QUrlQuery(url).queryItemValue(QStringLiteral("device"));
        status = 200;
        // True only if the test asked for a wake and the device is paired; an unknown device gets
        // false even with `wake` set.
        body = QByteArray::fromStdString(Json{{"wake", wake && tokens.count(device.toStdString())}}.dump());
      }
      socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
      // Lets the written answer go out before the connection closes, where an abort would drop it.
      socket->disconnectFromHost();
    });
  }

  void accept(std::unique_ptr<QWebSocket> socket) { accept(LanWebSocketTransport::adopt(std::move(socket))); }

 public:
  // Serves every relay pairing the client joined, each conversation like a
  // LAN session.
  void serveRelay(relay::RelayHubClient& client) {
    relaySessions_ = client.sessions().listen([this](const std::shared_ptr<relay::RelayPairingEndpoint>& endpoint) {
      accept(std::make_unique<relay::RelayHubTransport>(endpoint));
    });
  }
  void accept(std::unique_ptr<LinkTransport> transport) {
    auto session = std::make_shared<Session>();
    session->transport = std::move(transport);
    sessions.push_back(session);
    // The transport belongs to the session and holds these callbacks, so a shared pointer in them
    // would keep both alive for good.
    std::weak_ptr<Session> weak = session;
    session->transport->listen({[this, weak](const LinkFrame& frame) {
                                  if (auto s = weak.lock()) handle(*s, frame);
                                },
                                {},
                                [weak] {
                                  if (auto s = weak.lock()) s->ended = true;
                                }});
  }


 private:
  // The order matters: find the device, verify, record, then act. A frame that fails a step closes
  // the session and is not recorded.
  void handle(Session& session, const LinkFrame& frame) {
    const auto* text = std::get_if<QString>(&frame);
    if (!text) return;
    const std::string bytes = text->toStdString();
    if (!session.deviceId) {
      // The header is not verified yet and serves only to choose the key; the verification below
      // then has to succeed with that device's key.
      const auto header = SignedMessageCodec::peekHeader(bytes);
      if (!header || !tokens.count(header->deviceId)) return closeSession(session, 4403);
      session.deviceId = header->deviceId;
    }
    const MessageVerification verdict =
        SignedMessageCodec::verify(MessageDirection::slaveToMaster, keyOf(*session.deviceId), session.lastInbound, bytes);
    if (!std::holds_alternative<MessageAccepted>(verdict)) return closeSession(session, 4401);
    const LocalMessageEnvelope envelope = std::get<MessageAccepted>(verdict).envelope;
    session.lastInbound = envelope.counter;
    inboundCounters.push_back(envelope.counter);
    session.received.push_back(envelope);
    switch (envelope.type) {
      case LocalMessageType::auth: {
        session.authPayload = envelope.payload;
        session.nonce = envelope.payload.value("nonce", "");
        switch (authAnswer) {
          case AuthAnswer::accept:
            // Set before the answer is sent, so live() can return the session before the slave has
            // seen AUTH_OK.
            session.authenticated = true;
            send(session, LocalMessageType::authOk, Json{{"nonce", session.nonce}}, envelope.requestId);
            return;
          case AuthAnswer::wrongNonce:
            send(session, LocalMessageType::authOk, Json{{"nonce", "not-the-nonce"}}, envelope.requestId);
            return;
          case AuthAnswer::silent:
            return;
          case AuthAnswer::close4403:
            return closeSession(session, 4403);
          case AuthAnswer::close4401:
            return closeSession(session, 4401);
        }
        return;
      }
      case LocalMessageType::ping:
        // Answered without looking at `authenticated`, so a ping before AUTH gets its pong too.
        if (answerPings) send(session, LocalMessageType::pong, Json::object(), envelope.requestId);
        return;
      case LocalMessageType::pong:
      case LocalMessageType::deviceStatus:
      case LocalMessageType::disconnect:
        return;
      default:
        // A request before a successful AUTH gets no answer, yet it already stands in `received`.
        if (session.authenticated && onRequest) onRequest(session, envelope);
        return;
    }
  }

  QTcpServer tcp_;
  std::unique_ptr<QWebSocketServer> ws_;
  std::vector<QPointer<QTcpSocket>> rawSockets_;
  std::vector<QCoro::Task<void>> running_;
  std::int64_t lastOutbound_ = 0;
  // Declared last and so destroyed first, before the members that accept works with.
  std::unique_ptr<EventSubscription> relaySessions_;
};

// The active master's relay path, over a client the test made.
class ClientRelayPath final : public relay::SlaveRelayLinkPath {
 public:
  ClientRelayPath(std::shared_ptr<relay::RelayHubClient> client, QString pairingId)
      : client_(std::move(client)), pairingId_(std::move(pairingId)) {}
  int opens = 0;
  int closes = 0;
  bool available = true;
  // `opens` counts attempts, including those that return no transport because `available` is
  // false.
  QCoro::Task<std::shared_ptr<relay::RelayHubTransport>> open() override {
    ++opens;
    if (!available || !client_) co_return std::shared_ptr<relay::RelayHubTransport>();
    co_await client_->waitConnected(std::chrono::seconds(10));
    co_return std::shared_ptr<relay::RelayHubTransport>(relay::RelayHubTransport::open(*client_, pairingId_));
  }
  QCoro::Task<std::shared_ptr<relay::RelayHubClient>> ensureClient() override {
    co_return std::shared_ptr<relay::RelayHubClient>(client_);
  }
  // Only counts: the client belongs to the test and stays connected.
  QCoro::Task<void> close() override {
    ++closes;
    co_return;
  }
  QCoro::Task<bool> hasIdentity() override { co_return true; }
  bool isConnected() const override { return client_ && client_->isConnected(); }

 private:
  std::shared_ptr<relay::RelayHubClient> client_;
  QString pairingId_;
};


// Starts a task and keeps its result for the test to look at.
template <typename T>
std::shared_ptr<std::optional<T>> launch(QCoro::Task<T> task) {
  auto out = std::make_shared<std::optional<T>>();
  // The lambda captures nothing. Its state comes in as parameters, which live in the coroutine
  // frame, while captures would die with the temporary lambda at the first suspension. If the task
  // throws, the result stays empty.
  [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> o) -> QCoro::Task<void> {
    o->emplace(co_await std::move(t));
  }(std::move(task), out);
  return out;
}
inline std::shared_ptr<bool> launch(QCoro::Task<void> task) {
  auto done = std::make_shared<bool>(false);
  [](QCoro::Task<void> t, std::shared_ptr<bool> d) -> QCoro::Task<void> {
    co_await std::move(t);
    *d = true;
  }(std::move(task), done);
  return done;
}

// A link of device "slave-1" paired with one test master, its timers on a
// manual clock, its network changes in the test's hand.
struct SlaveLinkRig {
  // Declared first and so destroyed last, because the link and the identity probe hold pointers to
  // it.
  ManualClock clock;
  std::shared_ptr<MemoryPairingStore> store = std::make_shared<MemoryPairingStore>();
  std::unique_ptr<TestMaster> master = std::make_unique<TestMaster>();
  std::shared_ptr<ListedLocator> locator = std::make_shared<ListedLocator>();
  std::shared_ptr<SlaveMasterLink> link;
  // Empty until a link subscribes to network changes; a second link from makeLink that subscribes
  // replaces the callback.
  std::function<void()> networkChanged;
  const QString token = QStringLiteral("device-token-of-slave-1-0000000000000000000");

  // The ids here must match the defaults of the store and of TestMaster, since the signing key is
  // derived from device id, master id and token. The link is built but not started.
  explicit SlaveLinkRig(SlaveLinkTimings timings = {}) {
    master->pair(QStringLiteral("slave-1"), token);
    store->add({QStringLiteral("master-1"), master->address().host, master->address().port}, token);
    link = makeLink(timings);
  }
  std::shared_ptr<SlaveMasterLink> makeLink(SlaveLinkTimings timings = {}) {
    SlaveMasterLink::Options options;
    options.timings = timings;
    options.clock = &clock;
    options.timers = &clock;
    options.networkChanges = [this](std::function<void()> onChange) {
      networkChanged = std::move(onChange);
      return std::make_unique<EventSubscription>([] {});
    };
    auto resolver = std::make_shared<MasterResolver>(std::make_shared<HttpMasterIdentityProbe>(&clock), locator);
    return std::make_shared<SlaveMasterLink>(store, resolver, options);
  }
  // A count of 1 means that only the rig still holds the link. A test that keeps its own copy
  // makes this wait run to its ten second limit.
  ~SlaveLinkRig() {
    if (!link) return;
    awaitTask(link->dispose());
    // Steps still in flight (a probe of a master that vanished) hold the
    // link and run on this rig's clock: let them end first.
    waitUntil([&] { return link.use_count() == 1; }, std::chrono::seconds(10));
  }
  bool waitStatus(SlaveLinkStatus status, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return waitUntil([&] { return link->status() == status; }, timeout);
  }
  void startConnected() {
    awaitTask(link->start());
    // A failed assertion leaves only this function, so the test itself runs on unless it checks
    // for the failure.
    ASSERT_TRUE(waitStatus(SlaveLinkStatus::connected)) << slaveLinkStatusName(link->status()).toStdString();
  }
  // Counts ended sessions too, so each new connection raises it.
  std::size_t sessionCount() const { return master->sessions.size(); }
  // Moves the clock to the reconnect and waits for the next session to
  // authenticate.
  bool reconnect() {
    // A negative value is taken as no timer pending. Call this after the link has left
    // `connected`, or the wait below is met at once.
    if (clock.nextDueIn() >= 0) clock.advance(clock.nextDueIn());
    return waitStatus(SlaveLinkStatus::connected);
  }
};

}  // namespace oklavo::testing

// The names the tests of a linked till against its test master use, taken
// together by `using namespace testing::slave_peers;`.
namespace oklavo::testing::slave_peers {
using testing::awaitTask;
using testing::ClientRelayPath;
using testing::launch;
using testing::SlaveLinkRig;
using testing::TestMaster;
using testing::waitUntil;
}  // namespace oklavo::testing::slave_peers
