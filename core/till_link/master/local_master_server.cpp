/*
 * Runs the master's end of the till link, from a fresh transport to a signed session and its end.
 * Frames of one transport are queued and handled one at a time: the first one pairs, answers a
 * wake question or authenticates, and later ones are verified, counted and dispatched. sessions_
 * holds the live connection of each till, while a replacement waits in pendingReplacements_ until
 * its first verified frame. An inbound counter is recorded before its frame is acted on, and sends
 * take turns, so their counters leave in order. Coroutines hold the server or the transport record
 * by shared pointer, because either may be dropped while they wait.
 */
#include "core/till_link/master/local_master_server.h"

#include <nlohmann/json.hpp>

#include "core/config/locator.h"
#include "core/till_link/master/master_error_text.h"
#include "core/diagnostics/log_categories.h"
#include "core/till_link/card_collection_records.h"
#include "core/till_link/master/master_api_request_handler.h"
#include "core/till_link/master/master_collection_request_handler.h"
#include "core/till_link/master/master_pairing_service.h"
#include "core/till_link/master/master_payment_request_handler.h"
#include "core/till_link/master/master_request_deduplicator.h"
#include "core/till_link/master/master_settings_repository.h"
#include "core/till_link/master/paired_device_registry.h"
#include "core/till_link/link_frame_verifier.h"
#include "core/till_link/pairing_token_cipher.h"
#include "core/till_link/relay_hub_transport.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

void logLine(const QString& line) { ProjectLogger::info(lcTillLink(), line); }

// A device id as it may appear in a log line: cut and escaped.
QString idText(const QString& id) { return networkLogText(id, 80); }


bool isRelay(const LinkTransport& transport) { return dynamic_cast<const relay::RelayHubTransport*>(&transport); }

// A flag counts when it is a real JSON boolean: a missing one, a number or the text "true" reads
// as false.
bool payloadFlag(const Json& payload, const char* name) {
  const auto it = payload.find(name);
  return it != payload.end() && it->is_boolean() && it->get<bool>();
}

// The length is counted in UTF-16 units after conversion to QString, not in bytes, and must be 1
// to 64. Anything else counts as no nonce.
std::optional<std::string> nonceOf(const Json& payload) {
  const auto it = payload.find("nonce");
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  const std::string nonce = it->get<std::string>();
  const qsizetype units = QString::fromStdString(nonce).size();
  if (units < 1 || units > 64) return std::nullopt;
  return nonce;
}

// Blank text becomes no value, so the field is left out of the payload. Trimming comes before the
// cut, so leading blanks do not use up the 64 units.
std::optional<QString> trimmedIdentityText(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const QString trimmed = value->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed.left(64);
}


}  // namespace

// ---- MasterConnection -------------------------------------------------------

MasterConnection::MasterConnection(QString deviceId, std::shared_ptr<LinkTransport> transport, LinkKey key,
                                   std::shared_ptr<PairedDeviceRegistry> registry, qint64 lastInboundCounter,
                                   Clock* clock)
    : deviceId_(std::move(deviceId)),
      transport_(std::move(transport)),
      key_(key),
      registry_(std::move(registry)),
      lastInbound_(lastInboundCounter),
      clock_(clock) {}

