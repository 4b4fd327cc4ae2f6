#pragma once
// A master till at the protocol level, for the linked till's pairing tests:
// a web-socket listener on loopback that answers PAIR for the QR it
// "scanned", the way a test tells it to (grant, refuse, stay silent, answer
// for another request, send a damaged token, ...). It keeps every token it
// granted, so a test can check that the till stored the same one.

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/till_link/lan_web_socket_transport.h"
#include "core/till_link/link_frame_verifier.h"
#include "core/till_link/pairing_qr_payload.h"
#include "core/till_link/pairing_token_cipher.h"
#include "core/till_link/signed_message_codec.h"

namespace oklavo::testing {

class PairingTestMaster {
 public:
  enum class Answer {
    grant,             // PAIR_OK with a fresh token, then close
    grantAndCut,       // PAIR_OK and the connection ends at once
    refuse,            // close with the pairing-failed code 4410
    silent,            // never answer
    otherRequest,      // a valid PAIR_OK for another request id, then nothing
    emptyToken,        // PAIR_OK with "token_enc": ""
    damagedToken,      // PAIR_OK whose token does not decrypt
    noMasterId,        // PAIR_OK without "master_id"
    wrongKey,          // PAIR_OK signed with another key, then nothing
    twice,             // two PAIR_OK with different tokens
    held,              // a grant kept until `releaseHeld`
  };

