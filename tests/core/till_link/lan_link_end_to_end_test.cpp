// Two tills built from the link's own parts talk over the LAN transport on
// loopback: a test's minimal master and slave pair through the QR secret,
// open a session with AUTH and exchange signed API requests and answers.
// A third endpoint on the LAN then replays what it saw and forges frames of
// its own; the master refuses each with the reason's close code, and
// neither the paired device's record nor the work done changes.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>

#include "core/till_link/lan_web_socket_transport.h"
#include "core/till_link/link_frame_verifier.h"
#include "core/till_link/link_payload_records.h"
#include "core/till_link/pairing_qr_payload.h"
#include "core/till_link/pairing_token_cipher.h"
#include "core/till_link/signed_message_codec.h"
#include "tests/support/async.h"
#include "tests/support/error_line_capture.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::waitUntil;

// A frame that holds something other than text becomes an empty string, which is also how the
// master records it.
std::string textOf(const LinkFrame& frame) {
  const auto* text = std::get_if<QString>(&frame);
  return text ? text->toStdString() : std::string();
}

// Both ends build their frames through this helper. The request id is held by value here, so the
// view made from it stays valid until the encoder has returned its text.
std::string encodeFrame(std::int64_t counter, const std::string& deviceId, MessageDirection direction,
                        LocalMessageType type, Json payload, std::optional<std::string> requestId, const LinkKey& key) {
  return SignedMessageCodec::encode(
      {counter, deviceId, direction, type, std::move(payload),
       requestId ? std::optional<std::string_view>(*requestId) : std::nullopt},
      key);
}

// The master: one listener, the QR it scanned, its paired devices.
class MiniMaster {
 public:
  // What the master keeps for a paired device from one connection to the next. `lastInbound` is
  // the counter of the last frame accepted, and because it outlives the connection a recorded AUTH
  // can be recognised later. Comparing all members at once shows whether a refused frame changed
  // anything.
  struct Device {
    std::string token;
    std::int64_t lastInbound = 0;
    std::int64_t lastOutbound = 0;
    bool operator==(const Device&) const = default;
  };