// Signs and sends one message; false means it was not handed to the transport, and true does not
// mean that the till received it. Errors of the registry, the codec and the transport become
// false, so callers need no handler of their own.
QCoro::Task<bool> MasterConnection::send(LocalMessageType type, Json payload, std::optional<QString> requestId) {
  // One send at a time: without the turn, two sends waiting in the registry could put a higher
  // counter on the wire before a lower one.
  auto turn = sends_.enter();
  co_await turn.ready();
  // Checked again after each wait below, because the connection may be closed while this send is
  // suspended.
  if (closed_) co_return false;
  if (inboundFlushed_) {
    // A copy, since the next API request may replace the member while this send waits on it.
    const Completer<bool> flushed = *inboundFlushed_;
    // A failed flush means that the accepted counter may be missing after a restart, and the same
    // frame could then be accepted again. The session ends instead of answering.
    if (!co_await flushed.task()) {
      logLine(QStringLiteral("LocalMaster: sayac diske yazilamadi, oturum kapatiliyor"));
      co_await close(4400);
      co_return false;
    }
    if (closed_) co_return false;
  }
  try {
    // The clock's milliseconds are merely a proposal. The counter put on the frame is the one the
    // registry returns, which is awaited before anything is signed.
    const qint64 candidate = clockOr(clock_).nowMs();
    const qint64 counter = co_await registry_->reserveOutboundCounter(deviceId_, candidate);
    if (closed_) co_return false;
    const std::string device = deviceId_.toStdString();
    std::optional<std::string> request;
    if (requestId) request = requestId->toStdString();
    EncodeArguments arguments;
    arguments.counter = counter;
    arguments.deviceId = device;
    arguments.direction = MessageDirection::masterToSlave;
    arguments.type = type;
    arguments.payload = std::move(payload);
    if (request) arguments.requestId = *request;
    const std::string frame = SignedMessageCodec::encode(arguments, key_);
    transport_->send(QString::fromStdString(frame));
    co_return true;
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<void> MasterConnection::close(std::optional<int> code) {
  if (closed_) co_return;
  // Set before the wait, so a second close returns at once and the first code stands, and a send
  // that is still waiting sees the closed state when it resumes.
  closed_ = true;
  try {
    co_await transport_->close(code);
  } catch (...) {
  }
}

// Checks a frame without recording it: the counter moves only in the two accept methods, so one of
// them must run before the next frame is verified.
MessageVerification MasterConnection::verifyInbound(const QString& frame) const {
  MessageVerification result =
      SignedMessageCodec::verify(MessageDirection::slaveToMaster, key_, lastInbound_, frame.toStdString());
  if (const auto* accepted = std::get_if<MessageAccepted>(&result)) {
    // The signature fits this till's key but the frame names another till, so it is refused as if
    // the signature were wrong.
    if (QString::fromStdString(accepted->envelope.deviceId) != deviceId_) {
      return MessageRejected{MessageRejectReason::badSignature};
    }
  }
  return result;
}

namespace {

// Turns the flush into a yes or no for the waiting send. It runs detached, so it holds the
// registry itself and reports a failure through the completer instead of throwing.
QCoro::Task<void> flushInto(std::shared_ptr<PairedDeviceRegistry> registry, Completer<bool> done) {
  bool flushed = true;
  try {
    co_await registry->flushWrites();
  } catch (...) {
    flushed = false;
  }
  // The answer held back for this flush leaves at once, not a turn of the
  // event loop later.
  done.completeNow(flushed);
}

}  // namespace

QCoro::Task<void> MasterConnection::acceptInbound(const LocalMessageEnvelope& envelope) {
  const qint64 counter = envelope.counter;
  // The larger value is kept, so the mark cannot go back: with 12 stored, a counter of 10 leaves
  // 12. Memory is updated ahead of the write, so a failed write does not undo the mark.
  lastInbound_ = std::max(lastInbound_, counter);
  // Stored before the frame is acted on: a failure here refuses the frame.
  co_await registry_->recordInboundCounter(deviceId_, counter);
}

// The quicker way for API requests: the write is still awaited here, but its flush to the disk
// runs beside the forwarding. The answer is held back in send() instead.
QCoro::Task<void> MasterConnection::acceptInboundFlushingLater(const LocalMessageEnvelope& envelope) {
  const qint64 counter = envelope.counter;
  lastInbound_ = std::max(lastInbound_, counter);
  co_await registry_->recordInboundCounterBeforeFlush(deviceId_, counter);
  // A flush begun after this write covers it and every write before it.
  Completer<bool> flushed;
  // Set before the flush starts and before the request is dispatched, so an answer produced at
  // once still finds it and waits.
  inboundFlushed_ = flushed;
  unawaited(flushInto(registry_, flushed));
}

// ---- Serving transports -----------------------------------------------------

struct LocalMasterServer::Served {
  // Owned here; the transport's callbacks point back weakly, so the two do not keep each other
  // alive.
  std::shared_ptr<LinkTransport> transport;
  // Null until admit() accepts the till, which is how the rest of the code tells a transport that
  // has not authenticated.
  std::shared_ptr<MasterConnection> session;
  // Frames that arrive while an earlier one is being handled wait here in order.
  std::deque<LinkFrame> queue;
  // True while a drain loop runs, so that a second one is not started and the record is not erased
  // under the first.
  bool running = false;
  // The transport has reported its end. Whichever of onEnd and drain finishes last removes the
  // record.
  bool ended = false;
  // The end has been decided but may not be reported yet; frames still in the queue are dropped.
  bool closing = false;
  TimerHandle firstFrameTimer;
  TimerHandle pingTimer;
};

namespace {

// Lets the relay code reach this server through its own small interface. The server owns the port,
// so the port refers back weakly; a strong pointer would keep both alive for good. Once the server
// is gone, a new endpoint is ignored and no relay session is reported.
class RelayPort final : public relay::LocalMasterServer {
 public:
  explicit RelayPort(std::weak_ptr<oklavo::LocalMasterServer> server) : server_(std::move(server)) {}
  void serveTransport(std::shared_ptr<relay::RelayPairingEndpoint> endpoint) override {
    if (auto server = server_.lock()) server->serveTransport(std::make_shared<relay::RelayHubTransport>(endpoint));
  }
  bool hasRelaySession() const override {
    auto server = server_.lock();
    return server && server->hasRelayConnection();
  }

 private:
  std::weak_ptr<oklavo::LocalMasterServer> server_;
};

}  // namespace

LocalMasterServer::LocalMasterServer(Options options)
    : options_(std::move(options)), clock_(clockOr(options_.clock)), timers_(timersOr(options_.timers)) {}

LocalMasterServer::~LocalMasterServer() = default;

std::shared_ptr<relay::LocalMasterServer> LocalMasterServer::relayPort() {
  // Made on first use and not in the constructor, where weak_from_this() would still be empty. The
  // server must be owned by a shared_ptr.
  if (!relayPort_) relayPort_ = std::make_shared<RelayPort>(weak_from_this());
  return relayPort_;
}

void LocalMasterServer::serveTransport(std::shared_ptr<LinkTransport> transport) {
  auto served = std::make_shared<Served>();
  served->transport = std::move(transport);
  // After stop() a transport is turned away with 4503 before it is listed or listened to.
  if (stopped_) {
    unawaited(served->transport->close(4503));
    return;
  }
  // This set keeps the record alive between frames, as the timers and callbacks below hold it
  // weakly.
  served_.insert(served);
  std::weak_ptr<LocalMasterServer> weak = weak_from_this();
  std::weak_ptr<Served> weakServed = served;
  // The limit runs until a session is set, not just until a frame arrives, so a slow sign-in
  // counts against it too. Refusing, pairing, waking and admitting cancel it.
  served->firstFrameTimer = timers_.singleShot(kFirstFrameTimeoutMs, [weak, weakServed] {
    auto server = weak.lock();
    auto s = weakServed.lock();
    if (server && s && !s->session && !s->ended) unawaited(s->transport->close(4408));
  });
  if (isRelay(*served->transport)) {
    served->pingTimer = timers_.repeating(kRelayPingMs, [weakServed] {
      auto s = weakServed.lock();
      // Nothing is sent before the till has authenticated or after its session closed, nor while
      // the relay link itself is down. LAN transports get no such timer.
      if (!s || !s->session || s->session->isClosed()) return;
      const auto* relayTransport = dynamic_cast<const relay::RelayHubTransport*>(s->transport.get());
      if (relayTransport && relayTransport->isRelayLinkUp()) unawaited(s->session->send(LocalMessageType::ping));
    });
  }
  served->transport->listen({[weak, weakServed](const LinkFrame& frame) {
                               auto server = weak.lock();
                               auto s = weakServed.lock();
                               if (server && s) server->onFrame(s, frame);
                             },
                             {},
                             [weak, weakServed] {
                               auto server = weak.lock();
                               auto s = weakServed.lock();
                               if (server && s) server->onEnd(s);
                             }});
}

// A transport that is being refused still counts until its end is reported, because only the
// session and the ended flag are looked at.
std::size_t LocalMasterServer::lanTransportsWaitingForAuth() const {
  std::size_t n = 0;
  for (const std::shared_ptr<Served>& served : served_) {
    if (!served->session && !served->ended && !isRelay(*served->transport)) ++n;
  }
  return n;
}

void LocalMasterServer::onFrame(const std::shared_ptr<Served>& served, LinkFrame frame) {
  if (served->ended) return;
  // Queued even when nothing is running, so that there is one path for frames. A single drain
  // keeps them in order, which the rising counters depend on.
  served->queue.push_back(std::move(frame));
  if (!served->running) unawaited(drain(served));
}

void LocalMasterServer::onEnd(const std::shared_ptr<Served>& served) {
  served->ended = true;
  served->firstFrameTimer.cancel();
  served->pingTimer.cancel();
  retire(served);
  // A running drain still uses the record and erases it itself when it is done.
  if (!served->running) served_.erase(served);
}

QCoro::Task<void> LocalMasterServer::drain(std::shared_ptr<Served> served) {
  // Keeps the server alive for the whole loop, including the waits inside the handlers.
  auto self = shared_from_this();
  served->running = true;
  while (!served->queue.empty()) {
    LinkFrame frame = std::move(served->queue.front());
    served->queue.pop_front();
    // A frame after the session was closed, or after a refusal, is dropped.
    if (served->closing || (served->session && served->session->isClosed())) continue;
    // The failure is noted and handled after the catch block, because C++ does not allow co_await
    // inside a handler. A handler that throws, for instance because the counter could not be
    // stored, costs the till its connection.
    bool failed = false;
    try {
      co_await handleFrame(served, std::move(frame));
    } catch (...) {
      failed = true;
      logLine(QStringLiteral("LocalMaster: cerceve islenemedi ") + errorTypeName(std::current_exception()));
    }
    if (failed) co_await reject(served, 4400);
  }
  // There is no wait between the last look at the queue and this line, so a frame cannot arrive in
  // between and be left without a drain.
  served->running = false;
  if (served->ended) {
    // A session that arose during the last handlings is retired too.
    retire(served);
    served_.erase(served);
  }
}

QCoro::Task<void> LocalMasterServer::reject(std::shared_ptr<Served> served, int code) {
  // Set before the waits, so that frames queued meanwhile are dropped. With a session the close
  // goes through it, which also stops its pending sends; without one the transport is closed
  // directly.
  served->closing = true;
  served->firstFrameTimer.cancel();
  if (served->session) {
    co_await served->session->close(code);
  } else {
    try {
      co_await served->transport->close(code);
    } catch (...) {
    }
  }
}

QCoro::Task<void> LocalMasterServer::handleFrame(std::shared_ptr<Served> served, LinkFrame frame) {
  const QString* text = std::get_if<QString>(&frame);
  // Frames must be text; a binary one is refused.
  if (!text) co_return co_await reject(served, 4400);
  const qsizetype limit = isRelay(*served->transport) ? kMaxRelayFrame : kMaxLanFrame;
  // Checked before any parsing or signature work. The size is in UTF-16 units, and the limit
  // depends on whether the till came through the relay or the LAN.
  if (text->size() > limit) co_return co_await reject(served, 4413);
  if (!served->session) co_return co_await handleFirstFrame(served, *text);

  std::shared_ptr<MasterConnection> session = served->session;
  MessageVerification verdict = session->verifyInbound(*text);
  if (const auto* refused = std::get_if<MessageRejected>(&verdict)) {
    co_return co_await reject(served, closeCodeFor(refused->reason));
  }
  // Moved on, not copied: an API request's payload holds the call's body.
  LocalMessageEnvelope envelope = std::move(std::get<MessageAccepted>(verdict).envelope);
  if (envelope.type == LocalMessageType::apiRequest) {
    // The call is forwarded while its counter goes to the disk; the answer
    // waits for it.
    co_await session->acceptInboundFlushingLater(envelope);
  } else {
    co_await session->acceptInbound(envelope);
  }
  // The session may have been closed while the counter was stored. The frame then stays counted
  // but is not acted on.
  if (session->isClosed()) co_return;
  // Before dispatch, because the request services answer live sessions alone: a parked session
  // must have taken its place by then, or the answer to its first request would be dropped.
  confirmReplacement(session);
  co_await dispatch(session, std::move(envelope));
}

QCoro::Task<void> LocalMasterServer::handleFirstFrame(std::shared_ptr<Served> served, QString frame) {
  const std::string raw = frame.toStdString();
  // The header is read before any signature is checked. It serves to choose the branch and the
  // keys to try; admission rests on the verification further down.
  const std::optional<UnverifiedHeader> header = SignedMessageCodec::peekHeader(raw);
  if (!header || header->deviceId.empty()) co_return co_await reject(served, 4400);
  if (header->version != 1) co_return co_await reject(served, 4426);
  const QString deviceId = QString::fromStdString(header->deviceId);
  // Pairing and waking branch off before the credentials are read, since a till that is still
  // pairing has none yet.
  if (header->type == LocalMessageType::pair) co_return co_await pair(served, frame, deviceId);
  if (header->type == LocalMessageType::wake) co_return co_await answerWake(served, deviceId);

  const std::optional<DeviceCredentials> credentials = co_await options_.registry->credentialsFor(deviceId);
  if (!credentials) {
    logLine(QStringLiteral("LocalMaster: bağlantı reddedildi device=%1 sebep=kayıtsız").arg(idText(deviceId)));
    co_return co_await authReject(served, frame, 4403);
  }
  // The current key stands at index 0 and earlier ones follow, so a winner above 0 means that the
  // till still uses an old key.
  std::vector<LinkKey> keys{credentials->currentKey};
  for (const LinkKey& previous : credentials->previousKeys()) keys.push_back(previous);
  std::shared_ptr<MasterConnection> candidate;
  MessageVerification verdict = MessageRejected{MessageRejectReason::badSignature};
  std::size_t winner = 0;
  // Just a bad signature leads on to the next key; any other refusal ends the search and is
  // reported as it is. With a current key and one earlier key, a frame signed by the earlier one
  // fails at i = 0 and passes at i = 1, so winner is 1 and previousKeyWon is true.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    candidate = std::make_shared<MasterConnection>(deviceId, served->transport, keys[i], options_.registry,
                                                   credentials->lastInboundCounter, options_.clock);
    verdict = candidate->verifyInbound(frame);
    winner = i;
    const auto* refused = std::get_if<MessageRejected>(&verdict);
    if (!refused || refused->reason != MessageRejectReason::badSignature) break;
  }
  if (const auto* refused = std::get_if<MessageRejected>(&verdict)) {
    logLine(QStringLiteral("LocalMaster: AUTH reddedildi device=%1 sebep=%2 lastInbound=%3 rawLen=%4")
                .arg(idText(deviceId), rejectReasonName(refused->reason))
                .arg(credentials->lastInboundCounter)
                .arg(frame.size()));
    co_return co_await authReject(served, frame, closeCodeFor(refused->reason));
  }
  const LocalMessageEnvelope envelope = std::get<MessageAccepted>(verdict).envelope;
  if (envelope.type != LocalMessageType::auth) co_return co_await reject(served, 4401);
  // admit() reads the nonce without a further check when it builds the AUTH_OK payload, so a frame
  // without a valid one must stop here.
  if (!nonceOf(envelope.payload)) {
    logLine(QStringLiteral("LocalMaster: AUTH reddedildi device=%1 sebep=nonceYok").arg(idText(deviceId)));
    co_return co_await reject(served, 4401);
  }
  const bool previousKeyWon = winner > 0;
  const bool hadPrevious = keys.size() > 1;
  co_await admit(served, candidate, envelope, previousKeyWon, hadPrevious);
}