  explicit PairingTestMaster(std::string id = "master-1")
      : masterId(std::move(id)), server_(QStringLiteral("pairing test master"), QWebSocketServer::NonSecureMode) {
    listening_ = server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      while (server_.hasPendingConnections()) accept(std::unique_ptr<QWebSocket>(server_.nextPendingConnection()));
    });
  }

  bool isListening() const { return listening_; }
  MasterAddress address() const { return {QStringLiteral("127.0.0.1"), int(server_.serverPort())}; }
  // The QR the master's camera read.
  void scan(const std::string& qrText) { scanned_ = PairingQrPayload::tryParse(qrText); }
  void scan(const PairingQrPayload& payload) { scanned_ = payload; }
  // Stops accepting (a master that went away); open sessions end.
  void shutDown() {
    server_.close();
    for (auto& session : sessions_) running_.push_back(session->close());
  }

  // Sends the grant of the last PAIR held back.
  void releaseHeld() {
    if (held_) held_();
    held_ = nullptr;
  }

  // Connections not yet ended.
  int openSessions() const {
    int open = 0;
    for (const auto& session : sessions_) open += session->hasEnded() ? 0 : 1;
    return open;
  }

  std::string masterId;
  Answer answer = Answer::grant;
  // What PAIR_OK carries as "master_name" and "master_no" (absent when null).
  nlohmann::ordered_json masterName = "Ana Kasa";
  nlohmann::ordered_json masterNumber = "0001234";
  std::vector<std::string> grantedTokens;
  int pairsReceived = 0;
  int connections = 0;

 private:
  void accept(std::unique_ptr<QWebSocket> socket) {
    ++connections;
    std::shared_ptr<LinkTransport> transport = LanWebSocketTransport::adopt(std::move(socket));
    sessions_.push_back(transport);
    std::weak_ptr<LinkTransport> weak = transport;
    transport->listen({[this, weak](const LinkFrame& frame) {
                         if (auto t = weak.lock()) handle(*t, frame);
                       },
                       {}, {}});
  }

  void handle(LinkTransport& transport, const LinkFrame& frame) {
    const auto* text = std::get_if<QString>(&frame);
    if (!text) return;
    const std::string bytes = text->toStdString();
    const auto header = SignedMessageCodec::peekHeader(bytes);
    if (!header || header->type != LocalMessageType::pair) return;
    ++pairsReceived;
    if (!scanned_ || scanned_->deviceId != header->deviceId) {
      running_.push_back(transport.close(4410));
      return;
    }
    const std::string deviceId = header->deviceId;
    const LinkKey pairingKey = MessageSigner::derivePairingKey(deviceId, scanned_->secret);
    const MessageVerification verdict =
        SignedMessageCodec::verify(MessageDirection::slaveToMaster, pairingKey, 0, bytes);
    const auto* accepted = std::get_if<MessageAccepted>(&verdict);
    if (!accepted || answer == Answer::refuse) {
      running_.push_back(transport.close(4410));
      return;
    }
    if (answer == Answer::silent) return;
    const std::string requestId = accepted->envelope.requestId.value_or(std::string());
    const LinkKey encryptionKey = MessageSigner::derivePairingEncryptionKey(deviceId, scanned_->secret);
    auto pairOk = [&](const std::string& forRequest, const nlohmann::ordered_json& tokenEnc, const LinkKey& key,
                      bool withMasterId) {
      nlohmann::ordered_json payload = {{"token_enc", tokenEnc}};
      if (withMasterId) payload["master_id"] = masterId;
      if (!masterName.is_null()) payload["master_name"] = masterName;
      if (!masterNumber.is_null()) payload["master_no"] = masterNumber;
      transport.send(QString::fromStdString(SignedMessageCodec::encode(
          {SignedMessageCodec::candidateCounter(), deviceId, MessageDirection::masterToSlave,
           LocalMessageType::pairOk, payload, std::string_view(forRequest)},
          key)));
    };
    auto sealed = [&](const std::string& forRequest) {
      const std::string token = MessageSigner::generateToken();
      grantedTokens.push_back(token);
      PairingTokenCipher::Nonce nonce{};
      for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = std::uint8_t(grantedTokens.size() * 31 + i);
      return PairingTokenCipher::encryptWithNonce(deviceId, encryptionKey, std::string_view(forRequest), token,
                                                  nonce);
    };
    switch (answer) {
      case Answer::held: {
        std::weak_ptr<LinkTransport> weak;
        for (const auto& session : sessions_) {
          if (session.get() == &transport) weak = session;
        }
        const std::string sealedToken = sealed(requestId);
        held_ = [this, weak, requestId, sealedToken, pairingKey, deviceId] {
          auto t = weak.lock();
          if (!t || t->hasEnded()) return;
          nlohmann::ordered_json payload = {{"token_enc", sealedToken}, {"master_id", masterId}};
          t->send(QString::fromStdString(SignedMessageCodec::encode(
              {SignedMessageCodec::candidateCounter(), deviceId, MessageDirection::masterToSlave,
               LocalMessageType::pairOk, payload, std::string_view(requestId)},
              pairingKey)));
        };
        break;
      }
      case Answer::grant:
        pairOk(requestId, sealed(requestId), pairingKey, true);
        running_.push_back(transport.close(1000));
        break;
      case Answer::grantAndCut:
        pairOk(requestId, sealed(requestId), pairingKey, true);
        running_.push_back(transport.close());
        break;
      case Answer::otherRequest:
        pairOk("6f1d0c3a-0000-4000-8000-000000000000", sealed("6f1d0c3a-0000-4000-8000-000000000000"),
               pairingKey, true);
        break;
      case Answer::emptyToken:
        pairOk(requestId, "", pairingKey, true);
        break;
      case Answer::damagedToken: {
        std::string text = sealed(requestId);
        text[text.size() / 2] = text[text.size() / 2] == 'A' ? 'B' : 'A';
        pairOk(requestId, text, pairingKey, true);
        break;
      }
      case Answer::noMasterId:
        pairOk(requestId, sealed(requestId), pairingKey, false);
        break;
      case Answer::wrongKey:
        pairOk(requestId, sealed(requestId), MessageSigner::derivePairingKey(deviceId, "another secret"), true);
        break;
      case Answer::twice:
        pairOk(requestId, sealed(requestId), pairingKey, true);
        pairOk(requestId, sealed(requestId), pairingKey, true);
        break;
      case Answer::refuse:
      case Answer::silent:
        break;
    }
  }

  std::function<void()> held_;
  bool listening_ = false;
  QWebSocketServer server_;
  std::optional<PairingQrPayload> scanned_;
  std::vector<std::shared_ptr<LinkTransport>> sessions_;
  std::vector<QCoro::Task<void>> running_;
};

}  // namespace oklavo::testing
