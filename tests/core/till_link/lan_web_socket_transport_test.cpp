// The LAN link transport against a web-socket listener on loopback: frames
// both ways in order (also those that came before anyone listened), the
// peer's close code and reason, binary frames, sending after the end, and
// the connect time-out on the test's clock for a listener that never
// answers the upgrade.

#include "core/till_link/lan_web_socket_transport.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::waitUntil;

// What a transport handed to its listener.
struct Heard {
  QStringList texts;
  QList<QByteArray> binaries;
  QStringList errors;
  // A count and not a flag, so that an end reported twice shows up as 2.
  int done = 0;
  // The three callbacks capture this, so the object has to stay in place while the transport can
  // still deliver to it. Text and bytes go to separate lists, so the order between the two kinds
  // is not recorded.
  LinkFrameSink sink() {
    return {[this](const LinkFrame& frame) {
              if (const auto* text = std::get_if<QString>(&frame)) {
                texts << *text;
              } else {
                binaries << std::get<QByteArray>(frame);
              }
            },
            [this](const QString& error) { errors << error; }, [this] { ++done; }};
  }
};

// A master's listener on loopback whose accepted sockets the test holds.
class Listener {
 public:
  // Port 0 lets the system pick a free port, which address() reads back. The check is an EXPECT
  // because gtest's ASSERT macros cannot return out of a constructor.
  Listener() : server_(QStringLiteral("test master"), QWebSocketServer::NonSecureMode) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
  }
  MasterAddress address() const { return {QStringLiteral("127.0.0.1"), int(server_.serverPort())}; }
  // The next accepted socket.
  std::unique_ptr<QWebSocket> accepted() {
    // Null when no socket came within five seconds. connectPair() reports that, and the tests
    // assert on masterSocket before they dereference it.
    if (!waitUntil([&] { return server_.hasPendingConnections(); }, std::chrono::seconds(5))) return nullptr;
    // Qt makes the accepted socket a child of the server. Deleting it through this pointer first
    // takes it off the server's child list, so the holder must go before the Listener, which is
    // why tests declare the Listener first.
    return std::unique_ptr<QWebSocket>(server_.nextPendingConnection());
  }

 private:
  QWebSocketServer server_;
};

struct Pair {
  std::unique_ptr<LanWebSocketTransport> slave;
  std::unique_ptr<QWebSocket> masterSocket;
};

// The connect is awaited first and the accepted socket is picked up afterwards from the server's
// pending queue. This function returns a value, so it can only EXPECT; a caller has to ASSERT
// masterSocket itself before using it.
Pair connectPair(Listener& listener) {
  Pair pair;
  pair.slave = awaitTask(LanWebSocketTransport::connect(listener.address()));
  pair.masterSocket = listener.accepted();
  EXPECT_TRUE(pair.masterSocket);
  return pair;
}

TEST(LanWebSocketTransportTest, CarriesTextFramesBothWaysInOrderOnTheWsPath) {
  Listener listener;
  Pair pair = connectPair(listener);
  ASSERT_TRUE(pair.masterSocket);
  EXPECT_EQ(pair.masterSocket->requestUrl().path(), QStringLiteral("/ws"));
  EXPECT_EQ(pair.slave->peerText(), QStringLiteral("ws://127.0.0.1:%1/ws").arg(listener.address().port));

  // The master side wraps its accepted socket the same way.
  auto master = LanWebSocketTransport::adopt(std::move(pair.masterSocket));
  Heard atMaster;
  master->listen(atMaster.sink());
  Heard atSlave;
  // Frames sent before the slave listens are kept for it.
  master->send(QStringLiteral("{\"v\":1,\"type\":\"AUTH_OK\"}"));
  // Characters outside ASCII show that the text survives its trip as UTF-8 unchanged.
  master->send(QStringLiteral("ünïcode ✓"));
  // Let them arrive before anyone listens.
  (void)waitUntil([] { return false; }, std::chrono::milliseconds(200));
  // Both master frames have had 200 ms to arrive by now, so this call must hand over what was
  // kept, in the order it was sent.
  pair.slave->listen(atSlave.sink());
  // The numbering makes a lost, doubled or swapped frame visible in the comparison below.
  for (int k = 0; k < 20; ++k) pair.slave->send(QStringLiteral("frame %1").arg(k));
  ASSERT_TRUE(waitUntil([&] { return atMaster.texts.size() == 20 && atSlave.texts.size() == 2; }));
  EXPECT_EQ(atSlave.texts, (QStringList{QStringLiteral("{\"v\":1,\"type\":\"AUTH_OK\"}"), QStringLiteral("ünïcode ✓")}));
  for (int k = 0; k < 20; ++k) EXPECT_EQ(atMaster.texts[k], QStringLiteral("frame %1").arg(k));
  EXPECT_EQ(atSlave.done, 0);
  EXPECT_FALSE(pair.slave->hasEnded());
}