// Refuses a till during sign-in. Over the relay the code is also sent as a notice tied to the
// nonce of the till's own AUTH, ahead of the close; without a nonce, or on the LAN, the transport
// is simply closed.
QCoro::Task<void> LocalMasterServer::authReject(std::shared_ptr<Served> served, QString frame, int code) {
  if (isRelay(*served->transport)) {
    const std::optional<std::string> nonce = AuthRejectNotice::authNonceOf(frame.toStdString());
    if (nonce) {
      try {
        served->transport->send(QString::fromStdString(AuthRejectNotice::encode(code, *nonce)));
      } catch (...) {
        logLine(QStringLiteral("LocalMaster: ret bildirimi gönderilemedi"));
      }
    }
  }
  co_await reject(served, code);
}

// Takes a verified AUTH to a session: record its counter, settle old keys, settle the hold, check
// the limit, then go live or park, and finally answer. The order matters, and each wait may let
// another connection of the same till change the lists.
QCoro::Task<void> LocalMasterServer::admit(std::shared_ptr<Served> served, std::shared_ptr<MasterConnection> session,
                                           LocalMessageEnvelope auth, bool previousKeyWon, bool hadPreviousKeys) {
  const QString deviceId = session->deviceId();
  const QString shownId = idText(deviceId);
  co_await session->acceptInbound(auth);
  // A till that signed in with an old key may not have received the new token, so the old keys
  // stay valid. They are retired once the current key has been used.
  if (previousKeyWon) {
    logLine(QStringLiteral("LocalMaster: önceki eşleşme anahtarıyla kabul edildi device=%1").arg(shownId));
  } else if (hadPreviousKeys) {
    co_await options_.registry->retirePreviousToken(deviceId);
  }
  // Must come before the hold check below: a till that asks to resume lifts its own hold and is
  // then admitted in the same attempt.
  if (payloadFlag(auth.payload, "resume")) {
    const bool heldBefore = co_await options_.settings->isHeld(deviceId);
    if (heldBefore) {
      logLine(QStringLiteral("LocalMaster: cihaz bağlanmak istedi, bekletme kaldırıldı device=%1").arg(shownId));
      co_await options_.settings->setHeld(deviceId, false);
    }
  }
  const bool held = co_await options_.settings->isHeld(deviceId);
  if (held) {
    logLine(QStringLiteral("LocalMaster: bağlantı reddedildi device=%1 sebep=bekletmede").arg(shownId));
    // A held till is told to disconnect before the close. The session was not listed, so no
    // connected or disconnected event is emitted for it.
    served->closing = true;
    served->firstFrameTimer.cancel();
    co_await session->send(LocalMessageType::disconnect);
    co_await session->close(1000);
    co_return;
  }
  const auto existing = std::find_if(sessions_.begin(), sessions_.end(),
                                     [&](const auto& s) { return s->deviceId() == deviceId; });
  const bool hasLive = existing != sessions_.end();
  // A till that already has a session skips the limit, as it takes its own place and adds none.
  if (!hasLive && options_.slaveLimit) {
    const std::optional<int> limit = co_await options_.slaveLimit();
    // With a limit of 3 and 3 sessions, a further till is refused; with 2 it is admitted. No value
    // from the source means no limit.
    if (limit && qsizetype(sessions_.size()) >= *limit) {
      logLine(QStringLiteral("LocalMaster: bağlantı reddedildi device=%1 sebep=sınır bağlı=%2 limit=%3")
                  .arg(shownId)
                  .arg(sessions_.size())
                  .arg(*limit));
      served->closing = true;
      served->firstFrameTimer.cancel();
      co_await session->close(4412);
      co_return;
    }
  }
  // The live session may have changed while the limit was read.
  const auto live = std::find_if(sessions_.begin(), sessions_.end(),
                                 [&](const auto& s) { return s->deviceId() == deviceId; });
  // A till that announces a replacement while its old session is open keeps the old one for now,
  // so requests under way can still be answered there. If the old one is gone or closed, the new
  // session goes live at once.
  const bool parked = live != sessions_.end() && !(*live)->isClosed() && payloadFlag(auth.payload, "replacing");
  // From here on further frames go through the session's verification, and retire() can find the
  // session when the transport ends.
  served->session = session;
  served->firstFrameTimer.cancel();
  if (parked) {
    // One replacement may wait per till. The newer is stored first and the earlier closed after,
    // so the earlier one's end does not remove the newer entry.
    std::shared_ptr<MasterConnection> earlier = pendingReplacements_.take(deviceId);
    pendingReplacements_.insert(deviceId, session);
    if (earlier) unawaited(earlier->close(1000));
  } else {
    std::shared_ptr<MasterConnection> displaced;
    if (live != sessions_.end()) {
      displaced = *live;
      // Taken off the list before it is closed, so its end finds it no longer live and emits no
      // deviceDisconnected for a till that is still there.
      sessions_.erase(live);
    }
    sessions_.push_back(session);
    logLine(QStringLiteral("LocalMaster: baglandi device=%1 yol=dogrudan toplam=%2").arg(shownId).arg(sessions_.size()));
    // The till has come, so a wake request for it is fulfilled.
    wakeRequests_.remove(deviceId);
    if (displaced) unawaited(displaced->close(4409));
  }
  Json ok = Json::object();
  // Echoes the nonce of the AUTH, so the till can match the answer to its own attempt.
  ok["nonce"] = *nonceOf(auth.payload);
  std::optional<QString> requestId;
  if (auth.requestId) requestId = QString::fromStdString(*auth.requestId);
  co_await session->send(LocalMessageType::authOk, std::move(ok), requestId);
  co_await options_.registry->touchLastSeen(deviceId);
  logLine(QStringLiteral("LocalMaster: slave bağlandı device=%1 degisimBekliyor=%2").arg(shownId, boolText(parked)));
  // A parked session is not announced yet; confirmReplacement() emits the event when it takes
  // over.
  if (!parked) {
    MasterServerEvent event;
    event.kind = MasterServerEvent::Kind::deviceConnected;
    event.deviceId = deviceId;
    emitEvent(std::move(event));
  }
}