  // Port 0 lets the system choose a free port, which address() then reports, so tests running side
  // by side do not collide.
  MiniMaster() : server_(QStringLiteral("mini master"), QWebSocketServer::NonSecureMode) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    // Empties the whole queue on a signal. Each socket goes straight into a unique_ptr, so its
    // life is tied to the session that takes it.
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      while (server_.hasPendingConnections()) accept(std::unique_ptr<QWebSocket>(server_.nextPendingConnection()));
    });
  }

  MasterAddress address() const { return {QStringLiteral("127.0.0.1"), int(server_.serverPort())}; }
  // Replaces a pairing that was still open. A text that does not parse leaves none open, and a
  // PAIR is then refused with 4410.
  void scan(const std::string& qrText) { pending_ = PairingQrPayload::tryParse(qrText); }

  const std::string masterId = "master-1";
  std::map<std::string, Device> devices;
  std::vector<std::string> received;  // every text frame, as it came
  std::vector<int> closeCodes;        // every refusal and end, in order
  int apiRequestsServed = 0;

 private:
  // One connection. `deviceId` is set only when an AUTH has been accepted, and handle() goes by
  // it: without it a frame is treated as a first frame, with it as part of a session. `verifier`
  // can be set without it, namely after a refused AUTH.
  struct Session {
    std::unique_ptr<LanWebSocketTransport> transport;
    std::optional<std::string> deviceId;
    std::unique_ptr<LinkFrameVerifier> verifier;
  };

  void accept(std::unique_ptr<QWebSocket> socket) {
    auto session = std::make_shared<Session>();
    session->transport = LanWebSocketTransport::adopt(std::move(socket));
    sessions_.push_back(session);
    // The session owns the transport that was given this callback. A shared pointer inside the
    // callback could keep the session alive through its own transport, so it holds a weak one; the
    // list above is what keeps the session.
    std::weak_ptr<Session> weak = session;
    session->transport->listen({[this, weak](const LinkFrame& frame) {
                                  if (auto s = weak.lock()) handle(*s, frame);
                                },
                                {}, {}});
  }

  // The code is noted at once, while the close itself is a coroutine whose task is kept in
  // `running_`.
  void closeWith(Session& session, int code) {
    closeCodes.push_back(code);
    running_.push_back(session.transport->close(code));
  }

  // Derived from the stored token at each use. Looking up an unknown id throws, so callers make
  // sure first that the device is paired.
  LinkKey deviceKey(const std::string& deviceId) const {
    return MessageSigner::deriveKey(deviceId, masterId, devices.at(deviceId).token);
  }

  void reply(Session& session, LocalMessageType type, Json payload, std::optional<std::string> requestId) {
    Device& device = devices.at(*session.deviceId);
    // The slave takes only counters above the last it accepted. The number is therefore stored in
    // the device record before the frame is built with it, and the next answer, in this session or
    // a later one, continues from there.
    device.lastOutbound = *SignedMessageCodec::nextCounter(device.lastOutbound, SignedMessageCodec::candidateCounter());
    session.transport->send(QString::fromStdString(encodeFrame(device.lastOutbound, *session.deviceId,
                                                               MessageDirection::masterToSlave, type,
                                                               std::move(payload), std::move(requestId),
                                                               deviceKey(*session.deviceId))));
  }

  // Handles the first frame of a connection itself and passes later ones to serve(). The header is
  // read before any signature is checked, only to choose the branch and the key; nothing from it
  // is stored. The order of the checks gives the codes: 4400 for an unreadable header, 4426 for
  // the version, 4401 for a type other than PAIR or AUTH, 4403 for a device that is not paired,
  // and after that the code for the verifier's reason.
  void handle(Session& session, const LinkFrame& frame) {
    const std::string text = textOf(frame);
    received.push_back(text);
    if (session.deviceId) {
      serve(session, frame);
      return;
    }
    const auto header = SignedMessageCodec::peekHeader(text);
    if (!header) return closeWith(session, 4400);
    if (header->version != 1) return closeWith(session, 4426);
    if (header->type == LocalMessageType::pair) return pair(session, frame, header->deviceId);
    if (header->type != LocalMessageType::auth) return closeWith(session, 4401);
    const auto device = devices.find(header->deviceId);
    if (device == devices.end()) return closeWith(session, 4403);
    // Starts from the stored counter, so an AUTH sent a second time is refused although its
    // signature is right. The same verifier goes on to read the rest of the session.
    session.verifier = std::make_unique<LinkFrameVerifier>(QStringLiteral("MasterSession: "),
                                                           MessageDirection::slaveToMaster, deviceKey(header->deviceId),
                                                           device->second.lastInbound);
    const MessageVerification verdict = session.verifier->read(frame);
    if (const auto* refused = std::get_if<MessageRejected>(&verdict)) return closeWith(session, closeCodeFor(refused->reason));
    const LocalMessageEnvelope& auth = std::get<MessageAccepted>(verdict).envelope;
    // Written only after the frame was accepted, so a refusal leaves the record untouched.
    device->second.lastInbound = auth.counter;
    // From here on the connection counts as a session. It has to be set before reply(), which
    // finds the device and its key through it.
    session.deviceId = auth.deviceId;
    // The nonce is sent back so that the slave can match the answer to its own AUTH; an AUTH
    // without one gets an empty text.
    reply(session, LocalMessageType::authOk, Json{{"nonce", auth.payload.value("nonce", "")}}, auth.requestId);
  }

  // Reads one frame of an open session. A refused frame closes the connection. An accepted one
  // moves the stored counter on, whatever its type, but only API requests are answered.
  void serve(Session& session, const LinkFrame& frame) {
    const MessageVerification verdict = session.verifier->read(frame);
    if (const auto* refused = std::get_if<MessageRejected>(&verdict)) return closeWith(session, closeCodeFor(refused->reason));
    const LocalMessageEnvelope& envelope = std::get<MessageAccepted>(verdict).envelope;
    devices.at(*session.deviceId).lastInbound = envelope.counter;
    if (envelope.type != LocalMessageType::apiRequest) return;
    const auto request = ApiRequestPayload::tryParse(envelope.payload);
    // This answer stands if the payload does not parse: the request still gets a reply under its
    // own id, and it is not counted as served.
    ApiResponsePayload answer = ApiResponsePayload::errorOnly(ApiGatewayErrorCode::BadRequest);
    if (request) {
      ++apiRequestsServed;
      // The path comes back in a header and the body behind "echo:", which shows the test that
      // both arrived unchanged.
      answer = {200, {{QStringLiteral("X-Path"), {request->path}}}, "echo:" + request->body, std::nullopt};
    }
    reply(session, LocalMessageType::apiResponse, answer.toJson(), envelope.requestId);
  }

  // Each refusal here has the same code, so the sender does not learn whether no pairing is open,
  // the device is a different one or the signature is wrong. A refusal leaves the open pairing in
  // place, and only an accepted PAIR uses it up.
  void pair(Session& session, const LinkFrame& frame, const std::string& deviceId) {
    if (!pending_ || pending_->deviceId != deviceId) return closeWith(session, 4410);
    const LinkKey pairingKey = MessageSigner::derivePairingKey(deviceId, pending_->secret);
    // There is no device record to take a counter from yet, so the verifier starts at 0.
    LinkFrameVerifier verifier(QStringLiteral("MasterPairing: "), MessageDirection::slaveToMaster, pairingKey, 0);
    const MessageVerification verdict = verifier.read(frame);
    if (!std::holds_alternative<MessageAccepted>(verdict)) return closeWith(session, 4410);
    const auto requestId = std::get<MessageAccepted>(verdict).envelope.requestId;
    // Has to be derived before the reset below, because the secret goes with the pending pairing.
    const LinkKey encryptionKey = MessageSigner::derivePairingEncryptionKey(deviceId, pending_->secret);
    pending_.reset();
    running_.push_back(grant(session.transport.get(), deviceId, pairingKey, encryptionKey, requestId));
  }

  // The arguments other than the transport are copies, since the coroutine can go on after pair()
  // has returned and its locals are gone. The transport is a plain pointer to one owned by a
  // session, and `sessions_` keeps sessions for as long as the master lives.
  QCoro::Task<void> grant(LanWebSocketTransport* transport, std::string deviceId, LinkKey pairingKey,
                          LinkKey encryptionKey, std::optional<std::string> requestId) {
    const std::string token = MessageSigner::generateToken();
    const std::string tokenEnc = co_await PairingTokenCipher::encrypt(deviceId, encryptionKey, requestId, token);
    // Recorded before PAIR_OK is sent, so a slave that has the answer can open its session at
    // once. Pairing the same device again replaces its token and sets both counters back to 0.
    devices[deviceId] = Device{token, 0, 0};
    transport->send(QString::fromStdString(encodeFrame(SignedMessageCodec::candidateCounter(), deviceId,
                                                       MessageDirection::masterToSlave, LocalMessageType::pairOk,
                                                       Json{{"token_enc", tokenEnc}, {"master_id", masterId}},
                                                       requestId, pairingKey)));
    // A pairing ends its connection with the normal code; the slave opens a new one for its
    // session.
    closeCodes.push_back(1000);
    co_await transport->close(1000);
  }

  QWebSocketServer server_;
  std::optional<PairingQrPayload> pending_;
  std::vector<std::shared_ptr<Session>> sessions_;
  // Declared last and so destroyed first: the tasks go before the sessions whose transports they
  // use.
  std::vector<QCoro::Task<void>> running_;
};

