/*
 * Passes a list of arguments from one process to another instance that listens on a local socket.
 * The sender writes one line, a compact JSON array of strings, and waits for "ok". The server
 * holds each accepted connection in a map until a whole line arrives, its idle time runs out, the
 * peer leaves or a newer connection needs the place; a readable line is answered and then emitted
 * as a signal. Both ends derive the same default socket name and check the peer's user before they
 * exchange anything.
 */
#include "core/utils/link_hand_over.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QStandardPaths>
#include <algorithm>

#include "core/utils/private_files.h"
#include "core/utils/project_logger.h"

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace oklavo {

LinkHandOverServer::LinkHandOverServer(QObject* parent, TimerSource* timers)
    : QObject(parent), timers_(timersOr(timers)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &LinkHandOverServer::onConnection);
}

LinkHandOverServer::~LinkHandOverServer() {
  connections_.clear();
  server_.close();
}

// Tries the session's runtime folder first, then a "run" folder under the application data. On
// Unix an empty result means that neither passed the privacy check, and both handOver and start
// then give up unless the caller named a socket.
QString LinkHandOverServer::socketFolder() {
#ifdef Q_OS_UNIX
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime)) return QDir::cleanPath(runtime);
  const QString own = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/run");
  if (ensurePrivateFolder(own)) return own;
  return {};
#else
  return QStringLiteral(".");
#endif
}

// The name depends only on the data folder's path, so sender and server of one profile meet while
// other profiles get their own. Sixteen hex digits (64 bits of the hash) keep it at a fixed
// length, which matters because Unix limits a socket path to roughly a hundred bytes.
QString LinkHandOverServer::serverName() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  const QString name = QStringLiteral("oklavo-") + QString::fromLatin1(digest);
#ifdef Q_OS_UNIX
  const QString where = socketFolder();
  if (where.isEmpty()) return {};
  return where + QLatin1Char('/') + name;
#else
  return name;
#endif
}

// On Unix the kernel names the user at the other end, so the answer does not rest on anything the
// peer sends. A failed query counts as a different user.
bool LinkHandOverServer::peerIsThisUser(qintptr descriptor) {
#if defined(Q_OS_LINUX)
  struct ucred peer {};
  socklen_t size = sizeof(peer);
  if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof(peer)) return false;
  return peer.uid == ::geteuid();
#elif defined(Q_OS_UNIX)
  uid_t uid = 0;
  gid_t gid = 0;
  if (::getpeereid(int(descriptor), &uid, &gid) != 0) return false;
  return uid == ::geteuid();
#else
  Q_UNUSED(descriptor);
  return true;  // the pipe is opened with user access only
#endif
}

// NoListener means that no connection came about. Refused also covers failures on this side, such
// as a missing folder or a message over the limit. Unanswered means that the line was written and
// the connection is still open, but no reply came in time, so the arguments may yet be taken.
LinkHandOverServer::HandOver LinkHandOverServer::handOver(const QStringList& arguments, int timeoutMs, QString name) {
  if (name.isEmpty()) name = serverName();
  if (name.isEmpty()) {
    ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Bağlantı devir klasörü yalnız bu kullanıcıya açık değil, devredilmedi"));
    return HandOver::Refused;
  }
  QJsonArray array;
  for (const QString& argument : arguments) array.append(argument);
  QByteArray message = QJsonDocument(array).toJson(QJsonDocument::Compact);
  message.append('\n');
  if (message.size() > kMaxMessageBytes) {
    ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Bağlantı devri çok uzun (%1 bayt), gönderilmedi").arg(message.size()));
    return HandOver::Refused;
  }
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeoutMs)) return HandOver::NoListener;
  // Checked before the write, so that no argument reaches another user's socket.
  if (!peerIsThisUser(socket.socketDescriptor())) {
    socket.abort();
    ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Bağlantı devir soketi başka bir kullanıcıya ait, devredilmedi"));
    return HandOver::Refused;
  }
  // One deadline covers both the write and the reply: with 1000 ms, a write that takes 300 leaves
  // 700 for the answer. Connecting has its own timeoutMs before that. The waits below get at least
  // 1 ms, because a negative time would mean waiting without limit.
  const QDeadlineTimer deadline(std::max(timeoutMs, 1));
  socket.write(message);
  if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1)))) return HandOver::Refused;
  // The till answers once it has taken the arguments. Without an answer
  // the line still waits in the socket for the till to read it.
  while (!socket.canReadLine()) {
    if (socket.state() != QLocalSocket::ConnectedState) return HandOver::Refused;
    if (deadline.hasExpired() || !socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
      return socket.state() == QLocalSocket::ConnectedState ? HandOver::Unanswered : HandOver::Refused;
    }
  }
  return socket.readLine().trimmed() == "ok" ? HandOver::Delivered : HandOver::Refused;
}

