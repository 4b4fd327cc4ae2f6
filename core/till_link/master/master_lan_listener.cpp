/*
 * Takes raw TCP connections on one port and sorts them by their request head, which is peeked so
 * that the bytes stay in the socket. `/ws` sockets pass to an inner web socket server that never
 * listens itself; its finished upgrades come back as link transports for the `serve` handler.
 * Other requests get one JSON reply and a close. `preSession_` holds each admitted socket until
 * its upgrade finishes or it is destroyed, and together with the handler's own count it decides
 * who is admitted. A repeating timer clears up after a burst.
 */
#include "core/till_link/master/master_lan_listener.h"

#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocket>
#include <nlohmann/json.hpp>

#include "core/till_link/lan_web_socket_transport.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace oklavo {

namespace {

// Any status but 200 is worded "Not Found". `disconnectFromHost` lets the pending bytes go out
// before it closes, which `abort` would not.
void writeJson(QTcpSocket* socket, int status, const QByteArray& body) {
  const QByteArray reason = status == 200 ? "OK" : "Not Found";
  QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
                     "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body;
  socket->write(reply);
  socket->disconnectFromHost();
}

}  // namespace

MasterLanListener::MasterLanListener(Handlers handlers, TimerSource* timers)
    : handlers_(std::move(handlers)),
      timers_(timers),
      webSockets_(QStringLiteral("oklavo master"), QWebSocketServer::NonSecureMode) {
  webSockets_.setMaxPendingConnections(int(kMaxUnauthenticated));
  webSockets_.setHandshakeTimeout(int(kHeadTimeoutMs));
  QObject::connect(&tcp_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = tcp_.nextPendingConnection()) accept(socket);
  });
  QObject::connect(&webSockets_, &QWebSocketServer::newConnection, this, [this] {
    while (webSockets_.hasPendingConnections()) {
      std::unique_ptr<QWebSocket> socket(webSockets_.nextPendingConnection());
      if (!socket) continue;
      // Its accepted socket now counts with the session server's waiting ones.
      for (auto it = preSession_.begin(); it != preSession_.end(); ++it) {
        // The set holds TCP sockets while the server returns web sockets, so the two are matched
        // by peer address and port.
        if ((*it)->peerPort() == socket->peerPort() && (*it)->peerAddress() == socket->peerAddress()) {
          QObject::disconnect(*it, &QObject::destroyed, this, nullptr);
          preSession_.erase(it);
          break;
        }
      }
      std::shared_ptr<LinkTransport> transport =
          LanWebSocketTransport::adopt(std::move(socket), LanWebSocketTransport::kMaxMasterIncomingMessageBytes);
      if (handlers_.serve) handlers_.serve(std::move(transport));
    }
  });
}

MasterLanListener::~MasterLanListener() {
  burstWatch_.cancel();
  // The sockets are children of this object and die in the base destructor, after `preSession_` is
  // gone; their `destroyed` handlers would then erase from a dead set.
  for (QTcpSocket* socket : preSession_) QObject::disconnect(socket, &QObject::destroyed, this, nullptr);
  close();
}

std::size_t MasterLanListener::unauthenticated() const {
  return preSession_.size() + (handlers_.waitingForAuth ? handlers_.waitingForAuth() : 0);
}

void MasterLanListener::watchBurst() {
  // One timer serves the whole burst, however many accepts or refusals ask for it.
  if (watchingBurst_) return;
  watchingBurst_ = true;
  burstWatch_ = timersOr(timers_).repeating(kBurstCheckMs, [this] {
    // While anything still waits the timer just runs again; the log line and the trim come once,
    // at the first check that finds nothing.
    if (unauthenticated() > 0) return;
    burstWatch_.cancel();
    watchingBurst_ = false;
    if (refused_ > 0) {
      ProjectLogger::info(lcTillLink(), QStringLiteral("MasterLanListener: sınırda reddedilen bağlantı=%1").arg(refused_));
      refused_ = 0;
    }
    // The allocator keeps what thousands of sockets freed unless asked.
    if (handlers_.trimMemory) {
      handlers_.trimMemory();
    } else {
#ifdef __GLIBC__
      malloc_trim(0);
#endif
    }
  });
}

bool MasterLanListener::listen(const QHostAddress& address, quint16 port) { return tcp_.listen(address, port); }

void MasterLanListener::close() {
  tcp_.close();
  webSockets_.close();
}