void LocalMasterServer::confirmReplacement(const std::shared_ptr<MasterConnection>& session) {
  const QString deviceId = session->deviceId();
  const auto pending = pendingReplacements_.constFind(deviceId);
  // Runs for every accepted frame of a session, so the usual case leaves here: nothing is parked
  // for the till, or what is parked is another session.
  if (pending == pendingReplacements_.cend() || *pending != session) return;
  pendingReplacements_.remove(deviceId);
  std::shared_ptr<MasterConnection> displaced;
  const auto live = std::find_if(sessions_.begin(), sessions_.end(),
                                 [&](const auto& s) { return s->deviceId() == deviceId; });
  if (live != sessions_.end()) {
    displaced = *live;
    // As in admit(), the old session leaves the list before its close, so the change does not look
    // like a disconnection.
    sessions_.erase(live);
  }
  sessions_.push_back(session);
  logLine(QStringLiteral("LocalMaster: baglandi device=%1 yol=degisim toplam=%2").arg(idText(deviceId)).arg(sessions_.size()));
  wakeRequests_.remove(deviceId);
  if (displaced && displaced != session) unawaited(displaced->close(4409));
  MasterServerEvent event;
  event.kind = MasterServerEvent::Kind::deviceConnected;
  event.deviceId = deviceId;
  emitEvent(std::move(event));
}