// One end of a LAN conversation, as the test drives it.
struct Endpoint {
  std::unique_ptr<LanWebSocketTransport> transport;
  std::deque<LinkFrame> inbox;
  bool ended = false;

  // The callbacks hold `this`, so an endpoint has to stay where it was constructed and must not be
  // moved. Connecting is awaited here, which lets the test send on the next line.
  explicit Endpoint(const MasterAddress& address) {
    transport = awaitTask(LanWebSocketTransport::connect(address));
    transport->listen({[this](const LinkFrame& frame) { inbox.push_back(frame); }, {}, [this] { ended = true; }});
  }
  void send(const std::string& text) { transport->send(QString::fromStdString(text)); }
  LinkFrame next() {
    // Frames arrive through the event loop, so the wait has to run it. On a timeout the failure is
    // recorded and an empty text is returned, because taking the front of an empty deque is
    // undefined.
    EXPECT_TRUE(waitUntil([&] { return !inbox.empty(); })) << "no frame came";
    if (inbox.empty()) return QString();
    LinkFrame frame = inbox.front();
    inbox.pop_front();
    return frame;
  }
  // The close code the master ended this conversation with.
  std::optional<int> endCode() {
    // The code is read only once the end has been reported, since it is not settled before that.
    EXPECT_TRUE(waitUntil([&] { return ended; })) << "the master did not close";
    return transport->closeCode();
  }
};

// The slave's side of the pairing. It makes up the QR secret itself, while `token` and `masterId`
// arrive with PAIR_OK, so key() must not be called before then.
struct MiniSlave {
  const std::string deviceId = "slave-1";
  const std::string qrSecret = MessageSigner::generateToken();
  std::optional<std::string> token;
  std::string masterId;
  std::int64_t lastOutbound = 0;

  std::string qrText() const { return PairingQrPayload{deviceId, "Kasa 2", qrSecret}.encode(); }
  std::int64_t nextCounter() {
    // Every number handed out is stored as the new last one, because the master refuses a counter
    // that is not above the one before.
    lastOutbound = *SignedMessageCodec::nextCounter(lastOutbound, SignedMessageCodec::candidateCounter());
    return lastOutbound;
  }
  LinkKey key() const { return MessageSigner::deriveKey(deviceId, masterId, *token); }
};