TEST(LanWebSocketTransportTest, ThePeersCloseCodeAndReasonAreReadAfterTheEnd) {
  struct Row {
    const char* name;
    std::function<void(QWebSocket&)> peerCloses;
    // Empty when the peer gave none: a close without a reason must read as nullopt and not as an
    // empty text, and a cut connection has neither code nor reason.
    std::optional<int> code;
    std::optional<QString> reason;
  };
  // Codes 4000 to 4999 are left to applications by the web-socket standard and have no name in
  // Qt's enum, hence the casts.
  const std::vector<Row> rows = {
      {"superseded with a reason",
       [](QWebSocket& s) { s.close(QWebSocketProtocol::CloseCode(4409), QStringLiteral("superseded")); }, 4409,
       QStringLiteral("superseded")},
      {"bad signature without a reason", [](QWebSocket& s) { s.close(QWebSocketProtocol::CloseCode(4401)); }, 4401,
       std::nullopt},
      {"normal end", [](QWebSocket& s) { s.close(QWebSocketProtocol::CloseCodeNormal); }, 1000, std::nullopt},
      {"connection cut without a close frame", [](QWebSocket& s) { s.abort(); }, std::nullopt, std::nullopt},
  };
  Listener listener;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Pair pair = connectPair(listener);
    ASSERT_TRUE(pair.masterSocket);
    Heard heard;
    pair.slave->listen(heard.sink());
    pair.masterSocket->sendTextMessage(QStringLiteral("last words"));
    // The text must be heard before the row closes the socket: abort() drops the connection
    // without a closing handshake and could take an undelivered frame with it.
    ASSERT_TRUE(waitUntil([&] { return heard.texts.size() == 1; }));
    row.peerCloses(*pair.masterSocket);
    ASSERT_TRUE(waitUntil([&] { return heard.done == 1; }));
    EXPECT_EQ(heard.texts, QStringList{QStringLiteral("last words")});
    EXPECT_EQ(pair.slave->closeCode(), row.code);
    EXPECT_EQ(pair.slave->closeReason(), row.reason);
    // Once the peer has ended the conversation, a send must throw and not lose the frame silently.
    EXPECT_THROW(pair.slave->send(QStringLiteral("late")), LinkTransportClosed);
    // The end is reported once.
    awaitTask(pair.slave->close(1000));
    // A second end report could still be queued, so the events run before the count is checked
    // again.
    testing::drainEvents();
    EXPECT_EQ(heard.done, 1);
  }
}

TEST(LanWebSocketTransportTest, ClosingSendsTheCodeToThePeerAndEndsTheStreamHere) {
  Listener listener;
  Pair pair = connectPair(listener);
  ASSERT_TRUE(pair.masterSocket);
  std::optional<int> codeAtMaster;
  QObject::connect(pair.masterSocket.get(), &QWebSocket::disconnected,
                   [&, socket = pair.masterSocket.get()] { codeAtMaster = int(socket->closeCode()); });
  Heard heard;
  pair.slave->listen(heard.sink());
  pair.slave->send(QStringLiteral("bye"));
  awaitTask(pair.slave->close(4503));
  // There is no waiting here: when the awaited close() returns, the listener must already have
  // been told of the end, and a close from this side must not count as an error.
  EXPECT_EQ(heard.done, 1);
  EXPECT_TRUE(heard.errors.isEmpty());
  // closeCode() holds what the peer sent, so the 4503 given to close() here does not appear in it;
  // the master reads that code on its own socket below.
  EXPECT_EQ(pair.slave->closeCode(), std::nullopt);
  EXPECT_THROW(pair.slave->send(QStringLiteral("after")), LinkTransportClosed);
  // Destroyed right away: the close frame still reaches the peer, after the
  // frame sent before it.
  QStringList atMaster;
  QObject::connect(pair.masterSocket.get(), &QWebSocket::textMessageReceived,
                   [&](const QString& text) { atMaster << text; });
  pair.slave.reset();
  ASSERT_TRUE(waitUntil([&] { return codeAtMaster.has_value(); }));
  EXPECT_EQ(*codeAtMaster, 4503);
}

TEST(LanWebSocketTransportTest, WhatTheMasterSendsRightAfterTheUpgradeIsKept) {
  // A master that answers the upgrade, sends a frame and closes at once:
  // all of it arrives before the connect has resumed its caller.
  QWebSocketServer server(QStringLiteral("hasty master"), QWebSocketServer::NonSecureMode);
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  std::vector<std::unique_ptr<QWebSocket>> accepted;
  // This runs while the connect below is still being awaited. The vector keeps the accepted socket
  // alive after the handler returns, so that its frame and close can still go out.
  QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
    accepted.emplace_back(server.nextPendingConnection());
    accepted.back()->sendTextMessage(QStringLiteral("first words"));
    accepted.back()->close(QWebSocketProtocol::CloseCode(4409), QStringLiteral("superseded"));
  });
  auto transport = awaitTask(LanWebSocketTransport::connect({QStringLiteral("127.0.0.1"), int(server.serverPort())}));
  Heard heard;
  // The conversation may be over before this call, so listen() has to deliver the kept text and
  // then the end, with the close code still readable afterwards.
  transport->listen(heard.sink());
  ASSERT_TRUE(waitUntil([&] { return heard.done == 1; }));
  EXPECT_EQ(heard.texts, QStringList{QStringLiteral("first words")});
  EXPECT_EQ(transport->closeCode(), 4409);
  EXPECT_EQ(transport->closeReason(), QStringLiteral("superseded"));
}