// May run twice for one transport, from onEnd and again at the end of drain. The second run no
// longer finds the session in the list, so the disconnected event is emitted once.
void LocalMasterServer::retire(const std::shared_ptr<Served>& served) {
  const std::shared_ptr<MasterConnection> session = served->session;
  if (!session) return;
  session->markClosed();
  const QString deviceId = session->deviceId();
  // Compared by session and not by till id alone, so a newer replacement of the same till stays
  // parked.
  if (pendingReplacements_.value(deviceId) == session) pendingReplacements_.remove(deviceId);
  const auto live = std::find(sessions_.begin(), sessions_.end(), session);
  const bool wasLive = live != sessions_.end();
  logLine(QStringLiteral("LocalMaster: retire device=%1 esles=%2").arg(idText(deviceId), boolText(wasLive)));
  // A replaced, parked or stopped session ends silently: the till's status and connection belong
  // to the live session.
  if (!wasLive) return;
  sessions_.erase(live);
  statuses_.remove(deviceId);
  MasterServerEvent event;
  event.kind = MasterServerEvent::Kind::deviceDisconnected;
  event.deviceId = deviceId;
  emitEvent(std::move(event));
}

// Both tests are needed: a closed session stays listed until its transport reports the end, and a
// replaced one leaves the list before its close has begun.
bool LocalMasterServer::isLive(const std::shared_ptr<MasterConnection>& session) const {
  return !session->isClosed() && std::find(sessions_.begin(), sessions_.end(), session) != sessions_.end();
}

