#include "core/utils/link_hand_over.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include "core/utils/project_logger.h"

namespace oklavo {

LinkHandOverServer::LinkHandOverServer(QObject* parent) : QObject(parent) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &LinkHandOverServer::onConnection);
}

LinkHandOverServer::~LinkHandOverServer() { server_.close(); }

QString LinkHandOverServer::serverName() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return QStringLiteral("oklavo-") + QString::fromLatin1(digest);
}

bool LinkHandOverServer::sendToRunningInstance(const QStringList& arguments, int timeoutMs, QString name) {
  if (name.isEmpty()) name = serverName();
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(timeoutMs)) return false;
  QJsonArray array;
  for (const QString& argument : arguments) array.append(argument);
  QByteArray message = QJsonDocument(array).toJson(QJsonDocument::Compact);
  message.append('\n');
  if (message.size() > kMaxMessageBytes) return false;
  socket.write(message);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  // The till answers once it has taken the arguments.
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(timeoutMs)) return false;
  }
  return socket.readLine().trimmed() == "ok";
}

bool LinkHandOverServer::start(QString name) {
  if (name.isEmpty()) name = serverName();
  if (server_.listen(name)) return true;
  // Only a till that is gone leaves its socket behind: a running one would
  // have taken the hand-over before this start got here.
  QLocalServer::removeServer(name);
  if (server_.listen(name)) return true;
  ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Bağlantı devir soketi açılamadı: ") + server_.errorString());
  return false;
}

void LinkHandOverServer::onConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessageBytes) {
          ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Bağlantı devri çok uzun, alınmadı"));
          socket->abort();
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
          if (!value.isString()) {
            readable = false;
            break;
          }
          arguments.append(value.toString());
        }
      }
      if (!readable) {
        ProjectLogger::error(lcPlatform(), QStringLiteral("⚠️ Bağlantı devri okunamadı, alınmadı"));
        socket->abort();
        return;
      }
      socket->write("ok\n");
      socket->disconnectFromServer();
      Q_EMIT argumentsReceived(arguments);
    });
  }
}

}  // namespace oklavo

#include "moc_link_hand_over.cpp"