TEST(LanWebSocketTransportTest, AMessageAboveTheLimitEndsTheConversationUndelivered) {
  Listener listener;
  Pair pair = connectPair(listener);
  ASSERT_TRUE(pair.masterSocket);
  Heard heard;
  pair.slave->listen(heard.sink());
  pair.masterSocket->sendTextMessage(QStringLiteral("small"));
  // Each 'x' is one byte in UTF-8, so the length in characters is the length in bytes: exactly one
  // above the limit.
  pair.masterSocket->sendTextMessage(QString(qsizetype(LanWebSocketTransport::kMaxIncomingMessageBytes + 1), QLatin1Char('x')));
  ASSERT_TRUE(waitUntil([&] { return heard.done == 1; }, std::chrono::seconds(20)));
  EXPECT_EQ(heard.texts, QStringList{QStringLiteral("small")});
  EXPECT_THROW(pair.slave->send(QStringLiteral("after")), LinkTransportClosed);
}

TEST(LanWebSocketTransportTest, ABinaryFrameIsDeliveredAsBytes) {
  Listener listener;
  Pair pair = connectPair(listener);
  ASSERT_TRUE(pair.masterSocket);
  Heard heard;
  pair.slave->listen(heard.sink());
  // The length is given explicitly because the first byte is zero; without it QByteArray would
  // stop there and be empty.
  pair.masterSocket->sendBinaryMessage(QByteArray("\x00\x01\xff", 3));
  pair.masterSocket->sendTextMessage(QStringLiteral("after"));
  // The text frame is a marker: frames arrive in order, so once it is heard the binary one has
  // been handled, and the conversation has outlived it.
  ASSERT_TRUE(waitUntil([&] { return heard.texts.size() == 1; }));
  EXPECT_EQ(heard.binaries, (QList<QByteArray>{QByteArray("\x00\x01\xff", 3)}));
  EXPECT_EQ(heard.texts, QStringList{QStringLiteral("after")});
}

TEST(LanWebSocketTransportTest, AListenerThatNeverUpgradesFailsTheConnectAfterFiveSeconds) {
  // A plain TCP server accepts the connection but does not speak HTTP, so the connect gets past
  // TCP and then waits for the upgrade.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  std::vector<std::unique_ptr<QTcpSocket>> held;
  QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.emplace_back(silent.nextPendingConnection()); });
  testing::ManualClock clock;
  bool finished = false;
  QString failure;
  // The coroutine reads its captures through this closure, so the lambda has to be a named object
  // that lives until the task has finished.
  auto attempt = [&]() -> QCoro::Task<void> {
    try {
      auto transport = co_await LanWebSocketTransport::connect({QStringLiteral("127.0.0.1"), int(silent.serverPort())}, &clock);
      // An unexpected success is recorded too, so it fails the comparison of the message at the
      // end.
      failure = QStringLiteral("connected");
    } catch (const LanConnectError& e) {
      failure = QString::fromStdString(e.what());
    }
    finished = true;
  };
  auto running = attempt();
  ASSERT_TRUE(waitUntil([&] { return !held.empty(); }));
  // The upgrade request has gone out and nothing answers it.
  ASSERT_FALSE(waitUntil([&] { return finished; }, std::chrono::milliseconds(200)));
  // One millisecond short of the limit the attempt must still be open. Draining the events gives a
  // timer that fired too early the chance to show itself before the check.
  clock.advance(LanWebSocketTransport::kConnectTimeout - std::chrono::milliseconds(1));
  testing::drainEvents();
  EXPECT_FALSE(finished);
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return finished; }));
  EXPECT_EQ(failure, QStringLiteral("master did not open the web socket in time"));
}

TEST(LanWebSocketTransportTest, UnreachableOrInvalidAddressesFailTheConnect) {
  // A port nobody listens on: take one and let it go.
  quint16 freePort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    freePort = probe.serverPort();
  }
  // Port 0 and port 70000 lie outside 1 to 65535. The port is held as an int, and 70000 cut down
  // to 16 bits would become 4464, a different and valid port, so it has to be refused before any
  // such narrowing.
  const std::vector<MasterAddress> addresses = {
      {QStringLiteral("127.0.0.1"), int(freePort)},
      {QString(), 8080},
      {QStringLiteral("127.0.0.1"), 0},
      {QStringLiteral("127.0.0.1"), 70000},
  };
  for (const MasterAddress& address : addresses) {
    SCOPED_TRACE(address.host.toStdString() + ":" + std::to_string(address.port));
    EXPECT_THROW(awaitTask(LanWebSocketTransport::connect(address)), LanConnectError);
  }
}

}  // namespace
}  // namespace oklavo