void LocalMasterServer::emitEvent(MasterServerEvent event) { events_.emit(event); }

// ---- PAIR and WAKE ----------------------------------------------------------

QCoro::Task<void> LocalMasterServer::pair(std::shared_ptr<Served> served, QString frame, QString deviceId) {
  // Pairing takes this one frame and ends with a close, so further frames are dropped from the
  // start.
  served->closing = true;
  served->firstFrameTimer.cancel();
  const std::optional<LinkKey> pairingKey = options_.pairing ? options_.pairing->pairingKeyFor(deviceId) : std::nullopt;
  const std::optional<LinkKey> encryptionKey =
      options_.pairing ? options_.pairing->pairingEncryptionKeyFor(deviceId) : std::nullopt;
  // Both keys must be at hand for this till. A missing service, a missing key, a bad frame and a
  // refused completion share code 4410.
  if (!pairingKey || !encryptionKey) co_return co_await reject(served, 4410);
  // The last counter is given as 0 because no inbound counter is kept for a till that is still
  // pairing.
  const MessageVerification verdict =
      SignedMessageCodec::verify(MessageDirection::slaveToMaster, *pairingKey, 0, frame.toStdString());
  const auto* accepted = std::get_if<MessageAccepted>(&verdict);
  if (!accepted || accepted->envelope.type != LocalMessageType::pair ||
      QString::fromStdString(accepted->envelope.deviceId) != deviceId) {
    co_return co_await reject(served, 4410);
  }
  const std::optional<std::string> requestId = accepted->envelope.requestId;
  // Completed only after the signature, the type and the device id have been checked, as this is
  // the step that grants the token.
  const PairingResult result = co_await options_.pairing->complete(deviceId);
  const auto* granted = std::get_if<PairingGranted>(&result);
  if (!granted) co_return co_await reject(served, 4410);
  const PairingGranted grant = *granted;

  std::optional<MasterIdentity> identity;
  if (options_.identity) {
    // At most 3 s: a slow or failing source sends no identity.
    auto done = std::make_shared<Completer<std::optional<MasterIdentity>>>();
    TimerHandle limit = timers_.singleShot(kIdentityTimeoutMs, [done] { done->complete(std::nullopt); });
    auto source = options_.identity;
    // The lambda captures nothing and takes its values as parameters: those are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda at the end of this
    // statement.
    unawaited([](decltype(source) ask, std::shared_ptr<Completer<std::optional<MasterIdentity>>> into) -> QCoro::Task<void> {
      std::optional<MasterIdentity> answer;
      try {
        answer = co_await ask();
      } catch (...) {
      }
      into->complete(answer);
    }(source, done));
    identity = co_await done->task();
  }
  // The token travels encrypted under its own key; the pairing key signs the message but does not
  // hide its contents.
  const std::string tokenEnc = co_await PairingTokenCipher::encrypt(deviceId.toStdString(), *encryptionKey, requestId,
                                                                    grant.token.toStdString());
  Json payload = Json::object();
  payload["token_enc"] = tokenEnc;
  payload["master_id"] = grant.masterId.toStdString();
  if (identity) {
    const std::optional<QString> name = trimmedIdentityText(identity->name);
    const std::optional<QString> number = trimmedIdentityText(identity->number);
    if (name) payload["master_name"] = name->toStdString();
    if (number) payload["master_no"] = number->toStdString();
  }
  const std::string device = deviceId.toStdString();
  EncodeArguments arguments;
  // There is no MasterConnection for this exchange, so the counter comes straight from the clock
  // and is not reserved in the registry.
  arguments.counter = clock_.now().toMSecsSinceEpoch();
  arguments.deviceId = device;
  arguments.direction = MessageDirection::masterToSlave;
  arguments.type = LocalMessageType::pairOk;
  arguments.payload = std::move(payload);
  if (requestId) arguments.requestId = *requestId;
  // Signed with the pairing key, because the till learns its token from this very message.
  served->transport->send(QString::fromStdString(SignedMessageCodec::encode(arguments, *pairingKey)));
  co_await served->transport->close(1000);
}

