#pragma once
// Protocol-level peers for the master's session server: a listener on
// loopback that hands every accepted web socket to the server, and a linked
// till ("slave") that signs its own frames, so a test can send what a real
// till sends, replay it, or forge it.

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/till_link/lan_web_socket_transport.h"
#include "core/till_link/master/local_master_server.h"
#include "core/till_link/signed_message_codec.h"
#include "tests/support/async.h"

namespace oklavo::testing {

// Accepts web sockets on loopback and serves each on the given server.
class LoopbackMasterListener {
 public:
  explicit LoopbackMasterListener(std::function<std::shared_ptr<LocalMasterServer>()> server)
      : server_(std::move(server)), socket_(QStringLiteral("test master"), QWebSocketServer::NonSecureMode) {
    EXPECT_TRUE(socket_.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&socket_, &QWebSocketServer::newConnection, [this] {
      while (socket_.hasPendingConnections()) {
        std::shared_ptr<LinkTransport> transport =
            LanWebSocketTransport::adopt(std::unique_ptr<QWebSocket>(socket_.nextPendingConnection()));
        if (auto server = server_()) server->serveTransport(std::move(transport));
      }
    });
  }
  MasterAddress address() const { return {QStringLiteral("127.0.0.1"), int(socket_.serverPort())}; }

 private:
  std::function<std::shared_ptr<LocalMasterServer>()> server_;
  QWebSocketServer socket_;
};

// One connection of a linked till to the master.
class TestSlave {
 public:
  TestSlave(std::string deviceId, LinkKey key, std::int64_t firstCounter = 1)
      : deviceId(std::move(deviceId)), key(key), counter(firstCounter) {}

  void connect(const MasterAddress& address) { use(awaitTask(LanWebSocketTransport::connect(address))); }
  // A conversation on any path (the relay's, say).
  void use(std::unique_ptr<LinkTransport> opened) {
    transport = std::move(opened);
    ended = false;
    inbox.clear();
    transport->listen({[this](const LinkFrame& frame) {
                         if (const auto* text = std::get_if<QString>(&frame)) inbox.push_back(text->toStdString());
                       },
                       {},
                       [this] { ended = true; }});
  }

  // A signed frame of the till, with the next counter (or the one given).
  std::string frame(LocalMessageType type, Json payload = Json::object(), std::optional<std::string> requestId = {},
                    std::optional<std::int64_t> at = std::nullopt) {
    const std::int64_t used = at ? *at : ++counter;
    EncodeArguments arguments;
    arguments.counter = used;
    arguments.deviceId = deviceId;
    arguments.direction = MessageDirection::slaveToMaster;
    arguments.type = type;
    arguments.payload = std::move(payload);
    if (requestId) arguments.requestId = *requestId;
    return SignedMessageCodec::encode(arguments, key);
  }
  void sendText(const std::string& text) { transport->send(QString::fromStdString(text)); }
  std::string send(LocalMessageType type, Json payload = Json::object(), std::optional<std::string> requestId = {}) {
    std::string text = frame(type, std::move(payload), std::move(requestId));
    sendText(text);
    return text;
  }
  std::string auth(Json extra = Json::object()) {
    Json payload = Json::object();
    payload["nonce"] = "n-" + std::to_string(counter + 1);
    for (auto& [k, v] : extra.items()) payload[k] = v;
    return send(LocalMessageType::auth, payload, "auth-" + std::to_string(counter + 1));
  }

  // The next master frame that verifies with the till's key, within 5 s.
  std::optional<LocalMessageEnvelope> next(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    if (!waitUntil([this] { return !inbox.empty() || ended; }, timeout) || inbox.empty()) return std::nullopt;
    const std::string text = inbox.front();
    inbox.pop_front();
    const MessageVerification verdict =
        SignedMessageCodec::verify(MessageDirection::masterToSlave, key, lastMasterCounter, text);
    const auto* accepted = std::get_if<MessageAccepted>(&verdict);
    if (!accepted) {
      ADD_FAILURE() << "master frame did not verify";
      return std::nullopt;
    }
    lastMasterCounter = accepted->envelope.counter;
    return accepted->envelope;
  }
  // Waits for the end; the master's close code.
  std::optional<int> closedWith(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    waitUntil([this] { return ended; }, timeout);
    return ended ? transport->closeCode() : std::optional<int>(-1);
  }

  std::string deviceId;
  LinkKey key;
  std::int64_t counter;
  std::int64_t lastMasterCounter = 0;
  std::unique_ptr<LinkTransport> transport;
  std::deque<std::string> inbox;
  bool ended = true;
};

}  // namespace oklavo::testing

// The names the tests of a master against its test tills use, taken
// together by `using namespace testing::master_peers;`.
namespace oklavo::testing::master_peers {
using testing::awaitTask;
using testing::TestSlave;
using testing::waitUntil;
}  // namespace oklavo::testing::master_peers