TEST(LanLinkEndToEndTest, PairedTillsExchangeSignedMessagesAndAThirdEndpointChangesNothing) {
  // Set up before the first connection, so that error lines from the pairing onwards are caught.
  testing::ErrorLineCapture errors;
  MiniMaster master;
  MiniSlave slave;

  // Pairing: the master scans the slave's QR; PAIR and PAIR_OK are signed
  // with the key both derive from its secret, and the device token travels
  // encrypted.
  master.scan(slave.qrText());
  {
    Endpoint pairing(master.address());
    const LinkKey pairingKey = MessageSigner::derivePairingKey(slave.deviceId, slave.qrSecret);
    pairing.send(encodeFrame(SignedMessageCodec::candidateCounter(), slave.deviceId, MessageDirection::slaveToMaster,
                             LocalMessageType::pair, Json::object(), "pair-1", pairingKey));
    LinkFrameVerifier verifier(QStringLiteral("SlavePairing: "), MessageDirection::masterToSlave, pairingKey, 0);
    const MessageVerification verdict = verifier.read(pairing.next());
    ASSERT_TRUE(std::holds_alternative<MessageAccepted>(verdict));
    const LocalMessageEnvelope& pairOk = std::get<MessageAccepted>(verdict).envelope;
    EXPECT_EQ(pairOk.type, LocalMessageType::pairOk);
    slave.masterId = pairOk.payload.at("master_id").get<std::string>();
    // Decryption takes the device id and the request id that went into the encryption, so the id
    // here has to be the one PAIR was sent with.
    slave.token = awaitTask(PairingTokenCipher::decrypt(
        slave.deviceId, pairOk.payload.at("token_enc").get<std::string>(),
        MessageSigner::derivePairingEncryptionKey(slave.deviceId, slave.qrSecret), std::string("pair-1")));
    ASSERT_TRUE(slave.token);
    EXPECT_EQ(pairing.endCode(), 1000);
  }
  ASSERT_EQ(master.devices.count(slave.deviceId), 1u);
  EXPECT_EQ(master.devices.at(slave.deviceId).token, *slave.token);

  // The session: AUTH, then signed API requests and their answers.
  Endpoint session(master.address());
  // One verifier reads every answer of this session in turn, up to the exchange after the refused
  // frames. It starts at 0, as nothing has been accepted yet.
  LinkFrameVerifier fromMaster(QStringLiteral("SlaveLink: "), MessageDirection::masterToSlave, slave.key(), 0);
  const std::string nonce = MessageSigner::generateNonce();
  session.send(encodeFrame(slave.nextCounter(), slave.deviceId, MessageDirection::slaveToMaster, LocalMessageType::auth,
                           Json{{"nonce", nonce}}, std::nullopt, slave.key()));
  {
    const MessageVerification verdict = fromMaster.read(session.next());
    ASSERT_TRUE(std::holds_alternative<MessageAccepted>(verdict));
    EXPECT_EQ(std::get<MessageAccepted>(verdict).envelope.type, LocalMessageType::authOk);
    EXPECT_EQ(std::get<MessageAccepted>(verdict).envelope.payload.at("nonce"), nonce);
  }
  // Sends one request and takes the next frame as its answer, so exchanges must follow one
  // another. The result is nullopt both for a frame the verifier refuses and for a payload that
  // does not parse.
  const auto exchange = [&](const std::string& requestId, const QString& path) -> std::optional<ApiResponsePayload> {
    const ApiRequestPayload request{QStringLiteral("POST"), path, {}, QByteArray("{\"total\":12.5}")};
    session.send(encodeFrame(slave.nextCounter(), slave.deviceId, MessageDirection::slaveToMaster,
                             LocalMessageType::apiRequest, request.toJson(), requestId, slave.key()));
    const MessageVerification verdict = fromMaster.read(session.next());
    if (!std::holds_alternative<MessageAccepted>(verdict)) return std::nullopt;
    const LocalMessageEnvelope& answer = std::get<MessageAccepted>(verdict).envelope;
    EXPECT_EQ(answer.type, LocalMessageType::apiResponse);
    EXPECT_EQ(answer.requestId, requestId);
    return ApiResponsePayload::tryParse(answer.payload);
  };
  for (int k = 0; k < 3; ++k) {
    const auto answer = exchange("req-" + std::to_string(k), QStringLiteral("/api/sales/%1").arg(k));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, QByteArray("echo:{\"total\":12.5}"));
    EXPECT_EQ(answer->headers, (LinkHttpHeaders{{QStringLiteral("X-Path"), {QStringLiteral("/api/sales/%1").arg(k)}}}));
  }
  ASSERT_EQ(master.apiRequestsServed, 3);
  // By now the master has received PAIR, AUTH and three requests, five frames in all. Index 1 is
  // thus the AUTH, and the last one is the request for /api/sales/2.
  ASSERT_GE(master.received.size(), 5u);
  const std::string seenAuth = master.received[1];
  const std::string seenRequest = master.received.back();

  // A third endpoint on the LAN: what it replays or forges is refused with
  // the reason's code and changes nothing on the master.
  const MiniMaster::Device deviceBefore = master.devices.at(slave.deviceId);
  const std::size_t closesBefore = master.closeCodes.size();
  const std::string guessedToken = MessageSigner::generateToken();
  // One frame, sent first on a connection of its own, and the code the master has to close with.
  struct Attack {
    const char* name;
    std::string frame;
    int expectedCode;
  };
  // The two replays part ways early. The AUTH carries a good signature but a counter behind the
  // three requests taken since, hence 4425; the request is stopped by its type as a first frame,
  // hence 4401. Two forged AUTH frames use a counter 1'000'000 above the current candidate, so the
  // counter cannot be what refuses them: one has the wrong key, the other is signed for the
  // opposite direction.
  const std::vector<Attack> attacks = {
      {"replayed AUTH", seenAuth, 4425},
      {"replayed API request as the first frame", seenRequest, 4401},
      {"AUTH signed with a guessed token",
       encodeFrame(SignedMessageCodec::candidateCounter() + 1'000'000, slave.deviceId, MessageDirection::slaveToMaster,
                   LocalMessageType::auth, Json{{"nonce", "n"}}, std::nullopt,
                   MessageSigner::deriveKey(slave.deviceId, master.masterId, guessedToken)),
       4401},
      {"AUTH of the master's own direction",
       encodeFrame(SignedMessageCodec::candidateCounter() + 1'000'000, slave.deviceId, MessageDirection::masterToSlave,
                   LocalMessageType::auth, Json{{"nonce", "n"}}, std::nullopt, slave.key()),
       4401},
      {"PAIR with a guessed secret",
       encodeFrame(SignedMessageCodec::candidateCounter(), slave.deviceId, MessageDirection::slaveToMaster,
                   LocalMessageType::pair, Json::object(), "pair-2",
                   MessageSigner::derivePairingKey(slave.deviceId, guessedToken)),
       4410},
      {"AUTH of a device that is not paired",
       encodeFrame(SignedMessageCodec::candidateCounter(), "slave-9", MessageDirection::slaveToMaster,
                   LocalMessageType::auth, Json{{"nonce", "n"}}, std::nullopt,
                   MessageSigner::deriveKey("slave-9", master.masterId, guessedToken)),
       4403},
      {"version 2", [&] {
         // Changing the version also breaks the signature. The expected 4426 shows that the
         // version is judged from the header, before any signature is checked.
         Json frame = Json::parse(seenAuth);
         frame["v"] = 2;
         return frame.dump();
       }(),
       4426},
      {"not JSON", "{\"v\":1,", 4400},
  };
  for (const Attack& attack : attacks) {
    SCOPED_TRACE(attack.name);
    Endpoint intruder(master.address());
    intruder.send(attack.frame);
    // Waiting for the close comes first, because only then is the master done with the frame and
    // the checks below mean something.
    EXPECT_EQ(intruder.endCode(), attack.expectedCode);
    EXPECT_TRUE(intruder.inbox.empty()) << "the master answered the intruder";
    EXPECT_EQ(master.devices.at(slave.deviceId), deviceBefore);
    // Neither the unknown "slave-9" nor the PAIR with the guessed secret may have added a device.
    EXPECT_EQ(master.devices.size(), 1u);
    EXPECT_EQ(master.apiRequestsServed, 3);
  }
  // One more close for each case and no other; the list would be longer if the paired session had
  // been closed as well.
  EXPECT_EQ(master.closeCodes.size(), closesBefore + attacks.size());

  // The refusals were logged without anything of the frames.
  for (const QString& line : errors.captured()) {
    EXPECT_FALSE(line.contains(QString::fromStdString(*slave.token))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("/api/sales"))) << line.toStdString();
  }

  // The paired slave's session runs on unharmed.
  const auto after = exchange("req-after", QStringLiteral("/api/after"));
  // The connection opened before the refused frames is used again, with no new pairing and no new
  // AUTH.
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  EXPECT_EQ(master.apiRequestsServed, 4);
  EXPECT_FALSE(session.ended);
}

}  // namespace
}  // namespace oklavo