// Looking also cleans up: a request older than kWakePendingMs is removed when it is asked for. An
// age equal to the limit still counts as pending.
bool LocalMasterServer::wakePending(const QString& deviceId) {
  const auto it = wakeRequests_.constFind(deviceId);
  if (it == wakeRequests_.cend()) return false;
  if (it->msecsTo(clock_.now()) <= kWakePendingMs) return true;
  wakeRequests_.remove(deviceId);
  return false;
}

// Asking again replaces the time, so the waiting period starts anew.
void LocalMasterServer::requestWake(const QString& deviceId) { wakeRequests_.insert(deviceId, clock_.now()); }

QCoro::Task<void> LocalMasterServer::answerWake(std::shared_ptr<Served> served, QString deviceId) {
  served->closing = true;
  served->firstFrameTimer.cancel();
  Json reply = Json::object();
  reply["v"] = 1;
  reply["type"] = "WAKE";
  reply["device_id"] = deviceId.toStdString();
  Json payload = Json::object();
  // The request is not used up by the answer, so a till that lost the reply is told again next
  // time. Connecting, a hold or its age removes it.
  payload["wake"] = wakePending(deviceId);
  reply["payload"] = std::move(payload);
  try {
    served->transport->send(QString::fromStdString(reply.dump()));
  } catch (...) {
  }
  co_await served->transport->close(std::nullopt);
}