bool LinkHandOverServer::sendToRunningInstance(const QStringList& arguments, int timeoutMs, QString name) {
  return handOver(arguments, timeoutMs, std::move(name)) == HandOver::Delivered;
}

bool LinkHandOverServer::start(QString name) {
  if (name.isEmpty()) name = serverName();
  if (name.isEmpty()) {
    ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Bağlantı devir soketi açılamadı: klasör yalnız bu kullanıcıya açık değil"));
    return false;
  }
  if (server_.listen(name)) return true;
  // Only a till that is gone leaves its socket behind: the till holds the
  // profile's lock before it gets here, so whatever is there is not a till
  // of this profile.
  QLocalServer::removeServer(name);
  if (server_.listen(name)) return true;
  ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Bağlantı devir soketi açılamadı: ") + server_.errorString());
  return false;
}

void LinkHandOverServer::onConnection() {
  // One signal may stand for several waiting sockets, so the loop takes them all.
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (!peerIsThisUser(socket->socketDescriptor())) {
      ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Bağlantı devri başka bir kullanıcıdan geldi, alınmadı"));
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // A new connection makes room for itself: idle ones can never keep a
    // real hand-over out.
    while (int(connections_.size()) >= kMaxConnections) closeOldest();
    Connection& entry = connections_[socket];
    // The map is keyed by socket, which says nothing of age; this rising number lets closeOldest
    // find the earliest.
    entry.order = nextOrder_++;
    // Counted from acceptance: arriving data does not restart it, so a line sent in pieces must be
    // complete within kIdleTimeout.
    entry.idle = timers_.singleShot(kIdleTimeout, [this, socket] { drop(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    // Data may have arrived with the connection.
    if (socket->bytesAvailable() > 0) onReadyRead(socket);
  }
}

void LinkHandOverServer::onReadyRead(QLocalSocket* socket) {
  if (!connections_.count(socket)) return;
  // An unfinished line stays in the socket's buffer until more arrives. The size check keeps a
  // peer that never sends a newline from growing that buffer without end.
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() > kMaxMessageBytes) {
      ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Bağlantı devri çok uzun, alınmadı"));
      drop(socket);
    }
    return;
  }
  const QByteArray line = socket->readLine(kMaxMessageBytes);
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(line, &error);
  QStringList arguments;
  bool readable = error.error == QJsonParseError::NoError && document.isArray();
  if (readable) {
    for (const QJsonValue& value : document.array()) {
      // One wrong element refuses the whole message: ["a", 1] delivers nothing, not just "a".
      if (!value.isString()) {
        readable = false;
        break;
      }
      arguments.append(value.toString());
    }
  }
  if (!readable) {
    ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Bağlantı devri okunamadı, alınmadı"));
    drop(socket);
    return;
  }
  // Answered: the connection no longer counts against the others.
  connections_.erase(socket);
  socket->disconnect(this);
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  socket->write("ok\n");
  // Closes once the pending "ok" is written; abort would throw it away.
  socket->disconnectFromServer();
  // Covers a socket that is already closed, for which no further disconnected signal will come. A
  // repeated deleteLater still deletes only once.
  if (socket->state() == QLocalSocket::UnconnectedState) socket->deleteLater();
  // Emitted last, with the connection out of the map, so a slot that runs an event loop finds the
  // bookkeeping finished.
  Q_EMIT argumentsReceived(arguments);
}

void LinkHandOverServer::drop(QLocalSocket* socket) {
  const auto it = connections_.find(socket);
  // The entry tells whether the socket is still held here, so a second call for the same socket
  // does nothing.
  if (it == connections_.end()) return;
  // The idle timer may be the caller: it runs a copy of its action.
  connections_.erase(it);
  // Cut before abort, which can emit disconnected and would lead back into this method.
  socket->disconnect(this);
  socket->abort();
  // Deferred, since the call may come from one of the socket's own signals.
  socket->deleteLater();
}

void LinkHandOverServer::closeOldest() {
  // With orders 7, 4 and 5, the connection numbered 4 goes. Each call takes one entry out, which
  // ends the loop in onConnection.
  auto oldest = std::min_element(connections_.begin(), connections_.end(),
                                 [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
  if (oldest != connections_.end()) drop(oldest->first);
}

}  // namespace oklavo

#include "moc_link_hand_over.cpp"
