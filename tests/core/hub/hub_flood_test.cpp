// A hostile hub: one that floods the socket with small frames, one that never
// answers the web-socket upgrade, and a stop while the upgrade is pending.
// Each runs for a minute of the test's clock; what the client holds
// afterwards is read from its own counters.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/hub/hub_connection.h"
#include "core/hub/hub_protocol.h"
#include "core/hub/pinging_web_socket_transport.h"
#include "tests/core/hub/hub_test_world.h"
#include "tests/support/async.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using hub::HubConnection;
using hub::HubConnectionOptions;
using hub::HubConnectionState;
using hub::HubError;
using hub::PingingWebSocketTransport;
using testing::awaitTask;
using testing::ManualClock;
using testing::waitUntil;

QCoro::Task<QString> noToken() { co_return QString(); }

// A web-socket server that, once a client is in, sends small text frames as
// fast as the event loop lets it, until the client goes.
class FloodingHub {
 public:
  FloodingHub() : server_(QStringLiteral("flood"), QWebSocketServer::NonSecureMode) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
      while (QWebSocket* socket = server_.nextPendingConnection()) {
        ++accepted;
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        auto* pump = new QTimer(socket);
        QObject::connect(pump, &QTimer::timeout, socket, [socket] {
          for (int i = 0; i < 200; ++i) socket->sendTextMessage(QStringLiteral("{\"type\":6}\x1e"));
        });
        pump->start(0);
      }
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/hubs/flood").arg(server_.serverPort()); }
  int accepted = 0;

 private:
  QWebSocketServer server_;
};

TEST(HostileHub, AFloodIsCutByTheBudgetAndLeavesNoSocketBehind) {
  ManualClock clock;
  FloodingHub hub;
  const int socketsBefore = PingingWebSocketTransport::liveSockets();
  // A minute of flooding: every round the hub floods until the budget cuts
  // it, then the next connection attempt comes 10 s later.
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    auto transport = std::make_unique<PingingWebSocketTransport>(0ms, noToken, &clock, &clock);
    int received = 0;
    std::optional<std::optional<QString>> closed;
    transport->onReceive = [&](const QString&) { ++received; };
    transport->onClose = [&](std::optional<QString> error) {
      if (!closed) closed = error;
    };
    awaitTask(transport->connect(hub.url()), 10s);
    ASSERT_TRUE(waitUntil([&] { return closed.has_value(); }, 30s)) << received;
    ASSERT_TRUE(closed->has_value());
    EXPECT_TRUE((*closed)->contains(QStringLiteral("more than"))) << (*closed)->toStdString();
    // Nothing past the budget reached the connection.
    EXPECT_EQ(received, PingingWebSocketTransport::kBudgetMessages);
    EXPECT_FALSE(transport->isOpen());
    transport.reset();
    clock.advance(PingingWebSocketTransport::kBudgetWindow);
  }
  EXPECT_EQ(hub.accepted, 6);
  EXPECT_TRUE(waitUntil([&] { return PingingWebSocketTransport::liveSockets() == socketsBefore; }, 10s))
      << PingingWebSocketTransport::liveSockets() - socketsBefore;
}

TEST(HostileHub, TrafficWithinTheBudgetIsTakenWindowAfterWindow) {
  ManualClock clock;
  QWebSocketServer server(QStringLiteral("steady"), QWebSocketServer::NonSecureMode);
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  QPointer<QWebSocket> peer;
  QObject::connect(&server, &QWebSocketServer::newConnection, &server, [&] { peer = server.nextPendingConnection(); });
  PingingWebSocketTransport transport(0ms, noToken, &clock, &clock);
  int received = 0;
  bool closed = false;
  transport.onReceive = [&](const QString&) { ++received; };
  transport.onClose = [&](std::optional<QString>) { closed = true; };
  awaitTask(transport.connect(QStringLiteral("http://127.0.0.1:%1/h").arg(server.serverPort())), 10s);
  ASSERT_TRUE(waitUntil([&] { return !peer.isNull(); }, 10s));
  // Just below the budget in each of three windows.
  for (int window = 0; window < 3; ++window) {
    const int before = received;
    for (int i = 0; i < PingingWebSocketTransport::kBudgetMessages; ++i) peer->sendTextMessage(QStringLiteral("x"));
    ASSERT_TRUE(waitUntil([&] { return received == before + PingingWebSocketTransport::kBudgetMessages || closed; }, 30s));
    EXPECT_FALSE(closed);
    clock.advance(PingingWebSocketTransport::kBudgetWindow);
  }
  EXPECT_TRUE(transport.isOpen());
  awaitTask(transport.stop(), 5s);
  peer->deleteLater();
}

