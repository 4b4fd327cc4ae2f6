// The master's LAN listener under a flood from a third endpoint on loopback:
// connections that are not authenticated are bounded at once (the extra
// ones closed at accept, with one log line), a message above the largest
// frame the master accepts ends its connection before it is buffered, the
// linked till is served throughout, and the burst's memory is given back
// when it is over. (The full figure, 10,000 idle web sockets, is measured
// by bench/lan_listener_flood_bench.cpp.)

#include <gtest/gtest.h>

#include <QWebSocket>
#include <memory>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "core/config/diagnostic_switches.h"
#include "core/diagnostics/relay_file_log.h"
#include "tests/core/till_link/linked_till_test_world.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;
using testing::LinkedTillWorld;
using testing::waitUntil;

// One idle web socket of the flood: it opens and sends nothing.
struct IdleSocket {
  std::unique_ptr<QWebSocket> socket = std::make_unique<QWebSocket>();
  bool opened = false;
  bool ended = false;
  explicit IdleSocket(const QUrl& url) {
    QObject::connect(socket.get(), &QWebSocket::connected, [this] { opened = true; });
    QObject::connect(socket.get(), &QWebSocket::disconnected, [this] { ended = true; });
    socket->open(url);
  }
};

CardCollectionDeviceRequest floodCollection() {
  CardCollectionDeviceRequest r;
  r.collectionId = QStringLiteral("c-flood");
  r.partyId = QStringLiteral("p-1");
  r.amount = 25.5;
  r.orderNo = QStringLiteral("o-1");
  r.description = QStringLiteral("Tahsilat");
  return r;
}

TEST(LanListenerFlood, IdleSocketsAreBoundedTheLinkedTillIsServedAndTheBurstIsGivenBack) {
  LinkedTillWorld w;
  w.startSlave();
  ASSERT_TRUE(w.slaveConnected());
  // The master's lines, through the relay diagnostics file.
  QTemporaryDir logFolder;
  const bool relayLogWasOn = DiagnosticSwitches::relayFileLog();
  RelayFileLog::setFolder(logFolder.path());
  DiagnosticSwitches::setRelayFileLog(true);
  const QUrl url(QStringLiteral("ws://127.0.0.1:%1/ws").arg(w.port));
  const std::size_t limit = MasterLanListener::kMaxUnauthenticated;
  const std::size_t flood = limit + 36;
  std::vector<std::unique_ptr<IdleSocket>> sockets;
  for (std::size_t i = 0; i < flood; ++i) sockets.push_back(std::make_unique<IdleSocket>(url));
  const auto count = [&](bool IdleSocket::*flag) {
    std::size_t n = 0;
    for (const auto& s : sockets) n += (*s).*flag ? 1 : 0;
    return n;
  };
  // Every one is either open (and waits) or was closed at accept.
  ASSERT_TRUE(waitUntil([&] {
    std::size_t settled = 0;
    for (const auto& s : sockets) settled += s->opened || s->ended ? 1 : 0;
    return settled == flood;
  }, 20s));
  EXPECT_EQ(count(&IdleSocket::opened), limit);
  EXPECT_EQ(count(&IdleSocket::ended), flood - limit);
  EXPECT_EQ(w.server->lanTransportsWaitingForAuth(), limit);

  // The linked till is served while the flood waits.
  w.collections->answer = CardCollectionOutcome{CardCollectionStatus::success, QStringLiteral("00"), std::nullopt};
  EXPECT_EQ(awaitTask(w.collection->collect(floodCollection()), 20s), *w.collections->answer);

  // A message above the largest frame the master accepts ends its socket
  // (Qt closes with 1009 before the message is buffered).
  IdleSocket& big = *sockets.front();
  ASSERT_TRUE(big.opened);
  big.socket->sendTextMessage(QString(qsizetype(LanWebSocketTransport::kMaxMasterIncomingMessageBytes + 1), QLatin1Char('x')));
  ASSERT_TRUE(waitUntil([&] { return big.ended; }, 20s));
  EXPECT_EQ(big.socket->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);

  // Nothing was given back while the burst lasts; the idle ones are closed
  // when their first frame is late (10 s), then the memory is trimmed.
  EXPECT_EQ(w.memoryTrims, 0);
  w.pass(12s);
  ASSERT_TRUE(waitUntil([&] { return count(&IdleSocket::ended) == flood; }, 20s));
  w.pass(2s);
  EXPECT_EQ(w.memoryTrims, 1);
  EXPECT_TRUE(w.link->status() == SlaveLinkStatus::connected);
  EXPECT_EQ(awaitTask(w.collection->collect(floodCollection()), 20s), *w.collections->answer);

  RelayFileLog::flushPending();
  DiagnosticSwitches::setRelayFileLog(relayLogWasOn);
  RelayFileLog::setFolder(std::nullopt);
  QFile log(QDir(logFolder.path()).filePath(QStringLiteral("relay_diag.txt")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_EQ(text.count(QStringLiteral("MasterLanListener: bağlantı reddedildi sebep=sınır")), 1) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("MasterLanListener: sınırda reddedilen bağlantı=%1").arg(flood - limit)))
      << text.toStdString();
}

}  // namespace
}  // namespace oklavo
