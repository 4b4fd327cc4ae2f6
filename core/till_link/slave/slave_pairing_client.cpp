/*
 * Runs one pairing exchange over a link transport, from connecting to closing it. `pair` opens a
 * LAN transport and hands it to `pairOver`, which derives both keys from the QR secret, sends a
 * signed PAIR and waits on a single completer. The frame handler, the transport's failure and end
 * callbacks, a failed send and the time-out all feed that completer, so every outcome leaves
 * `pairOver` through the same clean-up.
 */
#include "core/till_link/slave/slave_pairing_client.h"

#include <QUuid>
#include <nlohmann/json.hpp>

#include "core/model/wire_values.h"
#include "core/till_link/message_signer.h"
#include "core/till_link/pairing_token_cipher.h"
#include "core/till_link/signed_message_codec.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"

namespace oklavo {
namespace {

// Names are optional extras: a missing, non-string or blank one gives nullopt and does not spoil
// the grant. Bidi controls go before the trim, so a name made only of them and spaces counts as
// blank.
std::optional<QString> nameMember(const Json& payload, const char* key) {
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  const QString trimmed = withoutBidiControls(QString::fromStdString(it->get<std::string>())).trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// State of one exchange. `pairOver` owns it; the callbacks hold weak references and do nothing
// once it is gone.
struct Exchange {
  std::string deviceId;
  std::string requestId;
  LinkKey pairingKey{};
  LinkKey encryptionKey{};
  Completer<SlavePairAttempt> result;

  void handle(const LinkFrame& frame) {
    if (result.isCompleted()) return;
    const auto* text = std::get_if<QString>(&frame);
    if (!text) return;
    try {
      const QByteArray bytes = text->toUtf8();
      const MessageVerification verdict =
          SignedMessageCodec::verify(MessageDirection::masterToSlave, pairingKey, 0,
                                     std::string_view(bytes.constData(), std::size_t(bytes.size())));
      const auto* accepted = std::get_if<MessageAccepted>(&verdict);
      // Returning without a result means the frame is ignored and the wait goes on, up to the
      // time-out.
      if (!accepted) return;
      const LocalMessageEnvelope& envelope = accepted->envelope;
      if (envelope.type != LocalMessageType::pairOk) return;
      if (!envelope.requestId || !MessageSigner::constantTimeEquals(*envelope.requestId, requestId)) return;
      const Json& payload = envelope.payload;
      std::optional<std::string> token;
      const auto tokenEnc = payload.find("token_enc");
      // An empty `token_enc` is treated like a missing one, which leaves `token` unset.
      if (tokenEnc != payload.end() && tokenEnc->is_string() && !tokenEnc->get_ref<const std::string&>().empty()) {
        token = PairingTokenCipher::decryptNow(deviceId, tokenEnc->get_ref<const std::string&>(), encryptionKey,
                                               std::string_view(requestId));
      }
      const auto masterId = payload.find("master_id");
      // The frame is now known to answer this request, so an unusable one settles the exchange at
      // once instead of waiting for the time-out.
      if (!token || token->empty() || masterId == payload.end() || !masterId->is_string()) {
        result.complete(SlavePairRejected{});
        return;
      }
      result.complete(SlavePairGranted{QString::fromStdString(*token),
                                       QString::fromStdString(masterId->get<std::string>()),
                                       nameMember(payload, "master_name"), nameMember(payload, "master_no")});
    } catch (...) {
      // Nothing thrown while reading a frame escapes into the transport that called the listener.
      result.complete(SlavePairRejected{});
    }
  }
};

QCoro::Task<std::shared_ptr<LinkTransport>> connectLan(MasterAddress address, TimerSource* timers) {
  std::unique_ptr<LanWebSocketTransport> opened = co_await LanWebSocketTransport::connect(std::move(address), timers);
  co_return std::shared_ptr<LinkTransport>(std::move(opened));
}

}  // namespace

QString slavePairAttemptKind(const SlavePairAttempt& attempt) {
  if (std::holds_alternative<SlavePairGranted>(attempt)) return QStringLiteral("granted");
  if (std::holds_alternative<SlavePairRejected>(attempt)) return QStringLiteral("rejected");
  return QStringLiteral("unreachable");
}

SlavePairingClient::SlavePairingClient(Options options) : options_(std::move(options)) {
  if (!options_.connector) {
    // The lambda captures the pointer and not `this`, so copies of the connector do not depend on
    // this client object.
    TimerSource* timers = options_.timers;
    options_.connector = [timers](MasterAddress address) { return connectLan(std::move(address), timers); };
  }
}

QCoro::Task<SlavePairAttempt> SlavePairingClient::pair(MasterAddress address, QString deviceId, QString qrSecret) {
  // The local copy keeps the callable and its captures alive while its coroutine is suspended.
  Connector connector = options_.connector;
  std::shared_ptr<LinkTransport> transport;
  try {
    transport = co_await connector(std::move(address));
  } catch (...) {
    co_return SlavePairUnreachable{};
  }
  if (!transport) co_return SlavePairUnreachable{};
  co_return co_await pairOver(std::move(deviceId), std::move(qrSecret), std::move(transport));
}

QCoro::Task<SlavePairAttempt> SlavePairingClient::pairOver(QString deviceId, QString qrSecret,
                                                           std::shared_ptr<LinkTransport> transport) {
  const Options options = options_;
  auto exchange = std::make_shared<Exchange>();
  exchange->deviceId = deviceId.toStdString();
  const std::string secret = qrSecret.toStdString();
  exchange->pairingKey = MessageSigner::derivePairingKey(exchange->deviceId, secret);
  exchange->encryptionKey = MessageSigner::derivePairingEncryptionKey(exchange->deviceId, secret);
  exchange->requestId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();

  // Frames are handled as they come, each before the next (the transport
  // never re-enters its listener), so an answer followed at once by the end
  // of the transport counts as the answer.
  std::weak_ptr<Exchange> weak = exchange;
  // Listening starts before PAIR is sent, so a quick answer cannot be missed.
  transport->listen({[weak](const LinkFrame& frame) {
                       if (auto e = weak.lock()) e->handle(frame);
                     },
                     [weak](const QString&) {
                       if (auto e = weak.lock()) e->result.complete(SlavePairUnreachable{});
                     },
                     [weak] {
                       if (auto e = weak.lock()) e->result.complete(SlavePairRejected{});
                     }});
  try {
    transport->send(QString::fromStdString(SignedMessageCodec::encode(
        {SignedMessageCodec::candidateCounter(), exchange->deviceId, MessageDirection::slaveToMaster,
         LocalMessageType::pair, Json::object(), std::string_view(exchange->requestId)},
        exchange->pairingKey)));
  } catch (...) {
    // No early return here: the result is set and control still runs on to the closing steps
    // below.
    exchange->result.complete(SlavePairUnreachable{});
  }
  // The clock starts after the send, so connecting is not counted: with the default 10000 ms, 3 s
  // to connect and 9 s to answer take 12 s in total and still succeed.
  TimerHandle timeout = timersOr(options.timers).singleShot(
      options.pairTimeout, [weak] {
        if (auto e = weak.lock()) e->result.complete(SlavePairUnreachable{});
      });
  SlavePairAttempt attempt = co_await exchange->result.task();
  timeout.cancel();
  // The handlers are replaced before closing, so events caused by `close` no longer reach the
  // exchange.
  transport->listen({{}, {}, {}});
  try {
    // The outcome is already decided, so a failing close must not cost the caller a granted token.
    co_await transport->close();
  } catch (...) {
  }
  co_return attempt;
}

}  // namespace oklavo