void MasterLanListener::accept(QTcpSocket* socket) {
  const std::size_t waiting = unauthenticated();
  // The new socket is not in `waiting` yet: with 63 waiting it is admitted as the 64th, with 64 it
  // is refused.
  if (waiting >= kMaxUnauthenticated) {
    if (refused_++ == 0) {
      ProjectLogger::info(lcTillLink(), QStringLiteral("MasterLanListener: bağlantı reddedildi sebep=sınır bekleyen=%1 sınır=%2")
                                            .arg(waiting)
                                            .arg(kMaxUnauthenticated));
    }
    socket->abort();
    socket->deleteLater();
    // A refusal needs the watch too, since that is where `refused_` goes back to 0 and the next
    // run gets its own first log line.
    watchBurst();
    return;
  }
  // Counts this socket as well: 31 waiting plus this one reaches the burst size of 32.
  if (waiting + 1 >= kBurstSize) watchBurst();
  preSession_.insert(socket);
  // The pointer serves only as a key here; the object is already being destroyed and must not be
  // used.
  QObject::connect(socket, &QObject::destroyed, this, [this, socket] { preSession_.erase(socket); });
  socket->setParent(this);
  QPointer<QTcpSocket> guarded(socket);
  auto deadline = std::make_shared<TimerHandle>(timersOr(timers_).singleShot(kHeadTimeoutMs, [guarded] {
    if (guarded) guarded->abort();
  }));
  QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, guarded, deadline] {
    if (!guarded) return;
    // Read once the head is complete; the bytes stay in the socket for the
    // web socket upgrade, which reads them itself.
    const QByteArray head = guarded->peek(kMaxHeadBytes + 1);
    const qsizetype end = head.indexOf("\r\n\r\n");
    // The head may arrive in several pieces, so an incomplete one waits for the next `readyRead`.
    // The peek asks for one byte over the limit: 8192 bytes without an end still wait, 8193 are
    // dropped.
    if (end < 0) {
      if (head.size() > kMaxHeadBytes) guarded->abort();
      return;
    }
    deadline->cancel();
    // Later bytes on this socket must not start a second reading of the head.
    QObject::disconnect(guarded, &QTcpSocket::readyRead, guarded, nullptr);
    readHead(guarded);
  });
  QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void MasterLanListener::readHead(QTcpSocket* socket) {
  const QByteArray head = socket->peek(kMaxHeadBytes);
  const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
  // A valid line splits into exactly three parts, as in "GET /identity HTTP/1.1".
  if (requestLine.size() != 3 || requestLine[0] != "GET") {
    writeJson(socket, 404, "{}");
    return;
  }
  const QString target = QString::fromLatin1(requestLine[1]);
  const qsizetype question = target.indexOf(QLatin1Char('?'));
  const QString path = question < 0 ? target : target.left(question);
  const QString query = question < 0 ? QString() : target.mid(question + 1);
  if (path == QStringLiteral("/ws")) {
    // The web socket server takes ownership of the socket, so both the parent link and the delete
    // on disconnect are undone first. The `destroyed` handler stays, so the socket still counts
    // while it upgrades.
    socket->setParent(nullptr);
    QObject::disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    webSockets_.handleConnection(socket);
    return;
  }
  (void)socket->read(head.indexOf("\r\n\r\n") + 4);
  unawaited(answer(QPointer<QTcpSocket>(socket), path, query));
}

QCoro::Task<void> MasterLanListener::answer(QPointer<QTcpSocket> socket, QString path, QString query) {
  if (path == QStringLiteral("/identity") && handlers_.masterId) {
    const QString masterId = co_await handlers_.masterId();
    // The till may have hung up while the master id was being loaded.
    if (!socket) co_return;
    Json body = Json::object();
    body["master_id"] = masterId.toStdString();
    writeJson(socket, 200, QByteArray::fromStdString(body.dump()));
    co_return;
  }
  if (path == QStringLiteral("/wake") && handlers_.wake) {
    const QString device = QUrlQuery(query).queryItemValue(QStringLiteral("device"), QUrl::FullyDecoded);
    Json body = Json::object();
    // A missing or empty device id is answered false without calling the handler.
    body["wake"] = !device.isEmpty() && handlers_.wake(device);
    writeJson(socket, 200, QByteArray::fromStdString(body.dump()));
    co_return;
  }
  writeJson(socket, 404, "{}");
}

}  // namespace oklavo