// A server that takes the TCP connection and never answers the upgrade.
class SilentServer {
 public:
  SilentServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++accepted;
        ++open;
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
          --open;
          socket->deleteLater();
        });
      }
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/hubs/silent").arg(server_.serverPort()); }
  int accepted = 0;
  int open = 0;

 private:
  QTcpServer server_;
};

TEST(HostileHub, AnUpgradeNeverAnsweredEndsInTimeAndAStopAbortsIt) {
  ManualClock clock;
  SilentServer silent;
  const int socketsBefore = PingingWebSocketTransport::liveSockets();
  // A minute of attempts, each ended by the upgrade's time-out.
  int attempts = 0;
  for (auto spent = 0ms; spent < 60s; spent += PingingWebSocketTransport::kUpgradeTimeout) {
    SCOPED_TRACE(attempts);
    PingingWebSocketTransport transport(0ms, noToken, &clock, &clock);
    auto connecting = transport.connect(silent.url());
    ++attempts;
    ASSERT_TRUE(waitUntil([&] { return silent.accepted == attempts; }, 10s));
    clock.advance(PingingWebSocketTransport::kUpgradeTimeout - 1ms);
    EXPECT_FALSE(connecting.isReady());
    clock.advance(1ms);
    try {
      awaitTask(std::move(connecting), 10s);
      ADD_FAILURE() << "an unanswered upgrade must fail";
    } catch (const HubError& error) {
      EXPECT_STREQ(error.what(), "web socket upgrade not answered in time");
    }
  }
  EXPECT_EQ(attempts, 4);

  // Stopped while the upgrade is pending: the wait ends at once.
  {
    PingingWebSocketTransport transport(0ms, noToken, &clock, &clock);
    auto connecting = transport.connect(silent.url());
    ASSERT_TRUE(waitUntil([&] { return silent.accepted == attempts + 1; }, 10s));
    awaitTask(transport.stop(), 5s);
    try {
      awaitTask(std::move(connecting), 5s);
      ADD_FAILURE() << "a stopped connect must fail";
    } catch (const HubError& error) {
      EXPECT_STREQ(error.what(), "stopped while opening");
    }
  }
  EXPECT_TRUE(waitUntil([&] { return PingingWebSocketTransport::liveSockets() == socketsBefore; }, 10s))
      << PingingWebSocketTransport::liveSockets() - socketsBefore;
  EXPECT_TRUE(waitUntil([&] { return silent.open <= 0; }, 10s)) << silent.open;
}

TEST(HostileHub, AFloodOfUnwantedMessagesIsCountedNotLoggedAndLeavesNothingHeld) {
  testing::HubWorld world;
  ManualClock clock;
  HubConnectionOptions options;
  options.url = world.hubUrl(sim::SimHub::sales);
  const QString token = world.token;
  options.accessTokenFactory = [token]() -> QCoro::Task<QString> { co_return token; };
  auto owned = std::make_unique<testing::FedHubTransport>();
  testing::FedHubTransport* transport = owned.get();
  options.transport = std::move(owned);
  options.timers = &clock;
  options.keepAliveInterval = 0ms;
  options.serverTimeout = 0ms;
  options.maxRecordChars = 4096;
  auto connection = std::make_shared<HubConnection>(std::move(options));
  awaitTask(connection->start(), 10s);
  ASSERT_EQ(connection->state(), HubConnectionState::Connected);

  // A minute of frames, each with records of unknown methods (their names
  // with bidirectional controls and line breaks), unknown types and
  // completions of nothing; and half a record that never ends.
  QString frame;
  for (int i = 0; i < 50; ++i) {
    frame += QStringLiteral("{\"type\":1,\"target\":\"evil\u202E\\n%1\",\"arguments\":[]}\x1e").arg(i);
    frame += QStringLiteral("{\"type\":42}\x1e{\"type\":3,\"invocationId\":\"nobody\"}\x1e");
  }
  for (int second = 0; second < 60; ++second) {
    for (int i = 0; i < 20; ++i) transport->onReceive(frame);
    clock.advance(1s);
  }
  EXPECT_EQ(connection->droppedMessages(), 60 * 20 * 150);
  transport->onReceive(QStringLiteral("{\"type\":1,\"target\":\"") + QString(3000, QLatin1Char('a')));
  EXPECT_EQ(connection->bufferedChars(), 3000 + 20);
  transport->onReceive(QString(3000, QLatin1Char('a')));
  EXPECT_EQ(connection->bufferedChars(), 0) << "a record above the bound is not held";
  transport->onReceive(QStringLiteral("{\"type\":1,"));
  EXPECT_EQ(connection->state(), HubConnectionState::Connected);
  EXPECT_EQ(connection->pendingInvocations(), 0);
  awaitTask(connection->stop(), 5s);
  EXPECT_EQ(connection->bufferedChars(), 0);
}