// ---- The master's operations ------------------------------------------------

QCoro::Task<void> LocalMasterServer::hold(QString deviceId) {
  auto self = shared_from_this();
  // An open wake request would call the till back just after it was put on hold.
  wakeRequests_.remove(deviceId);
  // Stored before the session is cut, so a till that reconnects at once already finds itself held
  // in admit(). It is stored for an unconnected till as well.
  co_await options_.settings->setHeld(deviceId, true);
  const auto live = std::find_if(sessions_.begin(), sessions_.end(),
                                 [&](const auto& s) { return s->deviceId() == deviceId; });
  const bool connected = live != sessions_.end();
  logLine(QStringLiteral("LocalMaster: hold device=%1 baglanti=%2").arg(idText(deviceId), boolText(connected)));
  if (!connected) co_return;
  // The pointer is copied because the iterator may become invalid while the sends below wait.
  const std::shared_ptr<MasterConnection> session = *live;
  co_await session->send(LocalMessageType::disconnect);
  co_await session->close(1000);
  // Closing does not remove the session from the list; retire() does that when the transport
  // reports its end, so the log tells whether that has happened yet.
  const bool stillThere = std::find(sessions_.begin(), sessions_.end(), session) != sessions_.end();
  logLine(QStringLiteral("LocalMaster: hold kapandi device=%1 haritada=%2").arg(idText(deviceId), boolText(stillThere)));
}

QCoro::Task<void> LocalMasterServer::broadcast(Json payload) {
  auto self = shared_from_this();
  // A copy, as sessions may come and go during the waits. A till that has closed makes send()
  // return false, and the loop goes on to the others.
  const std::vector<std::shared_ptr<MasterConnection>> sessions = sessions_;
  for (const auto& session : sessions) {
    // send() takes its payload over, so each till needs a fresh copy.
    Json copy = payload;
    co_await session->send(LocalMessageType::salesEvent, std::move(copy));
  }
}

// Lists sessions_ as it stands: a parked replacement adds no second entry, and a closed session is
// still named until it is retired.
QStringList LocalMasterServer::connectedDeviceIds() const {
  QStringList ids;
  for (const auto& session : sessions_) ids << session->deviceId();
  return ids;
}

bool LocalMasterServer::hasRelayConnection() const {
  return std::any_of(sessions_.begin(), sessions_.end(), [](const auto& s) { return isRelay(s->transport()); });
}

std::optional<DeviceStatus> LocalMasterServer::statusOf(const QString& deviceId) const {
  const auto it = statuses_.constFind(deviceId);
  if (it == statuses_.cend()) return std::nullopt;
  return *it;
}

QCoro::Task<void> LocalMasterServer::stop() {
  auto self = shared_from_this();
  // Set first, so a transport that arrives during the waits below is refused and not added.
  stopped_ = true;
  // The list is emptied before the closes, so running services find their session no longer live
  // and retire() emits no disconnected events for a shutdown.
  const std::vector<std::shared_ptr<MasterConnection>> sessions = std::move(sessions_);
  sessions_.clear();
  for (const auto& session : sessions) co_await session->close(4503);
  const QList<std::shared_ptr<MasterConnection>> pending = pendingReplacements_.values();
  pendingReplacements_.clear();
  for (const auto& session : pending) co_await session->close(4503);
  // Transports still before their first frame go too.
  const std::set<std::shared_ptr<Served>> served = served_;
  for (const auto& s : served) {
    if (!s->session && !s->ended) {
      s->closing = true;
      co_await s->transport->close(4503);
    }
  }
}

QCoro::Task<void> LocalMasterServer::dispose() {
  auto self = shared_from_this();
  // Stops before the event stream is closed, so the sessions are gone by the time listeners lose
  // it.
  co_await stop();
  events_.close();
}

}  // namespace oklavo