// The process's resident memory, in bytes.
qint64 residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}

// A hub that answers the upgrade by hand and then sends one text message
// of `totalBytes` as a first frame and continuation frames of 1 MiB, never
// marked final; it writes only while little is queued, so it holds almost
// nothing itself.
class FragmentingHub {
 public:
  explicit FragmentingHub(qint64 totalBytes) : total_(totalBytes) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
          closed = true;
          socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRequest(socket); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { pump(socket); });
      }
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/hubs/big").arg(server_.serverPort()); }
  qint64 sent = 0;
  bool closed = false;

 private:
  void onRequest(QTcpSocket* socket) {
    if (upgraded_) {
      socket->readAll();
      return;
    }
    request_ += socket->readAll();
    if (!request_.contains("\r\n\r\n")) return;
    QByteArray key;
    for (const QByteArray& line : request_.split('\n')) {
      if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
    }
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
    upgraded_ = true;
    pump(socket);
  }

  void pump(QTcpSocket* socket) {
    if (!upgraded_) return;
    constexpr qint64 kFrame = 1024 * 1024;
    static const QByteArray payload(kFrame, 'x');
    while (sent < total_ && socket->bytesToWrite() < 4 * kFrame) {
      QByteArray header;
      header.append(char(sent == 0 ? 0x01 : 0x00));  // text, then continuation; never final
      header.append(char(127));
      for (int shift = 56; shift >= 0; shift -= 8) header.append(char((kFrame >> shift) & 0xff));
      socket->write(header);
      socket->write(payload);
      sent += kFrame;
    }
  }

  QTcpServer server_;
  qint64 total_;
  QByteArray request_;
  bool upgraded_ = false;
};

// One text message of 100 MB in continuation frames that never ends: the
// socket is closed once what it holds passes the bound of one message, long
// before the end, and the memory comes back.
TEST(HostileHub, AFragmentedHugeMessageIsCutEarlyAndItsMemoryReturns) {
  ManualClock clock;
  // Warm up the socket machinery, so that the baseline holds its one-time costs.
  {
    FragmentingHub small(2 * 1024 * 1024);
    PingingWebSocketTransport transport(0ms, noToken, &clock, &clock);
    awaitTask(transport.connect(small.url()), 10s);
    ASSERT_TRUE(waitUntil([&] { return small.sent == 2 * 1024 * 1024; }, 10s));
    awaitTask(transport.stop(), 5s);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const qint64 baseline = residentBytes();
  ASSERT_GT(baseline, 0);

  constexpr qint64 kTotal = 100LL * 1024 * 1024;
  FragmentingHub hub(kTotal);
  qint64 peak = baseline;
  {
    PingingWebSocketTransport transport(0ms, noToken, &clock, &clock);
    int received = 0;
    std::optional<std::optional<QString>> closed;
    transport.onReceive = [&](const QString&) { ++received; };
    transport.onClose = [&](std::optional<QString> error) {
      if (!closed) closed = error;
    };
    awaitTask(transport.connect(hub.url()), 10s);
    ASSERT_TRUE(waitUntil(
        [&] {
          peak = std::max(peak, residentBytes());
          return closed.has_value();
        },
        60s));
    EXPECT_EQ(received, 0);
    // Cut long before the whole message was sent.
    EXPECT_LE(hub.sent, PingingWebSocketTransport::kMaxIncomingMessageBytes + 16 * 1024 * 1024);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(waitUntil([&] { return hub.closed; }, 10s));
  const qint64 after = residentBytes();
  // While it came in, the socket held no more than its bound for one message
  // (a text takes two bytes a character); afterwards it is given back.
  EXPECT_LE(peak - baseline, 16 * 1024 * 1024) << "peak +" << (peak - baseline) / 1024 << " KiB";
  EXPECT_LE(after - baseline, 10 * 1024 * 1024) << "peak +" << (peak - baseline) / 1024 << " KiB, after +"
                                                  << (after - baseline) / 1024 << " KiB";
}

}  // namespace
}  // namespace oklavo
